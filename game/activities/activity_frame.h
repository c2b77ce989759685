#pragma once
// The frame every activity shares around its tasks: the build prologue, the home / next / capture buttons,
// leaving for the chooser or the next activity, the hand-off to the level-complete popup and the photo.
//
// A plain activity (1 and 2) places its own buttons:
//
//   bool GamePlaySceneFirst::init() {
//       if (!loadAd::init()) return false;
//       frame_.attach(this, 1, ActivityFrame::Kind::plain);
//       touchListener_ = frame_.buildPrologue(this);     // texture cache, accelerometer, touches
//       frame_.makeButtons();                            // "home.png", "next_btn.png", "capture.png"
//       ...
//   }
//   bool GamePlaySceneFirst::onTouchBegan(engine::Touch* touch, engine::Event*) {
//       if (!frame_.touchAllowed()) return false;
//       engine::Vec2 p = frame_.touchPoint(touch);
//       if (frame_.leaveByButton(p)) return false;       // home or next pressed: the scene is going
//       ...
//   }
//   ... at the end of the last task: frame_.handOff();
//
// A physics activity (3 to 10) lets PhysicsActivityFrame make its frame from its row of the table
// (activity_scaffold.h): buildPrologue(this, world) with setPhyWorld, LoadButton(root) last in the build,
// enterStage() before the engine's enter step, startPlay(firstStep) when the entry transition has
// finished, and touchDown(touch) as the prefix of its touch-down handler.
//
// Mended here for every activity:
// - hidden buttons do not answer: the completion hides home and next under the popup, which never claims a
//   touch, and a tap beside the popup's buttons used to leave the activity;
// - next stops the layer's pending steps as home does (a step could start a looping effect after "stop all
//   effects" and carry it into the next scene);
// - a touch that starts a switch runs no further task tests (touchDown answers `left`).
//
// Who keeps what alive: the activity layer owns the frame as a member and every node it makes as children;
// the buttons are also held here from the build until they are added, as plain activities add them only
// when the scene enters.
#include <functional>
#include <string>

#include "activities/activity_scaffold.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "shell/scene_base.h"

class LevelUp;
class exitMenu;

class ActivityFrame {
  public:
    enum class Kind { plain, physics };

    static constexpr const char* kSelectionSound = "sounds/selection.mp3";
    static constexpr const char* kCameraSound = "sounds/camera.mp3";
    static constexpr const char* kPhotoFile = "GalleryImageName.png";
    static constexpr float kPhotoFade = 0.8f;
    static constexpr int kPopupZ = 20;

    void attach(loadAd* layer, int number, Kind kind);
    loadAd* layer() const { return layer_; }
    int number() const { return number_; }
    Kind kind() const { return kind_; }

    // Steps 2, 4 and 5 of every build: the texture cache emptied, the accelerometer on with a listener that
    // does nothing, and a swallowing one-by-one listener at the layer's scene-graph priority bound to the
    // layer's onTouchBegan / Moved / Ended (a cancelled touch goes to onTouchEnded). Returns the listener.
    template <class L>
    engine::EventListenerTouchOneByOne* buildPrologue(L* layer);

    // "home.png", "next_btn.png" and "capture.png", not yet placed (plain activities place them on entry).
    void makeButtons();
    // Places a button made here and adds it to the layer.
    void placeButton(engine::Sprite* button, engine::Vec2 at, int z);
    engine::Sprite* homeButton() const { return home_.get(); }
    engine::Sprite* nextButton() const { return next_.get(); }
    engine::Sprite* captureButton() const { return capture_.get(); }
    // The black strip above the design area ("black.png", anchor (0, 0), scale (9.8, 10)) at (0, y), z 20.
    void addBlackStrip(float y);
    // The exit dialog of this scene (no menu), added at `z`.
    exitMenu* addExitDialog(int z);

    // The scene-wide touch gate.
    bool touchAllowed() const;
    // The touch in the layer's space: view coordinates to GL coordinates to the layer's node space.
    engine::Vec2 touchPoint(const engine::Touch* touch) const;
    // p on the home or the next button while it is shown: leaves and answers true.
    bool leaveByButton(engine::Vec2 p);
    // Home: stores "cLevel" (the activity's number, 0 for the last) and fades to the chooser.
    void leaveForChooser();
    // Next: fades to the following activity; "cLevel" is not written.
    void leaveForNext();

    // The end of activities 1 to 9: home and next hidden, the sound button hidden, the level-complete popup
    // made for this activity, added at z 20 and shown. Null (logged) when the popup cannot be made.
    LevelUp* handOff();

  protected:
    // Steps 4 and 5 of the prologue: the accelerometer and the touch listener.
    template <class L>
    engine::EventListenerTouchOneByOne* registerInput(L* layer);
    // The steps of leaving in the order of this kind of activity, the destination made at the switch.
    void leave(const std::function<engine::Scene*()>& makeDestination, bool storeLevel);

    loadAd* layer_ = nullptr;
    int number_ = 0;
    Kind kind_ = Kind::plain;
    engine::RefPtr<engine::Sprite> home_, next_, capture_;
};

// The frame of the eight physics activities, made from the activity's row of the table.
class PhysicsActivityFrame : public ActivityFrame {
  public:
    static constexpr const char* kCelebrationParticles = "particles/newgameexplosion.plist";
    static constexpr const char* kHandFile = "HandAni1.csb";
    static constexpr const char* kHandAnimation = "HandAni";
    static constexpr float kIntroWait = 3.0f;

