/*
 * Drives the game one frame at a time and moves scenes on and off the stage. A requested switch
 * waits in pending_, becomes running_ when flushed, and during a fade leaves the old scene in
 * transitionScene_ until the fade time is used up. Each of these three pointers owns one
 * reference, which is handed from one to the next or released. The frame's order matters: requests
 * are flushed before the clock moves and again after the step, so that both start at the time they
 * were made.
 */
#include "engine/core/director.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/action.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/texture.h"
#include "engine/core/trace.h"

namespace engine {

void NullRenderer::flush() {
    // The queue is taken out before it runs, so a callback that queues more work does not disturb
    // this loop; the new work waits for the next flush.
    auto queued = std::move(queued_);
    queued_.clear();
    for (auto& f : queued)
        f();
}

Director& Director::instance() {
    static Director director;
    return director;
}

Director::Director() {
    Trace::setClock([this] { return gameTime_; });
}

void Director::setFrameSize(const Size& pixels) {
    frameSize_ = pixels;
    setContentScaleFactor(getContentScaleFactor());
}

void Director::setDesignResolutionSize(float width, float height) {
    designSize_ = {width, height};
    setContentScaleFactor(getContentScaleFactor());
}

float Director::getScaleX() const {
    return designSize_.width > 0 ? frameSize_.width / designSize_.width : 1;
}
float Director::getScaleY() const {
    return designSize_.height > 0 ? frameSize_.height / designSize_.height : 1;
}

// Pictures are drawn at the vertical pixel density, as the engine's exact-fit view does.
float Director::getContentScaleFactor() const {
    return 1.0f;
}

// The y axis flips because view points count down from the top. With a 1920x1280 frame and a
// 960x640 design both factors are 2, so view point (480, 320) becomes (240, 480).
Vec2 Director::convertToGL(const Vec2& viewPoint) const {
    return {viewPoint.x / getScaleX(), designSize_.height - viewPoint.y / getScaleY()};
}

Vec2 Director::convertToUI(const Vec2& glPoint) const {
    return {glPoint.x * getScaleX(), (designSize_.height - glPoint.y) * getScaleY()};
}

std::string Director::sceneClassName(const Scene* scene) {
    if (!scene)
        return {};
    // A scene without children is named by its own class. The typeid of the dereferenced pointer
    // gives the object's actual class, not Node.
    const Node* layer = scene->getChildrenCount() ? scene->getChildren().front() : scene;
    const char* mangled = typeid(*layer).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. If demangling
    // fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    if (auto colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

void Director::runWithScene(Scene* scene) {
    if (!scene)
        return;
    Trace::emit("scene", {{"class", sceneClassName(scene)}, {"fade", 0.0}});
    // Retained before the old scene is released, so passing the running scene again does not
    // destroy it midway.
    scene->retain();
    if (running_) {
        running_->onExitTransitionDidStart();
        running_->onExit();
        running_->cleanup();
        running_->release();
    }
    running_ = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    scheduler_.actions().startPending();
}

void Director::replaceScene(Scene* scene, float fadeSeconds) {
    if (!scene)
        return;
    if (scene == running_) {
        // Switching to itself would take the scene off the stage for good. The later request wins, so a
        // switch asked for before this one is dropped.
        log("replaceScene: the scene is already running");
        if (pending_)
            std::exchange(pending_, nullptr)->release();
        return;
    }
    Trace::emit("scene", {{"class", sceneClassName(scene)}, {"fade", static_cast<double>(fadeSeconds)}});
    // With nothing on stage there is nothing to fade from, so the scene is shown at once.
    if (!running_) {
        runWithScene(scene);
        return;
    }
    // Retain comes before the release below: if the same scene is requested twice, releasing first
    // could drop its last reference.
    scene->retain();
    if (pending_)
        pending_->release();  // the later request wins
    pending_ = scene;
    pendingFade_ = fadeSeconds;
}

void Director::startPendingSwitch() {
    if (!pending_)
        return;
    // transitionScene_ has room for one outgoing scene. A fade still running is cut short here, or
    // its old scene would be overwritten and never leave the stage.
    if (transitionScene_)
        finishTransition();
    Scene* incoming = pending_;
    // Cleared before the scene callbacks run, so a switch they ask for is kept as a new request.
    pending_ = nullptr;
    Scene* outgoing = running_;
    running_ = incoming;  // the reference moves from pending_ to running_
    outgoing->onExitTransitionDidStart();
    // Without a fade the old scene is gone before the new one enters. With a fade the new one
    // enters while the old one is still on stage, and the old one's exit is left to
    // finishTransition().
    if (pendingFade_ <= Action::kTimeEpsilon) {
        outgoing->onExit();
        outgoing->cleanup();
        outgoing->release();
        incoming->onEnter();
        incoming->onEnterTransitionDidFinish();
    } else {
        transitionScene_ = outgoing;
        transitionElapsed_ = 0;
        transitionDuration_ = pendingFade_;
        incoming->onEnter();
    }
    scheduler_.actions().startPending();
}

void Director::finishTransition() {
    Scene* outgoing = transitionScene_;
    // Cleared first, so that the callbacks below no longer see a fade in progress unless another
    // switch is waiting.
    transitionScene_ = nullptr;
    outgoing->onExit();
    outgoing->cleanup();
    outgoing->release();
    if (running_)
        running_->onEnterTransitionDidFinish();
    scheduler_.actions().startPending();
}

void Director::flushPending() {
    // Entering a scene may request yet another switch, so the loop follows such a chain, but for
    // at most 8 switches per call. Two scenes that keep replacing each other therefore cannot hang
    // the frame; the remaining request waits for the next flush.
    for (int guard = 0; guard < 8 && pending_; ++guard)
        startPendingSwitch();
    scheduler_.actions().startPending();
}

void Director::mainLoop() {
    if (stopped_ || ended_)
        return;
    // What was asked for since the last frame (a touch handler's switch or actions) starts at the time it
    // was asked, before the clock moves on.
    flushPending();
    ++frames_;
    gameTime_ += interval_;
    scheduler_.update(interval_);
    // The fade ends after this frame's step: what its end starts begins now and takes its first frame
    // step next frame, like anything else started at this time.
    if (transitionScene_) {
        transitionElapsed_ += interval_;
        // The tolerance absorbs rounding in the summed intervals: 15 steps of 1/30 s must end a
        // 0.5 s fade on the 15th step, not the 16th.
        if (transitionElapsed_ >= transitionDuration_ - Action::kTimeEpsilon)
            finishTransition();
    }
    flushPending();
    drawScene();
    // Drained last, so objects that are only in the pool live until the frame has been drawn.
    ReleasePool::instance().drain();
}

void Director::drawScene() {
    Renderer& renderer = renderer_ ? *renderer_ : nullRenderer_;
    renderer.beginFrame();
    Scene* shown = running_;
    float darkness = 0;
    if (transitionScene_ && transitionDuration_ > 0) {
        // In a 0.5 s fade, 0.1 s gives p = 0.2: the old scene is drawn under black of opacity 102
        // (0.4 * 255). At 0.4 s, p = 0.8 gives the same darkness over the new scene. The scenes
        // change places at p = 0.5, when the screen is fully black.
        double p = transitionElapsed_ / transitionDuration_;
        if (p < 0.5) {
            shown = transitionScene_;
            darkness = static_cast<float>(p * 2);
        } else {
            darkness = static_cast<float>((1 - p) * 2);
        }
    }
    if (shown)
        shown->visit(renderer, AffineTransform::identity());
    if (darkness > 0) {
        if (!black_) {
            black_ = LayerColor::create({0, 0, 0, 255});
            // The layer is kept for later fades, so it needs a reference of its own that outlasts
            // the pool's drain.
            black_->retain();
        }
        // Set on every use, since the design size may have changed since the layer was made.
        black_->setContentSize(designSize_);
        black_->setOpacity(static_cast<uint8_t>(std::min(1.0f, darkness) * 255.0f + 0.5f));
        black_->visit(renderer, AffineTransform::identity());
    }
    renderer.endFrame();
}

void Director::reset() {
    // A pending scene has not entered yet, so it is released without exit callbacks, unlike the
    // two below.
    if (pending_)
        std::exchange(pending_, nullptr)->release();
    if (transitionScene_) {
        transitionScene_->onExit();
        transitionScene_->cleanup();
        std::exchange(transitionScene_, nullptr)->release();
    }
    if (running_) {
        running_->onExit();
        running_->cleanup();
        std::exchange(running_, nullptr)->release();
    }
    // Actions, timers and updates of nodes that were never on stage, and tasks not yet run.
    scheduler_.clear();
    // Drained after the scenes and the scheduler have let go, so that objects they left in the
    // pool go too.
    ReleasePool::instance().drain();
    gameTime_ = 0;
    frames_ = 0;
    stopped_ = false;
    ended_ = false;
    interval_ = 1.0 / 30;
    renderer_ = nullptr;
    displayStats_ = false;
    frameSize_ = {960, 640};
    designSize_ = {960, 640};
    setContentScaleFactor(getContentScaleFactor());
}

}  // namespace engine
