/*
 * Runs the screen on which a house is tapped to start its activity. init loads the scene file,
 * timelines, sprites and particles and looks up the houses; onEnter puts them on the layer; the
 * timed intro starts once the transition has finished. House taps count only after the intro sets
 * selectable_, while the home button works whenever scene touches are enabled. The setting
 * "cLevel" holds the chosen house as a zero-based index, which decides where the next hint
 * appears. Both ways out remove the listeners and stop actions and sounds before the scene
 * changes.
 */
#include "menus/game_play_scene_selection.h"

#include <string>
#include <vector>

#include "activities/activity_scaffold.h"
#include "engine/storage.h"
#include "menus/main_menu.h"
#include "menus/menu_frame.h"
#include "promotion/exit_menu.h"

namespace {
constexpr const char* kSceneFile = "selection.csb";
constexpr const char* kSnapshotFile = "snapShot.csb";
constexpr const char* kPop = "pick.mp3";
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr int kPops = 5;
constexpr float kPopGap = 0.33f;

// The frame animations of the two children in the picture: 13 frames each, repeated without end.
constexpr int kChildFrames = 13;
constexpr float kReadingFrame = 0.3f;
constexpr float kPlayingFrame = 0.1f;
// The largest 32-bit unsigned value, passed as the repeat count.
constexpr unsigned kEndless = 4294967295u;

// The hand bobs up and down beside the suggested house.
constexpr float kHandLift = 7.0f;
constexpr float kHandPace = 0.3f;

constexpr int kButtonZ = 1;
constexpr int kSnapshotZ = 3;
constexpr int kParticleZ = 6;
constexpr int kDialogZ = 30;
constexpr float kDialogGlobalZ = 10;
const engine::Vec2 kCentre{480, 320};
const engine::Vec2 kHomeAt{60, 540};
const engine::Vec2 kCaptureAt{60, 460};
const engine::Vec2 kNextAt{900, 540};
// The same spot as kCaptureAt. The capture button stays hidden at scale 0 here, so the sound
// button can take its place.
const engine::Vec2 kSoundAt{60, 460};

engine::Settings& store() {
    return engine::Settings::instance();
}

// Can give null when the file yields no particle system, so users of the result check it first.
engine::ParticleSystem* makeParticles(const char* file) {
    return engine::ParticleSystem::create(file);
}

void addStopped(engine::Node* layer, engine::ParticleSystem* particles) {
    if (!particles)
        return;
    particles->setPosition(kCentre);
    layer->addChild(particles, kParticleZ);
    // Keeps the system silent on the layer until a touch restarts it with resetSystem.
    particles->stopSystem();
}

// A button that takes no part in play here: placed, hidden, at scale 0.
void addHidden(engine::Node* layer, engine::Sprite* sprite, engine::Vec2 at) {
    if (!sprite)
        return;
    sprite->setPosition(at);
    sprite->setVisible(false);
    sprite->setScale(0);
    layer->addChild(sprite, kButtonZ);
}
}  // namespace

engine::Scene* GamePlaySceneSelection::createScene() {
    return createSceneWith<GamePlaySceneSelection>();
}

