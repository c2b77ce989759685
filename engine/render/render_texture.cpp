/*
 * Keeps an off-screen picture as a texture plus a GL framebuffer that is made only when the
 * renderer first asks for it. Creation allocates the blank pixels; begin and end merely bracket a
 * group of commands in the live renderer's queue, so nothing reaches the picture until that queue
 * is drawn. The framebuffer is tied to the renderer generation that made it and is rebuilt after a
 * change of renderer.
 */
#include "engine/render/render_texture.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/sprite.h"
#include "engine/render/gl_renderer.h"

namespace engine {
namespace {
constexpr int kLargestSide = 16384;
}

RenderTexture* RenderTexture::create(int width, int height) {
    return makeRef<RenderTexture>(width, height);
}

// Sides are rounded to whole pixels, halves away from zero: 101 points at scale 1.5 give 151.5, so
// 152 pixels. The upper limit applies to pixels, not points.
bool RenderTexture::init(int width, int height) {
    const float scale = contentScaleFactor();
    const int pixelWidth = static_cast<int>(std::lround(width * scale));
    const int pixelHeight = static_cast<int>(std::lround(height * scale));
    if (width < 1 || height < 1 || pixelWidth > kLargestSide || pixelHeight > kLargestSide) {
        log("render texture: size %dx%d is not usable", width, height);
        return false;
    }
    Image blank;
    blank.width = pixelWidth;
    blank.height = pixelHeight;
    blank.premultiplied = true;
    blank.rgba.assign(static_cast<size_t>(pixelWidth) * pixelHeight * 4, 0);
    texture_ = Texture2D::createWithImage(std::move(blank), "render texture");
    if (!texture_)
        return false;
    sizeInPoints_ = {static_cast<float>(width), static_cast<float>(height)};
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
    return true;
}

RenderTexture::~RenderTexture() {
    // GL names can be reused, so a name from an earlier renderer is dropped, not deleted: it could
    // now belong to another object.
    if (framebuffer_ && framebufferGeneration_ == GLRenderer::liveGeneration())
        glDeleteFramebuffers(1, &framebuffer_);
}

unsigned RenderTexture::framebufferFor(GLRenderer& renderer) {
    if (framebuffer_ && framebufferGeneration_ == GLRenderer::liveGeneration())
        return framebuffer_;
    framebuffer_ = 0;
    const unsigned colour = renderer.textureHandle(texture_.get());
    // textureHandle() falls back to the shared white texture when the GPU refuses a picture.
    // Comparing with gpuHandle catches that; otherwise the pass would draw into the white texture.
    if (!colour || colour != texture_->gpuHandle) {
        log("render texture: the GPU took no %dx%d picture", pixelWidth_, pixelHeight_);
        return 0;
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // The new framebuffer stays bound on success, so the caller cannot count on its earlier
    // binding.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("render texture: the %dx%d framebuffer is incomplete (0x%x)", pixelWidth_, pixelHeight_, status);
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    framebuffer_ = framebuffer;
    framebufferGeneration_ = GLRenderer::liveGeneration();
    return framebuffer_;
}

void RenderTexture::begin() {
    if (GLRenderer* renderer = GLRenderer::current())
        renderer->beginTarget(this, 0, std::nullopt);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(Color4F{r, g, b, a});
}

void RenderTexture::beginWithClear(const Color4F& colour) {
    if (GLRenderer* renderer = GLRenderer::current())
        renderer->beginTarget(this, 0, colour);
}

void RenderTexture::end() {
    if (GLRenderer* renderer = GLRenderer::current())
        renderer->endTarget(this);
}

void RenderTexture::renderNode(Node* node) {
    GLRenderer* renderer = GLRenderer::current();
    if (!renderer || !node)
        return;
    node->visit(*renderer, AffineTransform::identity());
}

Sprite* RenderTexture::getSprite() {
    if (!sprite_)
        sprite_ = Sprite::createWithTexture(texture_.get());
    return sprite_.get();
}

Image RenderTexture::newImage() {
    GLRenderer* renderer = GLRenderer::current();
    if (!renderer) {
        Image blank = texture_->image();
        return blank;
    }
    // Queued commands must be drawn first, or the picture read back would lack them.
    renderer->flush();
    return renderer->readRenderTexture(*this);
}

}  // namespace engine