    // Null when `number` is not a physics activity (logged); the frame then does nothing.
    void attach(loadAd* layer, int number);
    const PhysicsActivityRow* row() const { return row_; }

    // The whole prologue of a physics build: setPhyWorld(world), the contact listener that refuses every
    // contact, then ActivityFrame's steps.
    template <class L>
    engine::EventListenerTouchOneByOne* buildPrologue(L* layer, engine::PhysicsWorld* world);
    // Stores the world and puts a static edge box the size of the visible area (default material, border 3)
    // on a new node at the centre of the visible area, added to the layer at z 0.
    void setPhyWorld(engine::PhysicsWorld* world);
    // Last in the build: the buttons, the sound button, the hand hint ("HandPointer" on `root`, running
    // "HandAni" looping but hidden), the three particle systems (stopped), the hidden photo frame, the
    // interstitial overlay.
    void LoadButton(engine::Node* root);
    // When the scene enters the stage, before the engine's enter step: the black strip at (0, 640) (not in
    // activity 3) and the exit dialog at z 100.
    void enterStage();
    // When the entry transition has finished: the start sound, and 3 s later the first step.
    void startPlay(std::function<void()> firstStep);

    // The prefix of every physics touch-down handler.
    struct TouchStart {
        enum class Outcome { refused, left, goOn };
        Outcome outcome = Outcome::refused;
        engine::Vec2 point;  // in the layer's space
        // What the handler answers when the outcome is not goOn.
        bool claimed() const { return outcome == Outcome::left; }
    };
    // Gate closed: refused (not claimed). Home, next, or (activity 10) capture pressed: left, and no task
    // test may follow. Otherwise the touch burst fires at the point and the activity's tests go on.
    TouchStart touchDown(const engine::Touch* touch);
    // What the capture button of the prefix calls after its sound: activity 10's own forwardButtonTapped(),
    // which hides its extras and calls the frame's.
    void setCaptureHandler(std::function<void()> handler) { captureHandler_ = std::move(handler); }

    // The photo capture of activity 10's kind (from its capture button or its end menu's photo button):
    // camera sound, home and capture hidden, the photo frame shown, the sound button hidden, the banner
    // shrink undone, the activity's own extras hidden, then the screen captured into "GalleryImageName.png";
    // on success onScreenShot fades to the snapshot scene (0.8 s); on failure the scene stays as it is.
    void forwardButtonTapped(const std::function<void()>& hideExtras);
    void onScreenShot(bool succeeded, const std::string& file);

    engine::PhysicsWorld* world() const { return world_; }
    engine::Sprite* photoFrame() const { return photoFrame_; }
    engine::Node* handPointer() const { return handPointer_; }
    engine::ActionTimeline* handTimeline() const { return handTimeline_; }
    engine::Node* indicatorStar() const { return indicatorStar_; }
    engine::ParticleSystem* celebrationBurst() const { return celebrationBurst_; }
    engine::ParticleSystem* touchBurst() const { return touchBurst_; }
    engine::ParticleSystem* thirdEffect() const { return thirdEffect_; }
    exitMenu* exitDialog() const { return exitDialog_; }

  private:
    engine::ParticleSystem* addStoppedParticles(const char* file, engine::Vec2 at, int z);
    void refuseContacts();

    const PhysicsActivityRow* row_ = nullptr;
    engine::PhysicsWorld* world_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    engine::Sprite* photoFrame_ = nullptr;
    engine::Node* handPointer_ = nullptr;
    engine::ActionTimeline* handTimeline_ = nullptr;
    engine::Node* indicatorStar_ = nullptr;
    engine::ParticleSystem* celebrationBurst_ = nullptr;
    engine::ParticleSystem* touchBurst_ = nullptr;
    engine::ParticleSystem* thirdEffect_ = nullptr;
    std::function<void()> captureHandler_;
};

template <class L>
engine::EventListenerTouchOneByOne* ActivityFrame::buildPrologue(L* layer) {
    engine::TextureCache::instance().removeAllTextures();
    return registerInput(layer);
}

template <class L>
engine::EventListenerTouchOneByOne* ActivityFrame::registerInput(L* layer) {
    engine::EventDispatcher& dispatcher = engine::EventDispatcher::instance();
    engine::Device::setAccelerometerEnabled(true);
    dispatcher.addEventListenerWithSceneGraphPriority(
        engine::EventListenerAcceleration::create([](engine::Acceleration*, engine::Event*) {}), layer);
    auto* touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [layer](engine::Touch* t, engine::Event* e) { return layer->onTouchBegan(t, e); };
    touches->onTouchMoved = [layer](engine::Touch* t, engine::Event* e) { layer->onTouchMoved(t, e); };
    touches->onTouchEnded = [layer](engine::Touch* t, engine::Event* e) { layer->onTouchEnded(t, e); };
    touches->onTouchCancelled = [layer](engine::Touch* t, engine::Event* e) { layer->onTouchEnded(t, e); };
    dispatcher.addEventListenerWithSceneGraphPriority(touches, layer);
    return touches;
}

template <class L>
engine::EventListenerTouchOneByOne* PhysicsActivityFrame::buildPrologue(L* layer,
                                                                        engine::PhysicsWorld* world) {
    engine::TextureCache::instance().removeAllTextures();
    setPhyWorld(world);
    refuseContacts();
    return registerInput(layer);
}
