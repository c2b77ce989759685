// The activities by number, the physics activities' table, and the frame both kinds share: the buttons,
// leaving, the touch-down prefix, the popup hand-off and the photo.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "activities/activity_frame.h"
#include "activities/activity_mechanics.h"
#include "activity_fixture.h"
#include "engine/render.h"
#include "engine/storage.h"
#include "menus/level_up.h"
#include "promotion/exit_menu.h"

namespace {

using activitytest::ActivityTest;
using engine::Vec2;

// A physics activity with nothing but the shared frame: its root holds the hand hint, its own touch
// tests only count.
class FrameProbe : public loadAd {
  public:
    // Static because createPhysicsSceneWith takes no activity number: startProbe sets it first and
    // init hands it to the frame.
    static inline int number = 4;

    // The frame learns its number before anything is built, since the number selects the row with
    // positions, particles and sounds. LoadButton comes last because it is given root, which must
    // already hold the HandPointer child. The using declaration below keeps the init without
    // arguments visible, which this overload would otherwise hide.
    bool init(engine::PhysicsWorld* world) {
        if (!loadAd::init())
            return false;
        frame.attach(this, number);
        touches = frame.buildPrologue(this, world);
        root = engine::Node::create();
        engine::Node* hand = engine::Node::create();
        hand->setName("HandPointer");
        root->addChild(hand);
        addChild(root, 0);
        // Only counts, so a test can tell whether the frame itself answered a tap on the capture
        // button.
        frame.setCaptureHandler([this] { ++captures; });
        frame.LoadButton(root);
        return true;
    }
    using loadAd::init;
    void onEnter() override {
        frame.enterStage();
        loadAd::onEnter();
    }
    // The frame sees the touch first. Any outcome but goOn ends here, with claimed() deciding
    // whether the listener keeps the touch; only goOn reaches the probe's own count.
    bool onTouchBegan(engine::Touch* touch, engine::Event*) {
        PhysicsActivityFrame::TouchStart start = frame.touchDown(touch);
        if (start.outcome != PhysicsActivityFrame::TouchStart::Outcome::goOn)
            return start.claimed();
        ++ownTests;
        return true;
    }
    void onTouchMoved(engine::Touch*, engine::Event*) {}
    void onTouchEnded(engine::Touch*, engine::Event*) {}

