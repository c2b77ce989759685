/*
 * Runs the title screen from its first reset to the switch to the chooser. init reads the page and
 * makes the timelines, onEnter attaches them and sets the promotion flags, and the end of the
 * transition starts a timed sequence that brings in the buttons, then opens the title to taps and
 * starts the idle loops. Touches are tested against the boxes of the page's children. leaving_ and
 * titleTappable_ gate them, and leaveForChooser undoes the screen's state before the next scene is
 * made.
 */
#include "menus/main_menu.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "bridge/ndk_helper.h"
#include "engine/platform.h"
#include "engine/storage.h"
#include "menus/game_play_scene_selection.h"
#include "menus/menu_frame.h"
#include "promotion/main_ad.h"

namespace {
constexpr const char* kPageFile = "mainPage.csb";
constexpr const char* kPlayFile = "playBtn.csb";
constexpr const char* kMoreGamesFile = "moreFun.csb";
constexpr const char* kTitleFile = "title.csb";
constexpr const char* kBabyFile = "babySkeleton.csb";
constexpr const char* kMotherFile = "mommySkeleton.csb";
constexpr const char* kGirlFile = "girl2Skeleton.csb";
constexpr const char* kMusic = "bg.mp3";
constexpr const char* kGreeting = "sounds/welcome.mp3";
// The title's own greeting is the file without its folder.
constexpr const char* kTitleGreeting = "welcome.mp3";
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kMakerStorePage = "market://search?q=pub:Velkoro";

constexpr float kGreetingDelay = 1.0f;
constexpr float kButtonsDelay = 0.4f;
constexpr float kTitleLoopDelay = 1.66f;
constexpr float kTitleRest = 1.0f;

constexpr int kPopupZ = 30;

// One step of a character's idle loop: an animation played once, then a wait that lets it finish.
struct IdleStep {
    const char* animation;
    float wait;
};

engine::Settings& store() {
    return engine::Settings::instance();
}

// Returns the timeline even when the node is null and nothing was attached, so users must check
// the node as well, as runIdleLoop does.
engine::ActionTimeline* timelineOn(engine::Node* node, const char* file) {
    engine::ActionTimeline* timeline = engine::ActionTimeline::create(file);
    if (node && timeline)
        node->runAction(timeline);
    return timeline;
}

// Repeats the steps for ever on the character: play, wait, play, wait...
void runIdleLoop(engine::Node* character, engine::ActionTimeline* timeline,
                 std::initializer_list<IdleStep> steps) {
    // Both are needed: the character carries the repeating action and the timeline plays the
    // animations. Without either, the character just stays still.
    if (!character || !timeline)
        return;
    std::vector<engine::FiniteTimeAction*> parts;
    // The repeating action lives on the character and may outlast the timeline, so it holds a weak
    // reference and skips the step once the timeline is gone.
    engine::WeakRef<engine::ActionTimeline> weak(timeline);
    for (const IdleStep& step : steps) {
        // The name is copied into the callback because the callback runs long after the list of
        // steps has gone.
        std::string animation = step.animation;
        parts.push_back(engine::CallFunc::create([weak, animation] {
            if (engine::ActionTimeline* t = weak.get())
                t->play(animation, false);
        }));
        parts.push_back(engine::DelayTime::create(step.wait));
    }
    character->runAction(engine::RepeatForever::create(engine::Sequence::create(parts)));
}
}  // namespace

engine::Scene* MainMenu::createScene() {
    return createSceneWith<MainMenu>();
}

bool MainMenu::init() {
    if (!loadAd::init())
        return false;
    // Done before the page is read, so the textures of the new screen are not among those dropped.
    engine::TextureCache::instance().removeAllTextures();
    // The chooser starts from the first activity after the title screen.
    store().setBoolForKey("bannerAllowed", true);
    store().setIntegerForKey("cLevel", 0);

    touchListener_ = registerSceneInput(this);

    leaving_ = false;
    titleTappable_ = false;

    root_ = engine::SceneReader::createNode(kPageFile);
    if (!root_)
        root_ = engine::Node::create();  // nothing to show, but the menu still works
    rootTimeline_ = engine::ActionTimeline::create(kPageFile);
    playButton_ = root_->getChildByName("playBtn");
    moreGamesButton_ = root_->getChildByName("moreGames");
    title_ = root_->getChildByName("title");
    playTimeline_ = engine::ActionTimeline::create(kPlayFile);
    moreGamesTimeline_ = engine::ActionTimeline::create(kMoreGamesFile);
    titleTimeline_ = engine::ActionTimeline::create(kTitleFile);

    baby_ = root_->getChildByName("baby");
    mother_ = root_->getChildByName("mommyGirl1");
    girl_ = root_->getChildByName("girl2");
    // The characters' timelines are attached at once, unlike the four above, which wait in this
    // layer's references until onEnter.
    babyTimeline_ = timelineOn(baby_, kBabyFile);
    motherTimeline_ = timelineOn(mother_, kMotherFile);
    girlTimeline_ = timelineOn(girl_, kGirlFile);
    return true;
}

