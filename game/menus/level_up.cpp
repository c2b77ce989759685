/*
 * Builds a popup from a scene file, plays its intro and turns a touch on one of three buttons into
 * a stored "cLevel" and a new scene. init prepares everything in a silent state, with the hearts
 * stopped and touches refused; showLevel must then be called, since its sequence is what sets
 * ready_. Replay and next go through runSceneNumber, while home advances the stored level itself
 * and opens the chooser.
 */
#include "menus/level_up.h"

#include "activities/activity_scaffold.h"
#include "engine/storage.h"
#include "menus/game_play_scene_selection.h"
#include "menus/menu_frame.h"

namespace {
constexpr const char* kMenuFile = "levelUpMenu.csb";
constexpr const char* kIntro = "inComingSE";
constexpr const char* kCongratulation = "sounds/congradulation.mp3";
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr int kLastWithPopup = 9;
constexpr int kRootZ = 15;
constexpr float kRootGlobalZ = 10;

engine::Settings& store() {
    return engine::Settings::instance();
}

// Looks up a heart effect and stops it, so that it stays quiet until showLevel resets it. A
// missing child or one of another type gives null, which the callers accept.
engine::ParticleSystem* heartsOf(engine::Node* root, const char* name) {
    auto* hearts = dynamic_cast<engine::ParticleSystem*>(root->getChildByName(name));
    if (hearts)
        hearts->stopSystem();
    return hearts;
}

}  // namespace

LevelUp* LevelUp::createLevelUp(engine::Menu* menu, engine::Node* layer, int number) {
    return createLayer<LevelUp>(menu, layer, number);
}

LevelUp::~LevelUp() {
    parentLayer_ = nullptr;
}

bool LevelUp::init(engine::Menu* menu, engine::Node* layer, int number) {
    if (!Animations::init())
        return false;
    parentLayer_ = layer;
    activityNumber_ = number;

    touchListener_ = engine::EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    engine::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(touchListener_, this);

    ready_ = false;
    root_ = engine::SceneReader::createNode(kMenuFile);
    if (!root_)
        root_ = engine::Node::create();  // an empty popup: the activity's buttons are gone, nothing to press

    // Nothing in this class enables the menu again, so the caller must not count on it after the
    // popup is made.
    if (menu) {
        menu->setEnabled(false);
        menu->setVisible(false);
    }

    root_->setPosition(480, 320);
    root_->setAnchorPoint({0.5f, 0.5f});
    root_->setScale(1.0f);
    addChild(root_, kRootZ);
    root_->setGlobalZOrder(kRootGlobalZ);

    timeline_ = engine::ActionTimeline::create(kMenuFile);
    if (timeline_)
        root_->runAction(timeline_);

    homeButton_ = root_->getChildByName("home");
    nextButton_ = root_->getChildByName("next_btn");
    replayButton_ = root_->getChildByName("replay");
    firstHearts_ = heartsOf(root_, "heart0");
    secondHearts_ = heartsOf(root_, "heart1");
    return true;
}

void LevelUp::onEnterTransitionDidFinish() {
    Animations::onEnterTransitionDidFinish();
}

void LevelUp::showLevel() {
    // The steps run as one sequence on this layer, with null checks inside the callbacks, so a
    // missing timeline or heart effect does not keep the buttons from becoming ready.
    runAction(engine::Sequence::create(
        {engine::CallFunc::create([this] {
             if (timeline_)
                 timeline_->play(kIntro, false);
         }),
         engine::DelayTime::create(kFirstHeartsDelay), engine::CallFunc::create([this] {
             if (firstHearts_)
                 firstHearts_->resetSystem();
         }),
         engine::DelayTime::create(kSecondHeartsDelay), engine::CallFunc::create([this] {
             playEffect(kCongratulation, false);
             if (secondHearts_)
                 secondHearts_->resetSystem();
             ready_ = true;
         })}));
}

bool LevelUp::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!ready_)
        return false;
    // Heard for a touch anywhere once the popup is ready, not just on a button.
    playEffect(kSelection, false);
    // The buttons are children of the root; its space is the design area, also when the activity's layer
    // is shrunk for the banner.
    engine::Vec2 p = root_->convertToNodeSpace(touch->getLocation());
    if (insideBox(homeButton_, p)) {
        engine::EventDispatcher::instance().removeAllEventListeners();
        // Home works from the stored level, not from activityNumber_: a stored 4 becomes 5, and 9
        // wraps to 0.
        int level = store().getIntegerForKey("cLevel", 0);
        store().setIntegerForKey("cLevel", level == kLastWithPopup ? 0 : level + 1);
        runScene(GamePlaySceneSelection::createScene());
    } else if (insideBox(replayButton_, p)) {
        engine::EventDispatcher::instance().removeAllEventListeners();
        runSceneNumber(activityNumber_);
    } else if (insideBox(nextButton_, p)) {
        engine::EventDispatcher::instance().removeAllEventListeners();
        // From activity 4 this asks for 5; from activity 9 it asks for 10, which runSceneNumber
        // treats separately.
        runSceneNumber(activityNumber_ + 1);
    }
    return false;
}

void LevelUp::runSceneNumber(int n) {
    // Tested before the range check below, which would otherwise reject the last activity because
    // it lies above kLastWithPopup.
    if (n == kLastActivity) {
        store().setIntegerForKey("cLevel", 0);
    } else {
        store().setIntegerForKey("cLevel", n);
        if (n < 1 || n > kLastWithPopup) {
            engine::log("level up: no activity %d", n);
            return;
        }
    }
    // A null scene leaves the popup where it is. The level has already been stored by then.
    if (engine::Scene* activity = createActivityScene(n))
        runScene(activity);
}