    PhysicsActivityFrame frame;
    engine::RefPtr<engine::EventListenerTouchOneByOne> touches;  // kept to see it unregistered
    engine::Node* root = nullptr;
    // Touches the frame passed on. Zero after a tap means that the frame used or ignored it; a tap
    // on a hidden button raises it.
    int ownTests = 0;
    int captures = 0;
};

class FrameTest : public ActivityTest {
  protected:
    // Runs a physics probe of activity `n` as the first scene, past the 3 s in which the exit dialog
    // keeps the touch gate closed.
    FrameProbe* startProbe(int n) {
        // Must be set before the scene is created, because init reads it during creation.
        FrameProbe::number = n;
        engine::Scene* scene = createPhysicsSceneWith<FrameProbe>();
        if (!scene)
            return nullptr;
        engine::Director::instance().runWithScene(scene);
        // The tests run at 30 frames a second, so 3 s is 90 frames; the extra one goes past the
        // limit.
        runFrames(91);
        return static_cast<FrameProbe*>(scene->getChildren().front());
    }
    // Scene events from index from on. Tests take trace.size() just before they act, which leaves
    // out the event of starting the probe.
    std::vector<engine::TraceEvent> scenesSince(size_t from) const {
        std::vector<engine::TraceEvent> out;
        for (size_t i = from; i < trace.size(); ++i)
            if (trace[i].name == "scene")
                out.push_back(trace[i]);
        return out;
    }
    static Vec2 centreOf(const engine::Node* node) { return node->getBoundingBox().center(); }
};

// Cross-checks the sources that describe an activity: the created scene, the class name by number,
// the physics table and the level that home stores. Numbers 3 to 10 are physics activities, which
// gives the 8 rows checked at the end.
TEST_F(FrameTest, ActivitiesByNumberAreTheirClassesAndKinds) {
    for (int n = kFirstActivity; n <= kLastActivity; ++n) {
        SCOPED_TRACE(n);
        engine::Scene* scene = createActivityScene(n);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(engine::Director::sceneClassName(scene), activityClassName(n));
        EXPECT_EQ(scene->getPhysicsWorld() != nullptr, n >= 3) << "activities 1 and 2 are plain scenes";
        EXPECT_EQ(findPhysicsActivity(n) != nullptr, n >= 3);
        // Activities 1 and 2 have no row, so the name comparison runs only where one is found.
        if (const PhysicsActivityRow* row = findPhysicsActivity(n)) {
            EXPECT_STREQ(row->className, activityClassName(n));
        }
        // Activity 10 stores level 0; every other activity stores its own number.
        EXPECT_EQ(homeLevelOf(n), n == 10 ? 0 : n);
    }
    EXPECT_STREQ(activityClassName(1), "GamePlaySceneFirst");
    EXPECT_STREQ(activityClassName(5), "GamePlaySceneitemFinding");
    // The order matters: -1 comes last, so the final log line checked below names it.
    for (int outside : {0, 11, -1}) {
        EXPECT_EQ(createActivityScene(outside), nullptr);
        EXPECT_STREQ(activityClassName(outside), "");
    }
    EXPECT_EQ(logs.back(), "there is no activity -1");
    ASSERT_EQ(physicsActivities().size(), 8u);
    EXPECT_EQ(physicsActivities().front().number, 3);
    EXPECT_EQ(physicsActivities().back().number, 10);
}

// Looks closely at one activity, including the parts that the table test below leaves out: drawing
// order, the hand's animation and what starts hidden.
TEST_F(FrameTest, LoadButtonMakesTheFrameOfTheActivitysRow) {
    FrameProbe* probe = startProbe(4);
    ASSERT_NE(probe, nullptr);
    const PhysicsActivityFrame& frame = probe->frame;
    ASSERT_TRUE(frame.nextButton() && frame.homeButton());
    EXPECT_EQ(frame.nextButton()->getPosition(), Vec2(560, 565));
    EXPECT_EQ(frame.homeButton()->getPosition(), Vec2(300, 565));
    EXPECT_EQ(frame.homeButton()->getLocalZOrder(), 1);
    EXPECT_EQ(frame.captureButton(), nullptr);
    ASSERT_NE(probe->soundItem(), nullptr);
    EXPECT_EQ(probe->soundItem()->getPosition(), Vec2(380, 565));

    ASSERT_NE(frame.handPointer(), nullptr);
    EXPECT_FALSE(frame.handPointer()->isVisible()) << "the hand waits until the activity shows it";
    ASSERT_NE(frame.handTimeline(), nullptr);
    EXPECT_EQ(frame.handTimeline()->getCurrentAnimationName(), "HandAni");
    EXPECT_TRUE(frame.handTimeline()->isLooping());

    // The celebration burst sits one level below the other two systems. All three must exist but
    // be inactive once the frame is built.
    struct Expected {
        engine::ParticleSystem* system;
        Vec2 at;
        int z;
    } systems[] = {{frame.celebrationBurst(), {480, 320}, 5},
                   {frame.touchBurst(), {480, 320}, 6},
                   {frame.thirdEffect(), {480, 320}, 6}};
    for (const Expected& e : systems) {
        ASSERT_NE(e.system, nullptr);
        EXPECT_EQ(e.system->getPosition(), e.at);
        EXPECT_EQ(e.system->getLocalZOrder(), e.z);
        EXPECT_FALSE(e.system->isActive()) << "stopped until a task fires it";
    }
    // Built in advance but hidden, at the same drawing order as the strip and the popup;
    // forwardButtonTapped shows it.
    ASSERT_NE(frame.photoFrame(), nullptr);
    EXPECT_FALSE(frame.photoFrame()->isVisible());
    EXPECT_EQ(frame.photoFrame()->getLocalZOrder(), 20);
    EXPECT_EQ(eventsNamed("ad_overlay").size(), 1u) << "the interstitial overlay comes last";
}

// Every physics activity's frame as the player meets it: the first button, home and the sound button where
// its row puts them, the celebration, touch and third particle systems (stopped in that order), and the
// sound that starts play.
TEST_F(FrameTest, EveryPhysicsActivityPutsItsFrameWhereItsRowSays) {
    // What differs between rows, plus the touch particles. The first button is next, except in
    // activity 10, where it is the capture button.
    struct Expected {
        int number;
        Vec2 firstAt, homeAt, soundAt;
        const char* touchParticles;
        const char* thirdParticles;
        Vec2 thirdAt;
        const char* startSound;
    };
    // Activities 3 to 6 share the click particles and a third effect at the centre (480, 320).
    // From 7 on the touch particles are tinyExp, with the third effect at (510, 50), or at (480,
    // 640) for activity 10.
    const Expected rows[] = {
        {3,
         {210, 550},
         {50, 550},
         {140, 550},
         "particles/click.plist",
         "particles/dressSparkle.plist",
         {480, 320},
         "sounds/thirdstart.mp3"},
        {4,
         {560, 565},
         {300, 565},
         {380, 565},
         "particles/click.plist",
         "particles/dressSparkle.plist",
         {480, 320},
         "sounds/eatingstart.mp3"},
        {5,
         {420, 50},
         {280, 50},
         {350, 50},
         "particles/click.plist",
         "particles/moveParticle_.plist",
         {480, 320},
         "sounds/itemfindinfstart.mp3"},
        {6,
         {900, 550},
         {750, 550},
         {830, 550},
         "particles/click.plist",
         "particles/moveParticle_.plist",
         {480, 320},
         "sounds/MommySpastart.mp3"},
        {7,
         {40, 410},
         {40, 550},
         {40, 480},
         "particles/tinyExp.plist",
         "particles/dressExp.plist",
         {510, 50},
         "sounds/DinnerMakingstart.mp3"},
        {8,
         {900, 550},
         {830, 550},
         {40, 550},
         "particles/tinyExp.plist",
         "particles/dressExp.plist",
         {510, 50},
         "sounds/playingstart.mp3"},
        {9,
         {180, 550},
         {40, 550},
         {110, 550},
         "particles/tinyExp.plist",
         "particles/dressExp.plist",
         {510, 50},
         "sounds/WashingClothstart.mp3"},
        {10,
         {900, 50},
         {756, 50},
         {830, 50},
         "particles/tinyExp.plist",
         "particles/NewEndExplosionGame.plist",
         {480, 640},
         "sounds/BabySpastart.mp3"},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.number);
        // Taken before the probe starts, because the particle systems are stopped while the frame
        // is being built.
        size_t from = trace.size();
        FrameProbe* probe = startProbe(row.number);
        ASSERT_NE(probe, nullptr);
        const PhysicsActivityFrame& frame = probe->frame;
        // Activity 8 has both buttons, but its row lists next first; its capture button is checked
        // in a separate test.
        engine::Sprite* first = row.number == 10 ? frame.captureButton() : frame.nextButton();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getPosition(), row.firstAt);
        EXPECT_TRUE(first->isVisible());
        ASSERT_NE(frame.homeButton(), nullptr);
        EXPECT_EQ(frame.homeButton()->getPosition(), row.homeAt);
        ASSERT_NE(probe->soundItem(), nullptr);
        EXPECT_EQ(probe->soundItem()->getPosition(), row.soundAt);

