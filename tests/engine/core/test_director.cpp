// The director and the frame: scene switches and their hooks in frames, the order of work in a frame,
// timers and updates, main-thread tasks, stopping the clock, and reset.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core.h"
#include "stage_fixture.h"

namespace engine {
namespace {

using testing::HookRecorder;
using testing::StageTest;
using Log = std::vector<std::string>;

// A scene named `name` with one child named in lower case, both noting their hooks.
HookRecorder<Scene>* recordedScene(const std::string& name, Log* hooks) {
    auto* scene = HookRecorder<Scene>::create(name, hooks);
    std::string child = name;
    for (char& c : child)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    scene->addChild(HookRecorder<Node>::create(child, hooks));
    return scene;
}

class FadeTest : public StageTest, public ::testing::WithParamInterface<double> {};

// runWithScene shows the first scene at once; a 0.5 s fade asked for between frames starts at once (the new
// scene enters, the old one hears the fade begin) and ends 15 frames later (the old one leaves, the new one
// hears the fade end).
TEST_P(FadeTest, HookOrderAndTimingInFrames) {
    director().setAnimationInterval(GetParam());
    WeakRef<Scene> a = recordedScene("A", &hooks);
    director().runWithScene(a.get());
    advance(10);
    director().replaceScene(recordedScene("B", &hooks), 0.5f);
    advance(14);
    EXPECT_TRUE(director().isInTransition());
    EXPECT_EQ(hooks.size(), 8u);
    EXPECT_NE(a.get(), nullptr);
    advance(1);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(a.get(), nullptr);  // released at the end of the fade
    EXPECT_EQ(hooks,
              (Log{"A onEnter 0", "a onEnter 0", "A onEnterTransitionDidFinish 0",
                   "a onEnterTransitionDidFinish 0", "A onExitTransitionDidStart 10",
                   "a onExitTransitionDidStart 10", "B onEnter 10", "b onEnter 10", "A onExit 25",
                   "a onExit 25", "B onEnterTransitionDidFinish 25", "b onEnterTransitionDidFinish 25"}));
}

INSTANTIATE_TEST_SUITE_P(Intervals, FadeTest, ::testing::Values(1.0 / 30, static_cast<double>(1.0f / 30)));

// The usual case: a delayed call of the old scene asks for the switch. Both scenes' actions run during the
// fade; the old scene's stop when it leaves.
TEST_F(StageTest, FadeAskedForInsideAFrame) {
    auto* a = recordedScene("A", &hooks);
    director().runWithScene(a);
    RefPtr<Node> mover = Node::create();
    a->addChild(mover.get());
    mover->runAction(MoveBy::create(10, {300, 0}));  // 1 point a frame
    Log marks;
    auto* b = recordedScene("B", &hooks);
    b->getChildByName("b")->runAction(Sequence::create(
        {DelayTime::create(0.4f), CallFunc::create([&] { marks.push_back(std::to_string(frame())); })}));
    RefPtr<Scene> keepB = b;
    a->getChildByName("a")->runAction(Sequence::create(
        {DelayTime::create(1), CallFunc::create([&] { director().replaceScene(b, 0.5f); })}));
    advance(60);
    EXPECT_EQ(marks, Log{"42"});
    EXPECT_NEAR(mover->getPositionX(), 45, 1e-3);  // it moved through frame 45, then its scene left
    EXPECT_EQ((Log{hooks.begin() + 4, hooks.end()}),
              (Log{"A onExitTransitionDidStart 30", "a onExitTransitionDidStart 30", "B onEnter 30",
                   "b onEnter 30", "A onExit 45", "a onExit 45", "B onEnterTransitionDidFinish 45",
                   "b onEnterTransitionDidFinish 45"}));
}

TEST_F(StageTest, NodeAddedDuringTheEntryFadeHearsItsEndOnce) {
    director().runWithScene(recordedScene("A", &hooks));
    auto* b = recordedScene("B", &hooks);
    static_cast<HookRecorder<Node>*>(b->getChildByName("b"))->afterEnter = [this](HookRecorder<Node>* layer) {
        layer->addChild(HookRecorder<Node>::create("late", &hooks));
    };
    director().replaceScene(b, 0.5f);
    advance(20);
    Log late;
    for (const auto& line : hooks)
        if (line.rfind("late", 0) == 0)
            late.push_back(line);
    EXPECT_EQ(late, (Log{"late onEnter 0", "late onEnterTransitionDidFinish 15"}));
}

TEST_F(StageTest, ZeroFadeSwitchesWithinTheFrame) {
    director().runWithScene(recordedScene("A", &hooks));
    hooks.clear();
    advance(3);
    director().replaceScene(recordedScene("B", &hooks), 0);
    director().flushPending();
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(hooks, (Log{"A onExitTransitionDidStart 3", "a onExitTransitionDidStart 3", "A onExit 3",
                          "a onExit 3", "B onEnter 3", "b onEnter 3", "B onEnterTransitionDidFinish 3",
                          "b onEnterTransitionDidFinish 3"}));
}

TEST_F(StageTest, SwitchingToTheRunningSceneIsIgnored) {
    auto* a = recordedScene("A", &hooks);
    director().runWithScene(a);
    hooks.clear();
    director().replaceScene(a, 0.5f);
    advance(20);
    EXPECT_TRUE(hooks.empty());
    // Asked for after a switch elsewhere in the same frame: the later request wins, the scene stays.
    director().replaceScene(recordedScene("B", &hooks), 0.5f);
    director().replaceScene(a, 0.5f);
    advance(20);
    EXPECT_EQ(hooks.size(), 0u);
    EXPECT_EQ(director().getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
}

// In a frame: main-thread tasks, then actions, then timers, then updates.
TEST_F(StageTest, OrderOfWorkInAFrame) {
    struct Updating : Node {
        Log* order = nullptr;
        void update(float) override { order->push_back("update"); }
    };
    Log order;
    auto* node = makeRef<Updating>();
    node->order = &order;
    scene->addChild(node);
    node->scheduleUpdate();
    node->schedule([&](float) { order.push_back("timer"); }, 0, "each frame");
    node->runAction(RepeatForever::create(CallFunc::create([&] { order.push_back("action"); })));
    advance(1);
    order.clear();
    director().getScheduler().performInMainThread([&] { order.push_back("task"); });
    advance(1);
    EXPECT_EQ(order, (Log{"task", "action", "timer", "update"}));
}

TEST_F(StageTest, TimersAndUpdatesCountFromTheFrameTheyAreMadeIn) {
    Node* node = addNode();
    Log fired;
    auto note = [&](const char* what) { fired.push_back(std::string(what) + " " + std::to_string(frame())); };
    node->scheduleOnce([&](float) { note("once"); }, 0.4f, "once");
    node->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] {
                                          node->scheduleOnce([&](float) { note("inner"); }, 0.4f, "inner");
                                      })}));
    // First after the delay, then every interval, two more times.
    node->schedule([&](float) { note("repeat"); }, 0.5f, 2, 1.0f, "repeat");
    advance(80);
    EXPECT_EQ(fired, (Log{"once 12", "inner 27", "repeat 30", "repeat 45", "repeat 60"}));

    struct Counting : Node {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    auto* counting = makeRef<Counting>();
    scene->addChild(counting);
    node->runAction(CallFunc::create([counting] { counting->scheduleUpdate(); }));
    advance(3);  // scheduled in the 0 s step before frame 81: updates in 81, 82, 83
    EXPECT_EQ(counting->updates, 3);
    counting->runAction(Sequence::create({DelayTime::create(0.01f), CallFunc::create([counting] {
                                              counting->unscheduleUpdate();
                                              counting->scheduleUpdate();
                                          })}));
    advance(1);  // the call runs in frame 84, before the updates: the new one waits for frame 85
    EXPECT_EQ(counting->updates, 3);
    advance(1);
    EXPECT_EQ(counting->updates, 4);
}