bool GamePlaySceneSelection::init() {
    if (!loadAd::init())
        return false;
    // Must come before the loading below, or the textures just loaded for this scene would be
    // dropped from the cache too.
    engine::TextureCache::instance().removeAllTextures();
    touchListener_ = registerSceneInput(this);
    addBlackStrip(this);

    // Closes the houses to taps until the intro sequence in onEnterTransitionDidFinish has run
    // out.
    selectable_ = false;
    chosenIndex_ = 0;

    moveParticles_ = makeParticles("particles/moveParticle.plist");
    endSceneParticles_ = makeParticles("particles/endScene.plist");
    endMiniParticles_ = makeParticles("particles/sceneEndMini.plist");
    clickParticles_ = makeParticles("particles/click.plist");
    heartFallParticles_ = makeParticles("particles/heartFall.plist");
    changeParticles_ = makeParticles("particles/change.plist");

    root_ = engine::SceneReader::createNode(kSceneFile);
    if (!root_)
        root_ = engine::Node::create();  // no houses to tap, but home still leads back
    // Two separate timelines from the same file, both run on root_ in onEnter, so each can hold
    // its own playing state. The intro and the idle loop use the first.
    rootTimeline_ = engine::ActionTimeline::create(kSceneFile);
    secondRootTimeline_ = engine::ActionTimeline::create(kSceneFile);
    homeButton_ = engine::Sprite::create("home.png");
    nextButton_ = engine::Sprite::create("next_btn.png");
    captureButton_ = engine::Sprite::create("capture.png");

    snapshotNode_ = engine::SceneReader::createNode(kSnapshotFile);
    if (snapshotNode_) {
        snapshotFrame_ = snapshotNode_->getChildByName("frame");
        // The picture is a child of the frame, so it stays null when the frame is not found.
        if (snapshotFrame_)
            snapshotPicture_ = snapshotFrame_->getChildByName("pic");
        snapshotTimeline_ = engine::ActionTimeline::create(kSnapshotFile);
        addChild(snapshotNode_, kSnapshotZ);
        if (snapshotTimeline_)
            snapshotNode_->runAction(snapshotTimeline_);
    }

    // Index 0 is the node "home1", index 1 is "home2", and so on. A name missing from the scene
    // leaves null, which the touch loop skips.
    for (int i = 0; i < kHouses; ++i)
        houses_[static_cast<size_t>(i)] = root_->getChildByName("home" + std::to_string(i + 1));
    return true;
}

void GamePlaySceneSelection::onEnter() {
    if (homeButton_) {
        homeButton_->setPosition(kHomeAt);
        addChild(homeButton_.get(), kButtonZ);
    }
    addHidden(this, captureButton_.get(), kCaptureAt);
    addHidden(this, nextButton_.get(), kNextAt);
    addStopped(this, moveParticles_.get());
    addStopped(this, endSceneParticles_.get());
    addStopped(this, endMiniParticles_.get());
    addStopped(this, clickParticles_.get());

    // Needs no null check, because init puts an empty node in place of a scene that failed to
    // load.
    addChild(root_.get(), 0);
    if (rootTimeline_)
        root_->runAction(rootTimeline_.get());
    if (secondRootTimeline_)
        root_->runAction(secondRootTimeline_.get());

    exitDialog_ = exitMenu::createExitMenu(nullptr, this);
    if (exitDialog_) {
        exitDialog_->setGlobalZOrder(kDialogGlobalZ);
        addChild(exitDialog_, kDialogZ);
    }
    loadAd::onEnter();
}

void GamePlaySceneSelection::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    // The reading child sits inside the house node "home7", while the playing one hangs directly
    // under the root, hence the different lookups. Either may be absent without harm.
    if (engine::Node* reading = root_->getChildByName("home7")) {
        if (engine::Node* boy = reading->getChildByName("boyReading"))
            playAnimation(boy, kChildFrames, "babyAni/", kReadingFrame, kEndless, false);
    }
    if (engine::Node* playing = root_->getChildByName("boyPlaying"))
        playAnimation(playing, kChildFrames, "girlAni/", kPlayingFrame, kEndless, false);

    // Builds wait, pop, gap, pop and so on, with no gap before the first. The five pops start at
    // about 0, 0.33, 0.66, 0.99 and 1.32 seconds after kIntroWait.
    std::vector<engine::FiniteTimeAction*> pops{engine::DelayTime::create(kIntroWait)};
    for (int i = 0; i < kPops; ++i) {
        if (i > 0)
            pops.push_back(engine::DelayTime::create(kPopGap));
        pops.push_back(engine::CallFunc::create([this] { playEffect(kPop, false); }));
    }
    runAction(engine::Sequence::create(pops));

    // Runs beside the pops with the same opening wait, so the first pop falls together with
    // "comingHome". Houses become tappable after kIntroWait plus kArrivalTime. Leaving the scene
    // calls stopAllActions, which cancels whatever remains of both sequences.
    runAction(
        engine::Sequence::create({engine::DelayTime::create(kIntroWait), engine::CallFunc::create([this] {
                                      if (rootTimeline_)
                                          rootTimeline_->play("comingHome", false);
                                  }),
                                  engine::DelayTime::create(kArrivalTime), engine::CallFunc::create([this] {
                                      selectable_ = true;
                                      showHint();
                                  })}));
}