        // Collects the stop events in trace order, so the comparison checks the sequence as well
        // as the files. The celebration file comes first and is the same for every activity.
        std::vector<std::string> stopped;
        for (size_t i = from; i < trace.size(); ++i)
            if (trace[i].name == "particles" && trace[i].str("op") == "stop")
                stopped.push_back(trace[i].str("file"));
        EXPECT_EQ(stopped, (std::vector<std::string>{"particles/newgameexplosion.plist", row.touchParticles,
                                                     row.thirdParticles}));
        ASSERT_NE(frame.touchBurst(), nullptr);
        EXPECT_EQ(frame.touchBurst()->getPosition(), Vec2(480, 320));
        ASSERT_NE(frame.thirdEffect(), nullptr);
        EXPECT_EQ(frame.thirdEffect()->getPosition(), row.thirdAt);

        // The start sound has to be the very first event of startPlay. No frame runs in between,
        // so it cannot come from a delayed step.
        size_t beforePlay = trace.size();
        probe->frame.startPlay([] {});
        std::vector<std::string> played = eventsSince(beforePlay);
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played.front(), std::string("effect:") + row.startSound);
    }
}

// The two activities with a capture button: in 8 it starts hidden beside a next button, in 10 it
// is visible from the start and takes the place of next.
TEST_F(FrameTest, TheTrainPuzzleAndTheBathHaveTheirOwnButtons) {
    FrameProbe* playing = startProbe(8);
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(playing->frame.captureButton(), nullptr);
    EXPECT_EQ(playing->frame.captureButton()->getPosition(), Vec2(290, 550));
    EXPECT_FALSE(playing->frame.captureButton()->isVisible());
    EXPECT_EQ(playing->frame.nextButton()->getPosition(), Vec2(900, 550));
    EXPECT_EQ(playing->frame.handPointer(), nullptr) << "activity 8 has no hand hint";
    EXPECT_EQ(playing->frame.thirdEffect()->getPosition(), Vec2(510, 50));

    FrameProbe* bath = startProbe(10);
    ASSERT_NE(bath, nullptr);
    EXPECT_EQ(bath->frame.nextButton(), nullptr) << "the last activity has no next";
    ASSERT_NE(bath->frame.captureButton(), nullptr);
    EXPECT_EQ(bath->frame.captureButton()->getPosition(), Vec2(900, 50));
    EXPECT_TRUE(bath->frame.captureButton()->isVisible());
    EXPECT_EQ(bath->frame.thirdEffect()->getPosition(), Vec2(480, 640));
}