TEST_F(StageTest, TasksFromAnotherThreadRunOnTheMainThreadNextFrame) {
    std::thread::id ranOn;
    std::thread worker(
        [&] { director().getScheduler().performInMainThread([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_EQ(director().getScheduler().pendingMainThreadTasks(), 1u);
    advance(1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(StageTest, StoppedAnimationFreezesEverything) {
    Node* node = addNode();
    node->runAction(MoveBy::create(1, {30, 0}));
    advance(10);
    director().stopAnimation();
    advance(10);
    EXPECT_EQ(frame(), 10u);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
    director().startAnimation();
    advance(20);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    EXPECT_DOUBLE_EQ(director().getGameTime(), 30 * director().getAnimationInterval());
}

TEST_F(StageTest, ResetDropsScenesActionsTimersAndSettings) {
    WeakRef<Node> offStage = Node::create();
    offStage.get()->retain();  // as a game class holding a node of its own
    offStage.get()->runAction(RepeatForever::create(MoveBy::create(1, {1, 0})));
    offStage.get()->release();
    director().setAnimationInterval(1.0 / 60);
    director().setFrameSize({1920, 1080});
    NullRenderer renderer;
    director().setRenderer(&renderer);
    WeakRef<Scene> running = scene;
    advance(5);
    ASSERT_NE(offStage.get(), nullptr);  // the action manager keeps it

    director().reset();
    EXPECT_EQ(offStage.get(), nullptr);
    EXPECT_EQ(running.get(), nullptr);
    EXPECT_EQ(director().getScheduler().actions().size(), 0u);
    EXPECT_EQ(director().getFrameCount(), 0u);
    EXPECT_EQ(director().getGameTime(), 0);
    EXPECT_DOUBLE_EQ(director().getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(director().getFrameSize(), Size(960, 640));
    EXPECT_EQ(director().getRenderer(), nullptr);
}

}  // namespace
}  // namespace engine