void GamePlaySceneSelection::showHint() {
    int level = store().getIntegerForKey("cLevel", 0);
    // The setting counts from 0 and the node names from 1: a stored 2 lights "ParticleCircle3" and
    // shows "hand3". A value out of range is only logged; the sound button and the idle loop below
    // still start.
    int house = level + 1;
    if (house < 1 || house > kHouses)
        engine::log("selection: no house for cLevel %d, no hint shown", level);
    if (engine::Node* circle = root_->getChildByName("ParticleCircle" + std::to_string(house)))
        circle->setVisible(true);
    if (engine::Node* hand = root_->getChildByName("hand" + std::to_string(house))) {
        hand->setVisible(true);
        shakeNode(hand, 0, kHandLift, kHandPace);
    }
    addSoundButton(kSoundAt.x, kSoundAt.y, this);
    // Uses the same timeline as "comingHome", this time looping, so it must wait until the arrival
    // is over.
    if (rootTimeline_)
        rootTimeline_->play("movingItems", true);
}

engine::Vec2 GamePlaySceneSelection::touchPoint(engine::Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

bool GamePlaySceneSelection::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!isSceneTouchEnable())
        return false;
    engine::Vec2 p = touchPoint(touch);
    // Both effects jump to the finger and restart on every accepted touch, whether or not it hits
    // something. The move effect then follows the finger until the touch ends.
    for (engine::ParticleSystem* burst : {clickParticles_.get(), moveParticles_.get()}) {
        if (!burst)
            continue;
        burst->setPosition(p);
        burst->resetSystem();
    }

    if (insideBox(homeButton_.get(), p)) {
        // Listeners go first so that no further touch can start a second scene change. Old sounds
        // are stopped before the selection sound, which would otherwise be cut off as well.
        engine::EventDispatcher::instance().removeAllEventListeners();
        stopAllActions();
        stopAllEffect();
        playEffect(kSelection, false);
        runScene(MainMenu::createScene());
        return false;
    }

    for (int i = 0; i < kHouses; ++i) {
        engine::Node* house = houses_[static_cast<size_t>(i)];
        if (!house || !house->getParent())
            continue;
        // The point is in this layer's space, but a house's box is tested in its parent's space,
        // so it goes through world space. This keeps taps right when root_ or another parent is
        // moved or scaled.
        engine::Vec2 q = house->getParent()->convertToNodeSpace(convertToWorldSpace(p));
        if (insideBox(house, q) && selectable_)
            startActivity(i);
    }
    return true;
}

// Takes the zero-based house index. Tapping "home3" arrives as 2, is stored as 2 and asks
// createActivityScene for number 3.
void GamePlaySceneSelection::startActivity(int index) {
    chosenIndex_ = index;
    engine::log("selected  = %d", index);
    engine::EventDispatcher::instance().removeAllEventListeners();
    stopAllActions();
    stopAllEffect();
    playEffect(kSelection, false);
    // Written before the activity is created, so the new choice is already stored while that scene
    // is being built.
    store().setIntegerForKey("cLevel", index);
    if (engine::Scene* activity = createActivityScene(index + 1))
        runScene(activity);
}

void GamePlaySceneSelection::onTouchMoved(engine::Touch* touch, engine::Event*) {
    if (moveParticles_)
        moveParticles_->setPosition(touchPoint(touch));
}

void GamePlaySceneSelection::onTouchEnded(engine::Touch*, engine::Event*) {
    if (moveParticles_)
        moveParticles_->stopSystem();
}

// A touch taken away by the system ends like a lifted finger; otherwise the move effect would keep
// emitting.
void GamePlaySceneSelection::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    onTouchEnded(touch, event);
}

void GamePlaySceneSelection::onAcceleration(engine::Acceleration*, engine::Event*) {}