TEST_F(FrameTest, ThePhysicsWorldHasAnEdgeBoxAndRefusesEveryContact) {
    FrameProbe* probe = startProbe(6);
    ASSERT_NE(probe, nullptr);
    engine::PhysicsWorld* world = probe->frame.world();
    ASSERT_NE(world, nullptr);
    // Exactly one body, so front() below is certain to be the edge box.
    ASSERT_EQ(world->bodies().size(), 1u);
    engine::PhysicsBody* edges = world->bodies().front().get();
    EXPECT_EQ(edges->size(), engine::Size(960, 640));
    EXPECT_EQ(edges->borderWidth(), 3);
    EXPECT_EQ(edges->material(), engine::PhysicsMaterial{});
    ASSERT_NE(edges->getNode(), nullptr);
    EXPECT_EQ(edges->getNode()->getParent(), probe);
    // (480, 320) is the middle of the 960 by 640 design area, which places the box around the
    // whole screen.
    EXPECT_EQ(edges->getNode()->getPosition(), Vec2(480, 320));
    EXPECT_EQ(edges->getNode()->getLocalZOrder(), 0);

    // A second box of the same size on a node nearer than one box width and height, so the two
    // overlap and the refusal cannot be put down to distance.
    engine::Node* other = engine::Node::create();
    probe->addChild(other);
    engine::PhysicsBody* overlapping = engine::PhysicsBody::createEdgeBox({960, 640});
    world->addBody(other, overlapping);
    EXPECT_FALSE(world->testContact(edges, overlapping));
}

