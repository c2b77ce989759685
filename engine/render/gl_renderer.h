#pragma once
// GLRenderer: the OpenGL ES 2 renderer behind engine::Renderer.
//
//   auto context = engine::HeadlessContext::create(1920, 1080);   // or WindowContext::create(...)
//   auto renderer = engine::GLRenderer::create(*context);
//   engine::Director::instance().setFrameSize({1920, 1080});
//   engine::Director::instance().setRenderer(renderer.get());
//   for (;;) { engine::Director::instance().mainLoop(); context->present(); }
//
// A frame: beginFrame() clears the frame; nodes queue quad and custom commands while the director visits
// the scene; endFrame() draws them and then runs the after-frame tasks (screen captures). The queue is
// sorted by global z, stable (equal z keeps the order of arrival), and drawn in that order. Consecutive
// quads that share texture, program state and blend function go out in one glDrawElements. A custom
// command runs at its place, after everything before it has been drawn. flush() draws what is queued now
// ("render now").
//
// Projection: design points (Director::getWinSize(), origin bottom-left) are stretched over the whole
// frame, horizontally and vertically by separate factors (exact fit). Inside a render texture the design
// area of its size is drawn at its own pixel density.
//
// Textures are uploaded on first use (premultiplied RGBA, linear filtering, clamped edges) and deleted
// when the Texture2D dies. A quad without texture draws its vertex colour (a 1x1 white texture).
//
// One GLRenderer at a time: it needs its context current on the main thread for its whole life, installs
// itself as current() and the texture deleter, and fills the program cache. Destroy it before the context
// (it takes itself out of the director when it goes).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/renderer.h"

namespace engine {

class Context;
class GLProgram;
class RenderTexture;
class Texture2D;

struct ColorMask {
    bool red = true, green = true, blue = true, alpha = true;
    bool operator==(const ColorMask&) const = default;
};

class GLRenderer : public Renderer {
  public:
    // Null, with a log line, when the standard programs cannot be built. `context` must be current.
    static std::unique_ptr<GLRenderer> create(Context& context);
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // The live renderer, or null.
    static GLRenderer* current();
    // Tells GL objects of this renderer from those of an earlier one (0 when none is alive).
    static uint64_t liveGeneration();
    Context& context() const { return context_; }

    // --- engine::Renderer
    void beginFrame() override;
    void addQuads(const QuadCommand& command) override;
    void addCustom(float globalZ, std::function<void()> function) override;
    void flush() override;
    void endFrame() override;
    // Draw calls of the last frame ended (render-now flushes in between count towards the next one).
    int drawCalls() const override { return lastFrameDrawCalls_; }

    // The colour the frame is cleared to (opaque black unless set).
    void setClearColor(const Color4F& colour) { clearColour_ = colour; }
    // Colour writes, effective at once: call it directly, from a custom command, or queue it.
    void setColorMask(const ColorMask& mask);
    const ColorMask& colorMask() const { return colorMask_; }
    void addColorMask(float globalZ, const ColorMask& mask);

    // --- render textures (RenderTexture::begin / end call these)
    // Commands added until endTarget() draw into `target`, sorted among themselves, at the group's place.
    // A target already open is not opened again; endTarget closes only the innermost one.
    void beginTarget(RenderTexture* target, float globalZ, const std::optional<Color4F>& clear);
    void endTarget(RenderTexture* target);
    bool isTargetOpen(const RenderTexture* target) const;

    // Reads a block of the target being drawn now (the frame outside a flush; inside a render texture's
    // pass, the render texture). x, y: lower-left corner in the target's pixels, y up. Rows come bottom row
    // first, 4 bytes a pixel (R, G, B, A). Pixels outside the target read as 0. False when nothing was read.
    bool readPixels(int x, int y, int width, int height, uint8_t* rgba);
    // The whole frame, top row first.
    Image readFrame();
    // The whole picture of a render texture as drawn so far, top row first (transparent if never drawn).
    Image readRenderTexture(RenderTexture& texture);

    // Runs once after the next frame has been drawn (before present). `frameDrawn` is false when the
    // renderer goes away first.
    void runAfterFrame(std::function<void(bool frameDrawn)> task);

    // The GL texture for drawing `texture`, uploaded now if it is not yet (the white texture for null or
    // a picture the GPU cannot take).
    unsigned textureHandle(Texture2D* texture);
    size_t uploadedTextureCount() const { return textures_.size(); }

    GLRenderer(Context& context);  // use create()

  private:
    struct Command {
        enum class Kind : uint8_t { quads, custom, target };
        Kind kind = Kind::quads;
        float z = 0;
        RefPtr<Texture2D> texture;
        RefPtr<ProgramState> program;
        BlendFunc blend;
        uint32_t firstQuad = 0, quadCount = 0;
        std::function<void()> custom;
        uint32_t queue = 0;  // kind target: the index of its queue
    };
    struct Queue {
        std::vector<Command> commands;
        std::vector<Quad> quads;
        RefPtr<RenderTexture> target;  // null: the frame
        std::optional<Color4F> clear;
        void reset();
    };
    struct Target {
        unsigned framebuffer = 0;
        int width = 0, height = 0;
        Size area;
        bool flipped = false;
    };

    bool init();
    Queue& openQueue() { return *queues_[open_.back()]; }
    uint32_t newQueue();
    void drawQueue(std::vector<std::unique_ptr<Queue>>& queues, uint32_t index, const Target& target);
    void bindTarget(const Target& target);
    void drawBatch();
    void restoreState();
    void useProgramFor(ProgramState* state, GLProgram*& program, class GLProgramState*& glState);
    void forgetTexture(unsigned handle);
    Target frameTarget() const;

    Context& context_;
    uint64_t generation_ = 0;
    unsigned vertexBuffer_ = 0, indexBuffer_ = 0, whiteTexture_ = 0;
    int maxTextureSize_ = 0;
    RefPtr<GLProgram> standard_;

    std::vector<std::unique_ptr<Queue>> queues_;  // [0] the frame's
    std::vector<std::unique_ptr<Queue>> spare_;
    std::vector<uint32_t> open_;  // queues being filled, innermost last
    bool flushing_ = false;

    // The batch being gathered while drawing.
    std::vector<Quad> batch_;
    Texture2D* batchTexture_ = nullptr;
    ProgramState* batchProgram_ = nullptr;
    BlendFunc batchBlend_;

    // GL state as last set (reset after custom commands).
    Target target_;
    float projection_[16] = {};
    uint64_t projectionSerial_ = 0;
    unsigned boundProgram_ = 0, boundTexture_ = 0;
    std::optional<BlendFunc> boundBlend_;
    ColorMask colorMask_;
    Color4F clearColour_{0, 0, 0, 1};

    std::unordered_map<unsigned, Texture2D*> textures_;  // uploaded: GL name -> live texture
    std::vector<std::function<void(bool)>> afterFrame_;
    int frameDrawCalls_ = 0, lastFrameDrawCalls_ = 0;
    int refusedTextureLogs_ = 0, glErrorLogs_ = 0;
};

}  // namespace engine