void MainMenu::onEnter() {
    playbackGroundMusic(kMusic);

    // The page was read in init but joins the tree here, below the strip and the popup.
    addChild(root_.get(), 0);
    if (rootTimeline_)
        root_->runAction(rootTimeline_.get());
    if (playButton_ && playTimeline_)
        playButton_->runAction(playTimeline_.get());
    if (moreGamesButton_ && moreGamesTimeline_)
        moreGamesButton_->runAction(moreGamesTimeline_.get());
    if (title_ && titleTimeline_)
        title_->runAction(titleTimeline_.get());

    blackStrip_ = addBlackStrip(this);

    store().setBoolForKey("bannerAllowed", true);
    promotionPopup_ = mainAd::createmainAd(nullptr, this);
    store().setBoolForKey("isAdShowing", false);
    store().setBoolForKey("isOnMain", true);

    // Entering hides the banner and restores the full height; leaveForChooser does the reverse
    // with loadBannerAd and "showAd".
    SendMessageWithParams("hideAd", nullptr);
    setScaleY(1.0f);

    if (promotionPopup_)
        addChild(promotionPopup_, kPopupZ);
    // The base class enters last, when the page, the strip and the popup are already children and
    // the flags are set.
    loadAd::onEnter();
}

void MainMenu::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    // Counted from the end of the transition: the greeting at 1 s, the buttons and title at 1.4 s,
    // the title's loop and the idle loops at 3.06 s. More games and play repeat their entrance
    // animation, while the title plays it once and then changes to "anim".
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kGreetingDelay),
         engine::CallFunc::create([this] { playEffect(kGreeting, false); }),
         engine::DelayTime::create(kButtonsDelay), engine::CallFunc::create([this] {
             if (moreGamesTimeline_)
                 moreGamesTimeline_->play("inComing", true);
             if (titleTimeline_)
                 titleTimeline_->play("inComing", false);
             if (playTimeline_)
                 playTimeline_->play("inComing", true);
         }),
         engine::DelayTime::create(kTitleLoopDelay), engine::CallFunc::create([this] {
             if (titleTimeline_)
                 titleTimeline_->play("anim", true);
             // Held back until now so that a tap cannot cut into the title's entrance.
             titleTappable_ = true;
             startIdleLoops();
         })}));
}

// Each wait is the time given to the animation before it. The girl's round takes 3.33 + 3.33 =
// 6.66 s, the mother's 10.49 s and the baby's 14.58 s, so the three drift apart instead of moving
// in step.
void MainMenu::startIdleLoops() {
    runIdleLoop(
        baby_, babyTimeline_,
        {{"breath", 3.33f}, {"drink", 2.26f}, {"play", 3.33f}, {"see", 2.16f}, {"feederShake", 3.5f}});
    runIdleLoop(mother_, motherTimeline_, {{"breath", 6.66f}, {"mainAnim", 3.83f}});
    runIdleLoop(girl_, girlTimeline_, {{"breath", 3.33f}, {"eating", 3.33f}});
}

engine::Vec2 MainMenu::touchPoint(engine::Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

bool MainMenu::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // leaving_ keeps a second touch from starting the switch again.
    if (!isSceneTouchEnable() || leaving_)
        return false;
    engine::Vec2 p = touchPoint(touch);

    if (insideBox(moreGamesButton_, p)) {
        stopAllEffect();
        playEffect(kSelection, false);
        engine::openURL(kMakerStorePage);
    }
    if (insideBox(playButton_, p)) {
        leaveForChooser();
        return false;
    }
    if (insideBox(title_, p) && titleTappable_) {
        // Closed at once and reopened by the sequence after kTitleRest, so quick taps do not stack
        // greetings and animations.
        titleTappable_ = false;
        playEffect(kTitleGreeting, false);
        title_->runAction(
            engine::Sequence::create({engine::CallFunc::create([this] {
                                          if (titleTimeline_)
                                              titleTimeline_->play("onTouch", false);
                                      }),
                                      engine::DelayTime::create(kTitleRest),
                                      engine::CallFunc::create([this] { titleTappable_ = true; })}));
    }
    return true;
}

void MainMenu::leaveForChooser() {
    stopAllEffect();
    playEffect(kSelection, false);
    // Set before the slower steps below, so that onTouchBegan refuses further touches from here
    // on.
    leaving_ = true;
    store().setBoolForKey("firstLoad", false);
    // Must precede createScene at the end: the chooser's own listeners would be lost if the clear
    // came after them.
    engine::EventDispatcher::instance().removeAllEventListeners();
    // Stops the sequence of this layer, so that leaving within the first second does not let the
    // spoken greeting start later. The characters' loops run on their own nodes and are not
    // touched by this.
    stopAllActions();
    stopAllEffect();
    loadBannerAd(this);
    store().setBoolForKey("isOnMain", false);
    SendMessageWithParams("showAd", nullptr);
    // The stop above also cut the first click, so it is played again to be heard across the change
    // of scene.
    playEffect(kSelection, false);
    runScene(GamePlaySceneSelection::createScene());
}

void MainMenu::onTouchMoved(engine::Touch* touch, engine::Event*) {
    (void)touchPoint(touch);
}

// Empty, but required: registerSceneInput binds the layer's handlers by name, so the class must
// provide them all.
void MainMenu::onTouchEnded(engine::Touch*, engine::Event*) {}

void MainMenu::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    onTouchEnded(touch, event);
}

void MainMenu::onAcceleration(engine::Acceleration*, engine::Event*) {}
