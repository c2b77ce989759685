/*
 * Creates an OpenGL ES 2 context, either through EGL with no surface and a framebuffer of its own,
 * or in an SDL window, and reads frames back from both. Each create builds the object and runs
 * init; when init fails, create returns null and the destructor releases what was already made.
 * For that to work, init stores each handle in its member as soon as it exists. GL calls act on
 * whichever context is current on the thread, so makeCurrent has to succeed before GL objects are
 * made or deleted.
 */
#include "engine/render/context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>

#include <cstring>

#include "engine/core/log.h"

namespace engine {

// Make this context current first. The call leaves framebuffer() bound.
Image Context::readPixels() {
    Image image;
    image.width = width();
    image.height = height();
    image.premultiplied = true;
    if (image.width <= 0 || image.height <= 0)
        return {};
    const size_t row = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> bottomUp(row * image.height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer());
    // Rows are width * 4 bytes, so an alignment of 4 adds no padding. With 8, a width of 3 would
    // take 16 bytes a row instead of 12 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.rgba.resize(bottomUp.size());
    // GL delivers the bottom row first; at height 3, output rows 0, 1, 2 come from 2, 1, 0.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.rgba[y * row], &bottomUp[(image.height - 1 - y) * row], row);
    return image;
}

// --- headless

namespace {

// A null list counts as empty, so a failed extension query reads as "not supported".
bool hasExtension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    // strstr also finds the name inside a longer one, so a hit counts only with a space or the end
    // of the list on both sides. Otherwise the search goes on behind it.
    for (const char* p = list; (p = std::strstr(p, name)); p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// The surfaceless display is shared by every headless context and stays initialised for the process:
// terminating and initialising it again for each context costs time and leaks inside the driver.
EGLDisplay surfacelessDisplay() {
    // Only success is kept: after a failure this is still EGL_NO_DISPLAY, and the next context
    // tries again.
    static EGLDisplay shared = EGL_NO_DISPLAY;
    if (shared != EGL_NO_DISPLAY)
        return shared;
    // Without a display, EGL reports the client extensions, which can be checked before any
    // display exists.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        log("render: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing)");
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        log("render: eglGetPlatformDisplayEXT is missing");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        log("render: cannot initialise the surfaceless EGL display (EGL error 0x%x)", eglGetError());
        return EGL_NO_DISPLAY;
    }
    shared = display;
    return shared;
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::create(int width, int height, const SurfaceBits& bits) {
    auto context = std::make_unique<HeadlessContext>();
    if (!context->init(width, height, bits))
        return nullptr;
    return context;
}

bool HeadlessContext::init(int width, int height, const SurfaceBits& bits) {
    if (width <= 0 || height <= 0) {
        log("render: headless frame size %dx%d is not usable", width, height);
        return false;
    }
    width_ = width;
    height_ = height;
    EGLDisplay display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return false;
    // Set only once the display is usable; the destructor takes null to mean there is nothing to
    // release.
    display_ = display;
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        log("render: EGL cannot make a context current without a surface");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        log("render: EGL has no OpenGL ES");
        return false;
    }
    // Surfaceless configurations have no window bit: any surface type will do, the frame is our own.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // The call can succeed with no match, so the count is checked too.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        log("render: no EGL configuration renders OpenGL ES 2");
        return false;
    }
    // The version must be named, because EGL's default is an ES 1 context.
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        log("render: cannot create an OpenGL ES 2 context (EGL error 0x%x)", eglGetError());
        return false;
    }
    // Stored before makeCurrent, so that the destructor destroys the context if that step fails.
    context_ = context;
    if (!makeCurrent())
        return false;