// Activities 3 and 4 are enough to show both cases: the exit dialog is present in each, the strip
// only in 4.
TEST_F(FrameTest, EnteringAddsTheStripAndTheExitDialog) {
    for (int n : {3, 4}) {
        SCOPED_TRACE(n);
        FrameProbe* probe = startProbe(n);
        ASSERT_NE(probe, nullptr);
        ASSERT_NE(probe->frame.exitDialog(), nullptr);
        EXPECT_EQ(probe->frame.exitDialog()->getLocalZOrder(), 100);
        int strips = 0;
        // The strip is found by its drawing order of 20. The photo frame has the same order and is
        // skipped, or it would be counted as a strip.
        for (engine::Node* child : probe->getChildren()) {
            if (child->getLocalZOrder() != 20 || child == probe->frame.photoFrame())
                continue;
            ++strips;
            EXPECT_EQ(child->getPosition(), Vec2(0, 640));
            EXPECT_EQ(child->getScaleX(), 9.8f);
            EXPECT_EQ(child->getScaleY(), 10.0f);
        }
        EXPECT_EQ(strips, n == 3 ? 0 : 1) << "activity 3 has no strip";
    }
}

// The sound is expected at once, before any frame runs. At 30 frames a second 3 s is 90 frames, so
// the step must not have run after 89 and must run on the next.
TEST_F(FrameTest, PlayStartsWithTheSoundAndTheFirstStepThreeSecondsLater) {
    FrameProbe* probe = startProbe(9);
    ASSERT_NE(probe, nullptr);
    int firstSteps = 0;
    probe->frame.startPlay([&] { ++firstSteps; });
    EXPECT_EQ(count("effect", "file", "sounds/WashingClothstart.mp3"), 1);
    runFrames(89);
    EXPECT_EQ(firstSteps, 0);
    runFrames(1);
    EXPECT_EQ(firstSteps, 1);
}

TEST_F(FrameTest, AClosedGateIgnoresTheTouchEntirely) {
    FrameProbe* probe = startProbe(4);
    ASSERT_NE(probe, nullptr);
    // startProbe has already waited until the gate opened, so it is this call that closes it
    // again.
    probe->disableSceneTouch();
    size_t from = trace.size();
    // One tap on a visible button and one away from it: neither may reach the frame's buttons or
    // the probe's own tests.
    tap(centreOf(probe->frame.homeButton()));
    tap({480, 200});
    EXPECT_EQ(probe->ownTests, 0);
    // count searches the whole trace, so this also requires that no particle system was restarted
    // while the probe was starting.
    EXPECT_EQ(count("particles", "op", "restart"), 0) << "not even the touch burst";
    EXPECT_TRUE(scenesSince(from).empty());
}

TEST_F(FrameTest, HomeStoresTheActivityAndGoesToTheChooser) {
    // 4 stands for the activities that store their own number; 10 is the exception, which stores
    // 0.
    for (int n : {4, 10}) {
        SCOPED_TRACE(n);
        FrameProbe* probe = startProbe(n);
        ASSERT_NE(probe, nullptr);
        size_t from = trace.size();
        tap(centreOf(probe->frame.homeButton()));
        EXPECT_EQ(probe->ownTests, 0) << "a touch that leaves runs no task test";
        // The listener is gone as soon as the tap has been handled, so a second tap during the
        // transition cannot leave twice.
        EXPECT_FALSE(probe->touches->isRegistered());
        std::vector<std::string> seen = eventsSince(from);
        // Keeps only the events whose order matters, so others, such as a particle restart, may
        // fall between them. The rfind call with position 0 tests for the prefix, since scene
        // events carry their class name.
        std::vector<std::string> order;
        for (const std::string& e : seen)
            if (e == "store:touchState" || e == "stop_effects" || e == "effect:sounds/selection.mp3" ||
                e == "store:cLevel" || e.rfind("scene:", 0) == 0)
                order.push_back(e);
        // Four fixed events and at least one scene event. The check also guards the range of four
        // taken from the front.
        ASSERT_GE(order.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
                  (std::vector<std::string>{"store:touchState", "stop_effects", "effect:sounds/selection.mp3",
                                            "store:cLevel"}));
        EXPECT_EQ(engine::Settings::instance().getIntegerForKey("cLevel", -1), n == 10 ? 0 : n);
        auto scenes = scenesSince(from);
        ASSERT_EQ(scenes.size(), 1u);
        EXPECT_EQ(scenes[0].str("class"), "GamePlaySceneSelection");
        // The scene event is already in the trace after the tap. 16 frames, about half a second,
        // let the transition finish, so the chooser itself is the running scene.
        runFrames(16);
        EXPECT_EQ(engine::Director::sceneClassName(engine::Director::instance().getRunningScene()),
                  "GamePlaySceneSelection");
    }
}

