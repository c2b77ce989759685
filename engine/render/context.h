#pragma once
// GL contexts: where the renderer draws. One interface, two kinds.
//
//   HeadlessContext: EGL on Mesa's surfaceless platform (no display, no window). The frame is an
//   off-screen framebuffer of the requested size: RGBA 8 colour, depth 24 / stencil 8. Tests, benchmarks
//   and the headless tour draw here.
//   WindowContext: an SDL2 window with an OpenGL ES 2 context. The frame is the window's back buffer.
//
// Both are made current by create(). Sizes are pixels and are settings (the host's --window WxH); the
// director's design resolution is stretched over them by the renderer.
//
// Ownership: the host owns the context (unique_ptr) and must keep it alive, and current, for as long as
// any renderer, texture upload or render texture uses it. Destroy the GLRenderer first.
//
// The window context does not poll SDL events: the host does, and tells its window's events apart by
// windowId().
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/image.h"

struct SDL_Window;

namespace engine {

// The drawing-surface attributes the game asks for.
struct SurfaceBits {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Context {
  public:
    virtual ~Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    virtual bool makeCurrent() = 0;
    // Shows the frame just drawn (window: swap buffers; headless: waits until it is complete).
    virtual void present() = 0;
    // The frame's size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The GL framebuffer object the frame is drawn into (0: the window's own).
    virtual unsigned framebuffer() const = 0;

    // The whole frame as drawn, top row first (colours as blended: premultiplied).
    Image readPixels();

  protected:
    Context() = default;
};

class HeadlessContext : public Context {
  public:
    // Null, with a log line saying why, when EGL, the surfaceless platform or the framebuffer is missing.
    static std::unique_ptr<HeadlessContext> create(int width, int height, const SurfaceBits& bits = {});
    ~HeadlessContext() override;

    bool makeCurrent() override;
    void present() override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    unsigned framebuffer() const override { return framebuffer_; }

    HeadlessContext() = default;  // use create()

  private:
    bool init(int width, int height, const SurfaceBits& bits);
    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    unsigned framebuffer_ = 0, colour_ = 0, depthStencil_ = 0;
    int width_ = 0, height_ = 0;
};

struct WindowSettings {
    std::string title = "Lullaby Lane";
    int width = 960, height = 640;  // pixels
    SurfaceBits bits;
    bool vsync = true;
    bool hidden = false;  // made but not shown (tests under a virtual display)
};

class WindowContext : public Context {
  public:
    // Null, with a log line carrying SDL's message, when no window or ES 2 context can be made.
    static std::unique_ptr<WindowContext> create(const WindowSettings& settings);
    ~WindowContext() override;

    bool makeCurrent() override;
    void present() override;
    // The drawable size: larger than the window's size on screens with more pixels per point.
    int width() const override;
    int height() const override;
    unsigned framebuffer() const override { return 0; }

    SDL_Window* window() const { return window_; }
    uint32_t windowId() const;

    WindowContext() = default;  // use create()

  private:
    bool init(const WindowSettings& settings);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool videoStarted_ = false;
};

}  // namespace engine
