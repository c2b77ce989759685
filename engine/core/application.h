#pragma once
// The application object the host drives, and the GL view the director draws into.
//
// Exactly one Application exists; the host constructs the game's subclass, asks it for the drawing
// surface attributes before making the surface, then calls applicationDidFinishLaunching(). Entering the
// background and coming back call the two hooks; what they do is the game's business (the director's
// stopAnimation / startAnimation freeze and restart the frame loop).
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
    bool operator==(const GLContextAttrs&) const = default;
};

class Application {
  public:
    Application();
    virtual ~Application();
    static Application* getInstance();  // the one that exists, or null

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
};

enum class ResolutionPolicy { EXACT_FIT, NO_BORDER, SHOW_ALL };

// The view: its name, the frame (window) size in pixels and the design resolution. The director keeps
// the current one (Director::setOpenGLView); the host sets the frame size from its surface.
class GLView : public Ref {
  public:
    static GLView* create(const std::string& name);
    bool init(const std::string& name);
    const std::string& getViewName() const { return name_; }
    Size getFrameSize() const;
    void setFrameSize(float width, float height);
    // Only exact fit is used by the game: independent horizontal and vertical factors.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    Size getDesignResolutionSize() const;

    // The view the director draws into (null until the game or host sets one; retained).
    static GLView* current();
    static void setCurrent(GLView* view);

  private:
    std::string name_;
    ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
};

}  // namespace engine