// Next used to leave the layer's pending steps running through the fade: a step that started a looping
// effect after "stop all effects" carried it into the next scene.
TEST_F(FrameTest, NextGoesOnWithoutStoringAndStopsThePendingSteps) {
    FrameProbe* probe = startProbe(7);
    ASSERT_NE(probe, nullptr);
    // A known value that next must leave alone: it is still 3 afterwards, where a stored level
    // would have replaced it.
    engine::Settings::instance().setIntegerForKey("cLevel", 3);
    // The step is due after 0.2 s, about 6 frames, and 20 frames are run below. A chain that was
    // still alive would therefore have played the loop.
    StepChain(probe).wait(0.2f).then([probe] { probe->playEffect("sounds/loop.mp3", true); }).run();
    size_t from = trace.size();
    tap(centreOf(probe->frame.nextButton()));
    EXPECT_EQ(probe->ownTests, 0);
    runFrames(20);
    EXPECT_EQ(count("effect", "file", "sounds/loop.mp3"), 0);
    EXPECT_EQ(engine::Settings::instance().getIntegerForKey("cLevel", -1), 3);
    auto scenes = scenesSince(from);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].str("class"), "GamePlayScenePlaying");
    std::vector<std::string> seen = eventsSince(from);
    // Unlike home, next plays its sound before it stops the effects and stores the touch state
    // after that. Nothing is filtered here, so these must be the first three events.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3),
              (std::vector<std::string>{"effect:sounds/selection.mp3", "stop_effects", "store:touchState"}));
}

// The completion hides home and next under the popup, which never claims a touch: a tap where they were
// used to leave the activity.
TEST_F(FrameTest, HiddenButtonsDoNotAnswer) {
    FrameProbe* probe = startProbe(5);
    ASSERT_NE(probe, nullptr);
    // handOff adds the popup to the probe and hides home, next and the sound menu, all before it
    // returns.
    LevelUp* popup = probe->frame.handOff();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), probe);
    EXPECT_EQ(popup->getLocalZOrder(), 20);
    EXPECT_FALSE(probe->frame.homeButton()->isVisible());
    EXPECT_FALSE(probe->frame.nextButton()->isVisible());
    EXPECT_FALSE(probe->soundMenu()->isVisible());
    runFrames(30);  // the popup is ready
    size_t from = trace.size();
    // A hidden node still has its bounding box, so the taps land exactly where the buttons were
    // shown.
    Vec2 home = centreOf(probe->frame.homeButton()), next = centreOf(probe->frame.nextButton());
    tap(home);
    tap(next);
    EXPECT_TRUE(scenesSince(from).empty());
    // Both taps passed through the frame to the probe's own tests, one count each.
    EXPECT_EQ(probe->ownTests, 2);
    EXPECT_EQ(count("store", "key", "cLevel"), 0);
}

// In activity 10 the frame answers the capture button before the probe's tests run: it calls the
// capture handler once and plays the camera sound, without changing scene.
TEST_F(FrameTest, TheBathsCaptureButtonTakesThePhotoFromThePrefix) {
    FrameProbe* probe = startProbe(10);
    ASSERT_NE(probe, nullptr);
    size_t from = trace.size();
    tap(centreOf(probe->frame.captureButton()));
    EXPECT_EQ(probe->captures, 1);
    EXPECT_EQ(probe->ownTests, 0);
    // The gate is closed and no listener is left at all, so no further touch can disturb the
    // photo.
    EXPECT_FALSE(probe->isSceneTouchEnable());
    EXPECT_EQ(engine::EventDispatcher::instance().listenerCount(), 0u);
    std::vector<std::string> seen = eventsSince(from);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "effect:sounds/camera.mp3"), seen.end());
    EXPECT_TRUE(scenesSince(from).empty());

    FrameProbe* playing = startProbe(8);
    ASSERT_NE(playing, nullptr);
    tap(centreOf(playing->frame.captureButton()));
    EXPECT_EQ(playing->captures, 0) << "activity 8 tests its capture button itself";
}

