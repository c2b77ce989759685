/*
 * Puts the shared buttons, overlays, particles and touch handling round an activity's tasks, and
 * carries out the ways out of it. attach has to come first: most methods do nothing without
 * layer_, and several physics ones need row_ as well. In a physics activity the table row decides
 * what LoadButton makes, and touchDown tests the exits before it lets a touch through to the
 * tasks. Home and next both end in leave, which keeps the order of stopping, storing and
 * switching.
 */
#include "activities/activity_frame.h"

#include "activities/activity_mechanics.h"
#include "engine/render.h"
#include "engine/storage.h"
#include "menus/game_play_scene_selection.h"
#include "menus/game_play_scene_snap_shot.h"
#include "menus/level_up.h"
#include "promotion/exit_menu.h"

namespace {
constexpr const char* kHomePicture = "home.png";
constexpr const char* kNextPicture = "next_btn.png";
constexpr const char* kCapturePicture = "capture.png";
constexpr const char* kBlackPicture = "black.png";
constexpr const char* kFramePicture = "frame.png";
constexpr const char* kHandNode = "HandPointer";
constexpr const char* kIndicatorStarNode = "indicatstar";
// Stacking on the layer: buttons at 1, the celebration at 5, the other particles at 6, strip and
// photo frame at 20 like the popup, and the physics exit dialog above them at 100.
constexpr int kButtonZ = 1;
constexpr int kStripZ = 20;
constexpr int kPhotoFrameZ = 20;
constexpr int kCelebrationZ = 5;
constexpr int kOtherParticlesZ = 6;
constexpr int kPhysicsExitDialogZ = 100;
constexpr float kStripScaleX = 9.8f, kStripScaleY = 10.0f;
constexpr float kPhysicsStripY = 640;
constexpr float kEdgeBorder = 3;

// A missing picture gives a logged null, which placeButton, addBlackStrip and the hide and show
// helpers accept, so the activity goes on without it.
engine::Sprite* makeSprite(const char* picture) {
    engine::Sprite* sprite = engine::Sprite::create(picture);
    if (!sprite)
        engine::log("activity frame: no picture %s", picture);
    return sprite;
}
}  // namespace

// --- ActivityFrame

void ActivityFrame::attach(loadAd* layer, int number, Kind kind) {
    layer_ = layer;
    number_ = number;
    kind_ = kind;
}

void ActivityFrame::makeButtons() {
    home_ = makeSprite(kHomePicture);
    next_ = makeSprite(kNextPicture);
    capture_ = makeSprite(kCapturePicture);
}

void ActivityFrame::placeButton(engine::Sprite* button, engine::Vec2 at, int z) {
    if (!button || !layer_)
        return;
    button->setPosition(at);
    layer_->addChild(button, z);
}

void ActivityFrame::addBlackStrip(float y) {
    engine::Sprite* strip = makeSprite(kBlackPicture);
    if (!strip || !layer_)
        return;
    strip->setAnchorPoint({0, 0});
    strip->setScale(kStripScaleX, kStripScaleY);
    strip->setPosition(0, y);
    layer_->addChild(strip, kStripZ);
}

exitMenu* ActivityFrame::addExitDialog(int z) {
    exitMenu* dialog = exitMenu::createExitMenu(nullptr, layer_);
    if (dialog)
        layer_->addChild(dialog, z);
    return dialog;
}

bool ActivityFrame::touchAllowed() const {
    return layer_ && layer_->isSceneTouchEnable();
}

engine::Vec2 ActivityFrame::touchPoint(const engine::Touch* touch) const {
    // layer_ is used here without a test, so touchAllowed has to answer true first, as touchDown
    // arranges.
    engine::Vec2 gl = engine::Director::instance().convertToGL(touch->getLocationInView());
    return layer_->convertToNodeSpace(gl);
}

bool ActivityFrame::leaveByButton(engine::Vec2 p) {
    // A hidden button does not answer: under the level-complete popup home and next are hidden.
    if (home_ && home_->isVisible() && nodeContains(home_.get(), p)) {
        leaveForChooser();
        return true;
    }
    if (next_ && next_->isVisible() && nodeContains(next_.get(), p)) {
        leaveForNext();
        return true;
    }
    return false;
}

void ActivityFrame::leaveForChooser() {
    leave([] { return GamePlaySceneSelection::createScene(); }, true);
}

void ActivityFrame::leaveForNext() {
    // Copied into the closure as a number: from activity 4 the closure asks for scene 5 when leave
    // runs it.
    int next = number_ + 1;
    leave([next] { return createActivityScene(next); }, false);
}

