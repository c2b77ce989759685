/*
 * Chooses what the host draws into and pairs a GL context with the renderer built on it.
 * makeSurface tries a window first unless headless was asked for, and falls back to an off-screen
 * context when any step of that fails. Only the failure of the off-screen path is an error for the
 * caller.
 */
#include "desktop/surface.h"

#include <cstdlib>

#include "engine/render.h"

namespace desktop {
namespace {

class ContextSurface : public Surface {
  public:
    ContextSurface(std::unique_ptr<engine::Context> context, bool window)
        : context_(std::move(context)), window_(window) {
        // Uses the member, since the parameter has been moved from. A null renderer is reported
        // through ok(), which makeSurface checks before handing the surface out.
        renderer_ = engine::GLRenderer::create(*context_);
    }
    // The renderer refers to the context, so it has to go first. The member order gives the same
    // sequence: keep context_ declared before renderer_.
    ~ContextSurface() override { renderer_.reset(); }
    bool ok() const { return renderer_ != nullptr; }
    bool isWindow() const override { return window_; }
    void present() override { context_->present(); }
    engine::Image readFrame() override { return context_->readPixels(); }
    engine::Renderer* renderer() override { return renderer_.get(); }

  private:
    std::unique_ptr<engine::Context> context_;
    std::unique_ptr<engine::GLRenderer> renderer_;
    bool window_;
};

engine::SurfaceBits surfaceBits() {
    engine::GLContextAttrs a = engine::Application::getGLContextAttrs();
    return {a.redBits, a.greenBits, a.blueBits, a.alphaBits, a.depthBits, a.stencilBits};
}

}  // namespace

std::unique_ptr<Surface> makeSurface(bool headless, int width, int height, bool& fellBack,
                                     std::string& error) {
    fellBack = false;
    if (!headless) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as no display.
        if ((display && *display) || (wayland && *wayland)) {
            engine::WindowSettings settings;
            settings.width = width;
            settings.height = height;
            if (auto window = engine::WindowContext::create(settings)) {
                auto surface = std::make_unique<ContextSurface>(std::move(window), true);
                // If the renderer failed, the surface and its window are destroyed at the end of
                // this block, before the off-screen context is made.
                if (surface->ok())
                    return surface;
            }
        }
        fellBack = true;
    }
    auto context = engine::HeadlessContext::create(width, height, surfaceBits());
    if (!context) {
        error = "lullaby: no OpenGL ES 2 context could be made (EGL surfaceless)";
        return nullptr;
    }
    auto surface = std::make_unique<ContextSurface>(std::move(context), false);
    if (!surface->ok()) {
        error = "lullaby: the GL ES 2 renderer could not start";
        return nullptr;
    }
    return surface;
}

}  // namespace desktop