// Adds what a real capture needs: a GL context without a window, a renderer on it and a folder to
// save into.
class PhotoTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The context comes first because the renderer is built on it. The director gets a plain
        // pointer, so the fixture has to keep the renderer alive for as long as the director may
        // use it.
        context = engine::HeadlessContext::create(960, 640);
        ASSERT_TRUE(context);
        renderer = engine::GLRenderer::create(*context);
        ASSERT_TRUE(renderer);
        engine::Director::instance().setRenderer(renderer.get());
        writable = std::filesystem::temp_directory_path() / ("activity_photo_" + std::to_string(::getpid()));
        std::filesystem::create_directories(writable);
        engine::Files::instance().setWritablePath(writable.string() + "/");
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the director is reset before the renderer it was given is
        // destroyed, and the renderer goes before its context.
        engine::Director::instance().reset();
        renderer.reset();
        context.reset();
        std::filesystem::remove_all(writable);
        FrameTest::TearDown();
    }
    std::unique_ptr<engine::HeadlessContext> context;
    std::unique_ptr<engine::GLRenderer> renderer;
    std::filesystem::path writable;
};

TEST_F(PhotoTest, ThePhotoShowsTheFrameAndFadesToTheSnapshot) {
    FrameProbe* probe = startProbe(10);
    ASSERT_NE(probe, nullptr);
    // A scale other than 1, so the check below can show that taking the photo sets it back to 1.
    probe->setScaleY(0.9f);
    int extras = 0;
    size_t from = trace.size();
    probe->frame.forwardButtonTapped([&] { ++extras; });
    // The callback runs inside the call, before any frame. The frame is shown and the buttons are
    // hidden by then too, so the picture is taken with that look.
    EXPECT_EQ(extras, 1);
    EXPECT_TRUE(probe->frame.photoFrame()->isVisible());
    EXPECT_FALSE(probe->frame.homeButton()->isVisible());
    EXPECT_FALSE(probe->frame.captureButton()->isVisible());
    EXPECT_EQ(probe->getScaleY(), 1.0f);
    // The capture finishes during the following frames, after which the file exists and the scene
    // change is in the trace.
    runFrames(3);
    EXPECT_EQ(count("capture", "file", "GalleryImageName.png"), 1);
    EXPECT_TRUE(std::filesystem::exists(writable / "GalleryImageName.png"));
    auto scenes = scenesSince(from);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].str("class"), "GamePlaySceneSnapShot");
    // field gives a pointer, so it is checked before it is dereferenced. The tolerance allows for
    // a fade time held as a float, which differs from 0.8 by about 0.00000001.
    ASSERT_NE(scenes[0].field("fade"), nullptr);
    EXPECT_NEAR(std::get<double>(*scenes[0].field("fade")), 0.8, 1e-6);
}

TEST_F(FrameTest, AFailedPhotoLeavesTheSceneAsItIs) {
    FrameProbe* probe = startProbe(10);  // no GL renderer: the capture fails
    ASSERT_NE(probe, nullptr);
    size_t from = trace.size();
    // Also shows that the callback may be null.
    probe->frame.forwardButtonTapped(nullptr);
    runFrames(3);
    // The move to the snapshot depends on a successful capture. The photo frame was shown and home
    // hidden before the attempt, and a failure does not undo either.
    EXPECT_TRUE(scenesSince(from).empty());
    EXPECT_TRUE(probe->frame.photoFrame()->isVisible());
    EXPECT_FALSE(probe->frame.homeButton()->isVisible());
}

}  // namespace