// The destination is made last, as the switch is asked for: its layer's construction opens the touch
// gate that leaving has just closed.
void ActivityFrame::leave(const std::function<engine::Scene*()>& makeDestination, bool storeLevel) {
    if (!layer_)
        return;
    loadAd& layer = *layer_;
    // Takes the transition as a member function pointer, so both kinds of activity share one null
    // check; without a destination no transition is started.
    auto switchTo = [&](void (Animations::*run)(engine::Scene*)) {
        engine::Scene* destination = makeDestination();
        if (destination)
            (layer.*run)(destination);
        else
            engine::log("activity %d: the scene to leave for cannot be made", number_);
    };
    engine::EventDispatcher& dispatcher = engine::EventDispatcher::instance();
    // Called before switchTo in each branch, so the level is already stored when the chooser scene
    // is built.
    auto storeLevelNow = [&] {
        if (storeLevel)
            engine::Settings::instance().setIntegerForKey("cLevel", homeLevelOf(number_));
    };
    if (kind_ == Kind::plain) {
        dispatcher.removeAllEventListeners();
        layer.stopAllActions();
        // Effects are stopped before the selection sound starts, as the stop would silence that
        // too.
        layer.stopAllEffect();
        layer.playEffect(kSelectionSound, false);
        storeLevelNow();
        switchTo(&Animations::runScene);
        return;
    }
    if (storeLevel) {
        layer.disableSceneTouch();
        layer.stopAllActions();
        layer.stopAllEffect();
        layer.playEffect(kSelectionSound, false);
        storeLevelNow();
    } else {
        layer.playEffect(kSelectionSound, false);
        layer.stopAllEffect();
        layer.disableSceneTouch();
        layer.stopAllActions();  // as home does: no pending step may outlive the switch
    }
    // Has to come before switchTo, which builds the next scene: the listeners that scene registers
    // while being built would otherwise be removed along with the old ones.
    dispatcher.removeAllEventListeners();
    switchTo(&Animations::runWithInterScene);
}

LevelUp* ActivityFrame::handOff() {
    if (!layer_)
        return nullptr;
    // Hiding also switches the buttons off as exits, since leaveByButton tests isVisible.
    hideNode(home_.get());
    hideNode(next_.get());
    layer_->hideSoundBtn();
    LevelUp* popup = LevelUp::createLevelUp(nullptr, layer_, number_);
    if (!popup) {
        engine::log("activity %d: the level-complete popup cannot be made", number_);
        return nullptr;
    }
    layer_->addChild(popup, kPopupZ);
    popup->showLevel();
    return popup;
}

// --- PhysicsActivityFrame

void PhysicsActivityFrame::attach(loadAd* layer, int number) {
    ActivityFrame::attach(layer, number, Kind::physics);
    // With a null row LoadButton, enterStage and startPlay return at once, while touchDown still
    // answers home and next and skips its capture test.
    row_ = findPhysicsActivity(number);
    if (!row_)
        engine::log("activity %d has no physics frame", number);
}

void PhysicsActivityFrame::setPhyWorld(engine::PhysicsWorld* world) {
    world_ = world;
    if (!world || !layer_)
        return;
    engine::Size visible = engine::Director::instance().getVisibleSize();
    // The box has no offset from its holder, so the holder's position centres it: a visible area
    // of 960 by 640 puts the holder at (480, 320) and the edges along the border of the area.
    engine::PhysicsBody* edges = engine::PhysicsBody::createEdgeBox(visible, {}, kEdgeBorder);
    engine::Node* holder = engine::Node::create();
    holder->setPosition(visible.width / 2, visible.height / 2);
    world->addBody(holder, edges);
    layer_->addChild(holder, 0);
}

void PhysicsActivityFrame::refuseContacts() {
    auto* contacts = engine::EventListenerPhysicsContact::create();
    // Begin and pre-solve both answer false, so a contact is refused at either stage. The listener
    // is tied to layer_, so attach must have run.
    contacts->onContactBegin = [](engine::PhysicsContact&) { return false; };
    contacts->onContactPreSolve = [](engine::PhysicsContact&) { return false; };
    contacts->onContactPostSolve = [](engine::PhysicsContact&) {};
    engine::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(contacts, layer_);
}

engine::ParticleSystem* PhysicsActivityFrame::addStoppedParticles(const char* file, engine::Vec2 at, int z) {
    engine::ParticleSystem* particles = engine::ParticleSystem::create(file);
    if (!particles)
        return nullptr;
    particles->setPosition(at);
    layer_->addChild(particles, z);
    // Stopped at once so that nothing shows during the build; restartParticles and
    // restartParticlesAt set it going later through resetSystem.
    particles->stopSystem();
    return particles;
}

