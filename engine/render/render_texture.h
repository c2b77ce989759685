#pragma once
// RenderTexture: an off-screen picture (RGBA 8888) that nodes are drawn into.
//
//   auto* target = engine::RenderTexture::create(960, 640);    // points
//   target->retain();
//   target->beginWithClear(0, 0, 0, 0);
//   target->renderNode(sprite);       // or sprite->visit(renderer, AffineTransform::identity())
//   renderer->addCustom(0, [&] { renderer->readPixels(x, y, 1, 1, rgba); });  // during the pass
//   target->end();
//   renderer->flush();                // "render now": the clear, the draws and the read run here
//
// Between begin and end every command queued with the renderer draws into the target, sorted among
// themselves by global z, at the place of the whole group in the frame. The target shows the design area
// from (0, 0) to its size, one point = contentScaleFactor() pixels: a window-sized target holds what the
// frame would show at that spot. Nodes are drawn in world coordinates (renderNode visits with the identity
// as parent transform).
//
// The picture is kept with its top row first, like every Image, so getTexture() draws upright in any
// sprite. The texture's CPU image stays transparent: read the drawn picture with newImage().
//
// GL objects are made on first use by the live GLRenderer and again after a renderer change. Without a
// GLRenderer, begin/end do nothing and newImage() is transparent.
//
// Ownership: a Ref; keep it with retain() or a RefPtr. Its texture lives at least as long as it does.
#include "engine/core/image.h"
#include "engine/core/ref.h"
#include "engine/core/texture.h"

namespace engine {

class GLRenderer;
class Node;
class Sprite;

class RenderTexture : public Ref {
  public:
    // Size in points; null for a size below 1 x 1 or beyond the GPU's texture size.
    static RenderTexture* create(int width, int height);
    bool init(int width, int height);
    ~RenderTexture() override;

    // Opens the target (keeps what it holds, or clears it to the colour). Pair every begin with end().
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(const Color4F& colour);
    void end();
    // Visits `node` into the open target through the live renderer.
    void renderNode(Node* node);

    Texture2D* getTexture() const { return texture_.get(); }
    // A sprite showing the picture upright (made on first call and kept; add it to a parent to show it).
    Sprite* getSprite();
    Size getSizeInPoints() const { return sizeInPoints_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // Draws what is queued ("render now") and reads the whole picture, top row first.
    Image newImage();

    // The renderer's side: makes the framebuffer for this renderer if needed; 0 on failure.
    unsigned framebufferFor(GLRenderer& renderer);

    RenderTexture() = default;  // use create()

  private:
    RefPtr<Texture2D> texture_;
    RefPtr<Sprite> sprite_;
    Size sizeInPoints_;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    unsigned framebuffer_ = 0;
    uint64_t framebufferGeneration_ = 0;
};

}  // namespace engine