    // Needs the current context from the step above; without one, glGetString gives null.
    const char* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool wantsAlpha = bits.alpha > 0;
    if (!hasExtension(glExtensions, "GL_OES_rgb8_rgba8")) {
        log("render: the GL driver has no 8-bit colour renderbuffers");
        return false;
    }
    // One packed buffer serves both, so asking for either gives both: depth 16 with stencil 0
    // still gets 24 and 8 bits.
    const bool wantsDepthStencil = bits.depth > 0 || bits.stencil > 0;
    if (wantsDepthStencil && !hasExtension(glExtensions, "GL_OES_packed_depth_stencil")) {
        log("render: the GL driver has no depth 24 / stencil 8 renderbuffers");
        return false;
    }
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    // The requested bits only decide whether there is an alpha channel; red, green and blue have 8
    // bits either way.
    glRenderbufferStorage(GL_RENDERBUFFER, wantsAlpha ? GL_RGBA8_OES : GL_RGB8_OES, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    if (wantsDepthStencil) {
        glGenRenderbuffers(1, &depthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        // The same buffer is attached twice because ES 2 has no combined depth and stencil
        // attachment point.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("render: the headless %dx%d framebuffer is incomplete (0x%x)", width, height, status);
        return false;
    }
    // There is no surface to take a size from, so the viewport is set here.
    glViewport(0, 0, width, height);
    log("render: headless %dx%d, %s", width, height, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

HeadlessContext::~HeadlessContext() {
    if (!display_)
        return;
    if (context_) {
        // Object names are numbers that belong to a context. Deleting them while another context
        // is current could delete that one's objects, so they are skipped when the switch fails.
        if (makeCurrent()) {
            if (depthStencil_)
                glDeleteRenderbuffers(1, &depthStencil_);
            if (colour_)
                glDeleteRenderbuffers(1, &colour_);
            if (framebuffer_)
                glDeleteFramebuffers(1, &framebuffer_);
        }
        // Released first, because EGL puts off destroying a context for as long as it is current.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    // Drops this thread's EGL state and leaves the shared display initialised. No context is
    // current afterwards, so another headless context must call makeCurrent again before drawing
    // on this thread.
    eglReleaseThread();
}

bool HeadlessContext::makeCurrent() {
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        log("render: cannot make the headless context current (EGL error 0x%x)", eglGetError());
        return false;
    }
    return true;
}

void HeadlessContext::present() {
    // There are no buffers to swap; this waits until the drawing is complete.
    glFinish();
}

// --- window

std::unique_ptr<WindowContext> WindowContext::create(const WindowSettings& settings) {
    auto context = std::make_unique<WindowContext>();
    if (!context->init(settings))
        return nullptr;
    return context;
}

bool WindowContext::init(const WindowSettings& settings) {
    if (settings.width <= 0 || settings.height <= 0) {
        log("render: window size %dx%d is not usable", settings.width, settings.height);
        return false;
    }
    // GLX cannot give an ES 2 context with these attributes on every X server (GLXBadFBConfig under
    // Xvfb); EGL on X can.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("render: cannot start SDL video: %s", SDL_GetError());
        return false;
    }
    // Noted at once, so the destructor matches this start with one quit even if a later step
    // fails.
    videoStarted_ = true;
    // SDL keeps these attributes for the whole process, so values from an earlier window are
    // cleared. They must be set before the window is created.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, settings.bits.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, settings.bits.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, settings.bits.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, settings.bits.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.bits.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, settings.bits.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // With high DPI allowed, the drawable can have more pixels than the requested size, so the
    // viewport below uses width() and height() instead of the settings.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               settings.width, settings.height, flags);
    if (!window_) {
        log("render: cannot open a %dx%d window: %s", settings.width, settings.height, SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        log("render: cannot create an OpenGL ES 2 context: %s", SDL_GetError());
        return false;
    }
    if (!makeCurrent())
        return false;
    // Missing vertical sync does not fail init, and it is logged only when it was asked for.
    if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0 && settings.vsync)
        log("render: no vertical sync: %s", SDL_GetError());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width(), height());
    log("render: window %dx%d, %s", width(), height(),
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

// Undoes init in reverse: the context needs the window, and the window needs SDL video. Each check
// allows for an init that stopped early.
WindowContext::~WindowContext() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_)
        SDL_DestroyWindow(window_);
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowContext::makeCurrent() {
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        log("render: cannot make the window's context current: %s", SDL_GetError());
        return false;
    }
    return true;
}

void WindowContext::present() {
    // The back buffer's content is undefined after a swap, so read pixels before presenting.
    SDL_GL_SwapWindow(window_);
}

// Counts drawable pixels, not window units: a window 800 units wide at double scale gives 1600. It
// is asked anew on each call, so it follows a resize.
int WindowContext::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int WindowContext::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

uint32_t WindowContext::windowId() const {
    // SDL gives no window the id 0, so 0 can stand for "no window".
    return window_ ? SDL_GetWindowID(window_) : 0;
}

}  // namespace engine