void PhysicsActivityFrame::LoadButton(engine::Node* root) {
    if (!row_ || !layer_)
        return;
    const PhysicsActivityRow& row = *row_;
    if (row.has(kHiddenCapture)) {
        capture_ = makeSprite(kCapturePicture);
        placeButton(capture_.get(), row.captureAt, kButtonZ);
        // Placed but hidden, it fails the visibility test in touchDown until something shows it.
        hideNode(capture_.get());
    }
    // The row's picture name picks the member to fill: "capture.png" goes to capture_, any other
    // name to next_, so that the touch tests treat the button by its role. The std::string is
    // needed because comparing two char pointers would compare addresses. leaveByButton passes
    // over a next_ that stays null.
    engine::RefPtr<engine::Sprite>& first =
        std::string(row.firstButton) == kCapturePicture ? capture_ : next_;
    first = makeSprite(row.firstButton);
    placeButton(first.get(), row.firstButtonAt, kButtonZ);
    home_ = makeSprite(kHomePicture);
    placeButton(home_.get(), row.homeAt, kButtonZ);
    layer_->addSoundButton(row.soundAt.x, row.soundAt.y, layer_);

    if (row.has(kHandHint) && root) {
        handPointer_ = root->getChildByName(kHandNode);
        handTimeline_ = engine::ActionTimeline::create(kHandFile);
        if (handPointer_ && handTimeline_) {
            handPointer_->runAction(handTimeline_);
            // Set to its first frame, then hidden and started. As the loop already runs, making
            // the node visible is enough to give the hint.
            handTimeline_->gotoFrameAndPause(0);
            handPointer_->setVisible(false);
            handTimeline_->play(kHandAnimation, true);
        }
    }
    if (row.has(kIndicatorStar) && root)
        indicatorStar_ = root->getChildByName(kIndicatorStarNode);

    celebrationBurst_ = addStoppedParticles(kCelebrationParticles, kActivityCentre, kCelebrationZ);
    // The centre is only a starting place; touchDown moves this burst to each touch it lets
    // through.
    touchBurst_ = addStoppedParticles(row.touchParticles, kActivityCentre, kOtherParticlesZ);
    thirdEffect_ = addStoppedParticles(row.thirdParticles, row.thirdParticlesAt, kOtherParticlesZ);

    photoFrame_ = makeSprite(kFramePicture);
    if (photoFrame_) {
        photoFrame_->setPosition(0, 0);
        photoFrame_->setAnchorPoint({0, 0});
        photoFrame_->setVisible(false);
        layer_->addChild(photoFrame_, kPhotoFrameZ);
    }
    layer_->loadInterAd(layer_, nullptr);
}

void PhysicsActivityFrame::enterStage() {
    if (!row_ || !layer_)
        return;
    if (row_->has(kBlackStrip))
        addBlackStrip(kPhysicsStripY);
    exitDialog_ = addExitDialog(kPhysicsExitDialogZ);
}

void PhysicsActivityFrame::startPlay(std::function<void()> firstStep) {
    if (!row_ || !layer_)
        return;
    layer_->playEffect(row_->startSound, false);
    // The chain object ends with this statement, but the sequence runs on the layer. Leaving by
    // home or next during the 3 seconds stops the layer's actions, and the first step with them.
    StepChain(layer_).wait(kIntroWait).then(std::move(firstStep)).run();
}

PhysicsActivityFrame::TouchStart PhysicsActivityFrame::touchDown(const engine::Touch* touch) {
    // Starts out as refused, so a closed gate can return it unchanged. After the gate, point is
    // set whatever the outcome, left included.
    TouchStart start;
    if (!touchAllowed())
        return start;
    start.point = touchPoint(touch);
    if (leaveByButton(start.point)) {
        start.outcome = TouchStart::Outcome::left;
        return start;
    }
    if (row_ && row_->has(kCaptureInPrefix) && capture_ && capture_->isVisible() &&
        nodeContains(capture_.get(), start.point)) {
        // The gate is shut and the listeners are removed before the handler runs, so a second tap
        // cannot start another capture.
        layer_->disableSceneTouch();
        layer_->playEffect(kCameraSound, false);
        engine::EventDispatcher::instance().removeAllEventListeners();
        if (captureHandler_)
            captureHandler_();
        start.outcome = TouchStart::Outcome::left;
        return start;
    }
    restartParticlesAt(touchBurst_, start.point);
    start.outcome = TouchStart::Outcome::goOn;
    return start;
}

void PhysicsActivityFrame::forwardButtonTapped(const std::function<void()>& hideExtras) {
    if (!layer_)
        return;
    layer_->playEffect(kCameraSound, false);
    // Hiding and showing come before captureScreen is asked for, so the picture gets the photo
    // frame and not the home and capture buttons.
    hideNode(home_.get());
    hideNode(capture_.get());
    showNode(photoFrame_);
    layer_->hideSoundBtn();
    layer_->setScaleY(1.0f);
    if (hideExtras)
        hideExtras();
    // The answer may come after the layer is gone. The frame is a member of that layer, so `this`
    // would then be dangling too; the weak reference has to be tested before onScreenShot is
    // called.
    engine::WeakRef<engine::Node> alive(layer_);
    engine::captureScreen(
        [this, alive](bool succeeded, const std::string& file) {
            if (alive.get())
                onScreenShot(succeeded, file);
        },
        kPhotoFile);
}

void PhysicsActivityFrame::onScreenShot(bool succeeded, const std::string&) {
    if (!succeeded)
        return;
    // This way out does not pass through leave, so "cLevel" is not written here.
    if (engine::Scene* snapshot = GamePlaySceneSnapShot::createScene())
        engine::Director::instance().replaceScene(snapshot, kPhotoFade);
}
