#pragma once
// Director: runs scenes, owns the frame loop's clock, the scheduler and the view.
//
// The host calls mainLoop() once per frame. A frame: what was asked for since the last frame starts (a
// scene switch, first steps of actions), game time advances by the frame interval, a fade in progress
// advances (and ends: the old scene leaves), the scheduler runs (main-thread tasks, actions, timers,
// updates), a scene switch asked for during the frame starts, the scene is drawn, and the release pool
// drains. Game time is virtual: it advances only by frames, so the same inputs
// give the same frames. stopAnimation() (background) freezes everything until startAnimation().
//
// Scene switches: runWithScene() shows the first scene at once (onEnter, then
// onEnterTransitionDidFinish). replaceScene(scene, fade) asks for a switch; it starts after the current
// handler or frame step returns: the new scene enters, the old one gets onExitTransitionDidStart; during the
// first half of the fade the old scene is drawn darkening to black, during the second half the new one
// brightens from black; at the end the old scene leaves (onExit, cleanup, released) and the new one gets
// onEnterTransitionDidFinish. Both scenes' actions run during the fade. A fade of d seconds asked for in
// frame k ends at the start of the first frame whose time reaches d later (k + 15 for 0.5 s at 30 frames a
// second). A fade of 0 switches within the same frame. Switching to the running scene is ignored. No touch is
// dispatched while a fade runs (isInTransition()).
//
// The view: a design resolution stretched over the frame (window) size with exact fit, i.e. independent
// horizontal and vertical factors. Touch points arrive in view (window pixel, origin top-left) coordinates
// and convertToGL() maps them into design coordinates.
#include <functional>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/renderer.h"
#include "engine/core/scheduler.h"

namespace engine {

class Scene;
class LayerColor;

class Director {
  public:
    static Director& instance();

    Scheduler& getScheduler() { return scheduler_; }

    // --- the view
    void setFrameSize(const Size& pixels);  // window size in pixels
    const Size& getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height);  // exact fit
    Size getWinSize() const { return designSize_; }           // in points
    Size getWinSizeInPixels() const { return frameSize_; }
    Size getVisibleSize() const { return designSize_; }
    Vec2 getVisibleOrigin() const { return {}; }
    float getScaleX() const;  // pixels per point, horizontally
    float getScaleY() const;
    float getContentScaleFactor() const;
    Vec2 convertToGL(const Vec2& viewPoint) const;
    Vec2 convertToUI(const Vec2& glPoint) const;
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // --- the clock
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    double getGameTime() const { return gameTime_; }
    uint64_t getFrameCount() const { return frames_; }
    void stopAnimation() { stopped_ = true; }
    void startAnimation() { stopped_ = false; }
    bool isAnimationStopped() const { return stopped_; }

    // --- scenes
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene, float fadeSeconds);
    Scene* getRunningScene() const { return running_; }
    bool isInTransition() const { return transitionScene_ != nullptr || pending_ != nullptr; }
    // Ends the game: the host stops its loop after this frame.
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }
    // Every switch asked for is traced as `scene` {class, fade}: the class of the scene's first child
    // (its layer), without namespaces.
    static std::string sceneClassName(const Scene* scene);

    // --- the frame
    void setRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* getRenderer() const { return renderer_; }
    // One frame; does nothing while stopped.
    void mainLoop();
    // Starts what inputs handled between frames started: a requested switch, actions' first steps.
    void flushPending();
    // Draws the running scene (and a fade in progress) with the current renderer.
    void drawScene();

    // Back to the state of a new process (tests): no scene, time 0, empty scheduler and pool, the default
    // view and interval, no renderer.
    void reset();

  private:
    Director();
    void startPendingSwitch();
    void finishTransition();

    Scheduler scheduler_;
    Renderer* renderer_ = nullptr;
    NullRenderer nullRenderer_;
    Size frameSize_{960, 640};
    Size designSize_{960, 640};
    bool displayStats_ = false;
    double interval_ = 1.0 / 30;
    double gameTime_ = 0;
    uint64_t frames_ = 0;
    bool stopped_ = false;
    bool ended_ = false;

    Scene* running_ = nullptr;  // retained
    Scene* pending_ = nullptr;  // retained
    float pendingFade_ = 0;
    Scene* transitionScene_ = nullptr;  // the outgoing scene during a fade, retained
    double transitionElapsed_ = 0;
    float transitionDuration_ = 0;
    LayerColor* black_ = nullptr;  // retained
};

}  // namespace engine
