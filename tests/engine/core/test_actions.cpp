// The action family: frame-exact timing, composites, easing, end states and safe self-removal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core.h"
#include "stage_fixture.h"

namespace engine {
namespace {

using testing::StageTest;

// The frames (since the action started) at which the marks of an action ran.
struct Marks {
    // Director frame count when the action starts. It is subtracted from the count at each mark,
    // so expected frames don't depend on how long the director has already run.
    uint64_t origin = 0;
    std::vector<uint64_t> frames;
    CallFunc* mark() {
        // Captures this, so the Marks object must stay in place and outlive the action. Each use
        // makes a new CallFunc because Sequence refuses the same part twice: a case with four
        // marks calls mark() four times.
        return CallFunc::create([this] { frames.push_back(Director::instance().getFrameCount() - origin); });
    }
};

// One row of the timing table. Expected frames are seconds times 30, rounded up to a whole frame:
// 3.06 s is 91.8 frames, so the mark is due in frame 92.
struct TimingCase {
    const char* name;
    // Builds the action; every mark call notes the frame it runs in.
    std::function<Action*(Marks&)> build;
    // Must hold every mark seen during the run, in order: a missing, extra or repeated frame fails
    // the comparison.
    std::vector<uint64_t> expected;
    // 120 frames are 4 s. It must reach past the last expected mark, and for an endless action it
    // decides how many marks are seen.
    int frames = 120;  // how long to run
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the type's namespace.
// Without it a failing case would print as raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<TimingCase>& timingCases() {
    // Built once, on first use. It holds only builders, so no action exists until a test calls
    // build, after the director has been reset.
    static const std::vector<TimingCase> cases = {
        {"wait 0.4",
         [](Marks& m) {
             // 0.4 s is 12 frames. As a float 0.4 is a hair above 0.4, so the mark lands in frame
             // 12 only if such rounding doesn't cost an extra frame.
             return Sequence::create({DelayTime::create(0.4f), m.mark()});
         },
         {12}},
        {"three waits add up",
         [](Marks& m) {
             // 1 + 0.4 + 1.66 = 3.06 s, or 91.8 frames, so the call comes in frame 92.
             return Sequence::create(
                 {DelayTime::create(1), DelayTime::create(0.4f), DelayTime::create(1.66f), m.mark()});
         },
         {92}},
        {"nested sequences",
         [](Marks& m) {
             // The same times as above, split over two inner sequences: the nesting must not add a
             // frame where one sequence hands over to the next.
             return Sequence::create({Sequence::create({DelayTime::create(1), DelayTime::create(0.4f)}),
                                      Sequence::create({DelayTime::create(1.66f), m.mark()})});
         },
         {92}},
        {"marks between waits",
         [](Marks& m) {
             // Running totals of 0, 1, 1.4 and 3.06 s give frames 0, 30, 42 and 92. The calls
             // between the waits take no time of their own.
             return Sequence::create({m.mark(), DelayTime::create(1), m.mark(), DelayTime::create(0.4f),
                                      m.mark(), DelayTime::create(1.66f), m.mark()});
         },
         {0, 30, 42, 92}},
        {"repeat of a sequence",
         [](Marks& m) {
             // Each round of 0.4 s follows straight on the last, so the marks are 12 frames apart
             // with no frame lost between rounds.
             return Repeat::create(Sequence::create({DelayTime::create(0.4f), m.mark()}), 3);
         },
         {12, 24, 36}},
        {"repeat inside a sequence",
         [](Marks& m) {
             // Three rounds of 0.3 s make 0.9 s, or 27 frames. The six float waits add up to
             // slightly more than 0.9, so this also shows that small sums of rounding don't push
             // the call to frame 28.
             return Sequence::create(
                 {Repeat::create(Sequence::create({DelayTime::create(0.1f), DelayTime::create(0.2f)}), 3),
                  m.mark()});
         },
         {27}},
        {"repeat for ever",
         [](Marks& m) {
             // The run stops at 50 frames, so the fifth mark, due in frame 60, is not reached.
             return RepeatForever::create(Sequence::create({DelayTime::create(0.4f), m.mark()}));
         },
         {12, 24, 36, 48},
         50},
        {"spawn waits for its longest part",
         [](Marks& m) {
             // The inner sequence lasts 0.2 + 0.5 = 0.7 s and outlasts the 0.4 s wait. Its own
             // mark comes in frame 6, and the one after the spawn in frame 21.
             return Sequence::create(
                 {Spawn::create({DelayTime::create(0.4f), Sequence::create({DelayTime::create(0.2f), m.mark(),
                                                                            DelayTime::create(0.5f)})}),
                  m.mark()});
         },
         {6, 21}},
        {"zero wait completes in the frame it starts",
         [](Marks& m) {
             // A wait of no length must not use up a frame: the call behind it runs in the
             // action's first step, which has a time of 0 s.
             return Sequence::create({DelayTime::create(0), m.mark()});
         },
         {0}},
        {"call at the head runs in the first step",
         [](Marks& m) {
             return Sequence::create({m.mark(), DelayTime::create(0.4f)});
         },
         {0}},
        {"wait 5 then 1 (the splash)",
         [](Marks& m) {
             // 5 s is frame 150 and 6 s is frame 180, past the default run of 120 frames, so this
             // case asks for 200.
             return Sequence::create({DelayTime::create(5), m.mark(), DelayTime::create(1), m.mark()});
         },
         {150, 180},
         200},
    };
    return cases;
}

// The director's interval as a double and as the game's float 1/30.
class FrameExactTest : public StageTest,
                       public ::testing::WithParamInterface<std::tuple<TimingCase, double>> {};

TEST_P(FrameExactTest, MarksLandOnTheFramesTheTimesAddUpTo) {
    const auto& [c, interval] = GetParam();
    // Set before the action starts, so every step of the run uses the same interval. The float
    // 1/30 is slightly larger than the double, and both must give the same frames.
    director().setAnimationInterval(interval);
    Marks marks;
    // Read before runAction, so that a call in the very first step counts as frame 0.
    marks.origin = frame();
    addNode()->runAction(c.build(marks));
    advance(c.frames);
    EXPECT_EQ(marks.frames, c.expected);
}

// Combine pairs every case with both intervals, so a new row in the table is tested twice without
// further code.
INSTANTIATE_TEST_SUITE_P(Cases, FrameExactTest,
                         ::testing::Combine(::testing::ValuesIn(timingCases()),
                                            ::testing::Values(1.0 / 30, static_cast<double>(1.0f / 30))));

// An action started inside a frame (by another action, a timer, a main-thread task) counts from that frame.
TEST_F(StageTest, ActionsStartedInsideAFrameCountFromThatFrame) {
    Node* node = addNode();
    std::vector<std::pair<std::string, uint64_t>> seen;
    // Notes the current frame and starts a 0.4 s wait on the node. The inner callback copies who
    // and started because this lambda has returned long before it runs, while seen is held by
    // reference and lives as long as the test body.
    auto waitAndNote = [&](const std::string& who) {
        uint64_t started = frame();
        node->runAction(Sequence::create({DelayTime::create(0.4f), CallFunc::create([&seen, who, started] {
                                              seen.emplace_back(who, frame() - started);
                                          })}));
    };
    node->runAction(
        Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { waitAndNote("action"); })}));
    // The timer fires at 0.2 s and the outer action at 0.5 s, so the three waits start at
    // different moments and end in the order task, timer, action, which is the order expected
    // below.
    node->scheduleOnce([&](float) { waitAndNote("timer"); }, 0.2f, "t");
    director().getScheduler().performInMainThread([&] { waitAndNote("task"); });
    // The latest wait begins around frame 15 and ends 12 frames later, so 40 frames cover all
    // three.
    advance(40);
    std::vector<std::pair<std::string, uint64_t>> expected = {{"task", 12}, {"timer", 12}, {"action", 12}};
    EXPECT_EQ(seen, expected);
}

TEST_F(StageTest, ActionOffStageWaitsAndStartsWhenTheNodeEnters) {
    // Held by a RefPtr because the node has no parent at first, and again after it is taken off
    // the stage.
    RefPtr<Node> node = Node::create();
    Marks marks;
    node->runAction(Sequence::create({DelayTime::create(0.4f), marks.mark()}));
    node->runAction(MoveBy::create(1, {100, 0}));
    // More than the 12 frames the wait needs, so a clock running off stage would show up as a mark
    // here.
    advance(20);
    EXPECT_TRUE(marks.frames.empty());
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));

    // Counting starts over from the frame in which the node enters, since the earlier 20 frames
    // must not count.
    marks.origin = frame();
    scene->addChild(node.get());
    // 12 of the move's 30 frames: 100 * 12 / 30 = 40.
    advance(12);
    EXPECT_EQ(marks.frames, std::vector<uint64_t>{12});
    EXPECT_NEAR(node->getPositionX(), 40, 1e-3);

    // Taken off without cleanup, the move pauses; back on stage it goes on.
    node->removeFromParentAndCleanup(false);
    advance(10);
    EXPECT_NEAR(node->getPositionX(), 40, 1e-3);
    scene->addChild(node.get());
    // The 18 frames left of the 30. The ten spent off stage would have finished the move early had
    // they counted.
    advance(18);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(StageTest, StopAllActionsFreezesTheNodeAndDropsPendingCalls) {
    Node* node = addNode();
    bool called = false;
    node->runAction(MoveBy::create(1, {90, 0}));
    node->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { called = true; })}));
    // A third of the 30-frame move, so x is 90 / 3 = 30. The call is not due until frame 15 and is
    // still pending.
    advance(10);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // Long enough for both actions to have ended, so an x still at 30 and a call that never ran
    // show that they are gone, not just late.
    advance(30);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_FALSE(called);
}

TEST_F(StageTest, RemovingANodeStopsItsActions) {
    // The RefPtr keeps the node alive after its removal, so that its action count can still be
    // read.
    RefPtr<Node> node = addNode();
    Node* child = Node::create();
    node->addChild(child);
    bool called = false;
    node->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { called = true; })}));
    // An endless action on a child: removal has to reach the whole subtree, or this one would stay
    // with the scheduler.
    child->runAction(RepeatForever::create(MoveBy::create(0.1f, {1, 0})));
    advance(3);
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    // Looks at the scheduler's own list as well, because the counts on the nodes alone would not
    // reveal an entry left there.
    EXPECT_EQ(director().getScheduler().actions().size(), 0u);
    advance(30);
    EXPECT_FALSE(called);
}

TEST_F(StageTest, ByTagAndStopAction) {
    Node* node = addNode();
    Action* move = node->runAction(MoveBy::create(1, {30, 0}));
    // The tag is set only after the action has started, and the lookup still has to find it.
    move->setTag(7);
    EXPECT_EQ(node->getActionByTag(7), move);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    Action* fade = node->runAction(FadeOut::create(1));
    node->stopAction(fade);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(StageTest, AnActionRunsOnOneNodeAtATimeAndMayRunAgainWhenDone) {
    Node* a = addNode("a");
    Node* b = addNode("b");
    // The RefPtr keeps the action alive after node a has finished with it, so the same object can
    // be started again on b.
    RefPtr<MoveBy> move = MoveBy::create(0.2f, {10, 0});
    a->runAction(move.get());
    b->runAction(move.get());  // refused: it is running on a
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
    advance(6);
    EXPECT_FLOAT_EQ(a->getPositionX(), 10);
    // Accepted now that the 0.2 s run on a is over. The second run must move b from its own
    // position and leave a where it stopped.
    b->runAction(move.get());
    advance(6);
    EXPECT_FLOAT_EQ(b->getPositionX(), 10);
    EXPECT_FLOAT_EQ(a->getPositionX(), 10);
}

// --- zero-time bodies

TEST_F(StageTest, RepeatOfACallRunsAllInTheFirstFrame) {
    int calls = 0;
    Marks marks;
    marks.origin = frame();
    // The repeat takes no time, so all five calls and the mark behind them belong to frame 0.
    addNode()->runAction(
        Sequence::create({Repeat::create(CallFunc::create([&] { ++calls; }), 5), marks.mark()}));
    advance(1);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(marks.frames, std::vector<uint64_t>{0});
}

TEST_F(StageTest, HugeRepeatOfACallIsBoundedPerStep) {
    uint64_t calls = 0;
    Node* node = addNode();
    // With no time limit to stop it, this count would hold up a single step for more than four
    // billion calls, hence the bound on repeats per step.
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), std::numeric_limits<uint32_t>::max()));
    advance(3);  // a 0 s first step and three frames
    // One step of 0 s plus three frames makes four steps, each running the full bound. The action
    // stays alive because its count is far from used up.
    EXPECT_EQ(calls, 4u * kMaxRepeatsPerStep);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    // A count past the bound still completes, and what follows it runs after the last call.
    node->stopAllActions();
    // Safe to reuse for the second part only because the huge repeat, which holds the same
    // counter, was stopped first.
    calls = 0;
    uint64_t callsWhenDone = 0;
    node->runAction(Sequence::create({Repeat::create(CallFunc::create([&] { ++calls; }), 2500),
                                      CallFunc::create([&] { callsWhenDone = calls; })}));
    // Gives up to six steps, enough for the 2500 calls spread over several of them.
    advance(5);
    EXPECT_EQ(calls, 2500u);
    EXPECT_EQ(callsWhenDone, 2500u);
}

TEST_F(StageTest, RepeatForeverOfACallRunsOncePerFrame) {
    int calls = 0;
    // Unlike a counted repeat, an endless one of no length can't run all its rounds in a step, as
    // the step would never end. It runs one round per step instead.
    addNode()->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    advance(10);
    EXPECT_EQ(calls, 11);  // the 0 s first step, then one per frame
}

TEST_F(StageTest, RepeatZeroTimesDoesNothing) {
    int calls = 0;
    Node* node = addNode();
    // A count of zero must skip the body and still finish, or the action would stay on the node
    // for good.
    node->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 0));
    advance(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// --- calls that remove their own node (checked under AddressSanitizer)

TEST_F(StageTest, RemoveSelfInASequenceDropsTheRest) {
    // The scene is the only holder, so the weak reference turns null as soon as the removal has
    // destroyed the node.
    WeakRef<Node> node = addNode();
    bool after = false;
    // The node goes away while its own sequence is being stepped, so the sequence must stop there
    // and not go on to the last call.
    node.get()->runAction(Sequence::create(
        {DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { after = true; })}));
    advance(3);
    EXPECT_EQ(node.get(), nullptr);
    EXPECT_FALSE(after);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(StageTest, CallThatRemovesItsNodeSeesItValidUntilItReturns) {
    Node* node = addNode("doomed");
    WeakRef<Node> watch = node;
    std::string nameAfterRemoval;
    // The callback uses the node after removing it, so something must hold the node until the call
    // returns. The move and the endless repeat around it would then step a dead node if the action
    // went on.
    node->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                                                node->removeFromParent();
                                                                nameAfterRemoval = node->getName();
                                                                node->setPosition(5, 5);
                                                            }),
                                                            MoveBy::create(0.1f, {1, 0})})));
    advance(5);
    EXPECT_EQ(nameAfterRemoval, "doomed");
    EXPECT_EQ(watch.get(), nullptr);
}

TEST_F(StageTest, CallThatClearsTheWholeSceneInsideASpawn) {
    Node* a = addNode("a");
    Node* b = addNode("b");
    b->runAction(MoveBy::create(1, {10, 0}));
    // The call sits between two parts that act on the node: one has already run in this step and
    // the other is still to come when the scene is emptied. Node b's action disappears in the same
    // moment, while actions are being stepped.
    a->runAction(
        Spawn::create({MoveBy::create(0.2f, {1, 1}), CallFunc::create([this] { scene->removeAllChildren(); }),
                       FadeOut::create(0.2f)}));
    advance(10);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(director().getScheduler().actions().size(), 0u);
}

TEST_F(StageTest, CallThatStopsItsOwnRepeat) {
    Node* node = addNode();
    int calls = 0;
    // Each round is 3 frames, so the second call comes in frame 6. The 30 frames run afterwards
    // would be enough for all ten rounds if the stop did not hold.
    node->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                                         if (++calls == 2)
                                                             node->stopAllActions();
                                                     })}),
                                   10));
    advance(30);
    EXPECT_EQ(calls, 2);
}

TEST_F(StageTest, CallBoundToAGoneNodeIsDropped) {
    Node* runner = addNode("runner");
    Node* owner = addNode("owner");
    int calls = 0;
    // Runs on runner but is bound to owner, so the call depends on a node other than the one being
    // acted on.
    runner->runAction(Sequence::create({DelayTime::create(0.2f), CallFunc::create(owner, [&] { ++calls; })}));
    runner->runAction(
        Sequence::create({DelayTime::create(0.2f), CallFunc::create(runner, [&] { ++calls; })}));
    // The raw owner pointer must not be used after this line. Of the two calls only the one bound
    // to runner is left, hence a count of 1.
    owner->removeFromParent();  // its only holder: it is gone now
    advance(10);
    EXPECT_EQ(calls, 1);
}

TEST(ActionFactories, MissingPartsAreLeftOutAndRepeatedPartsRefused) {
    // A plain TEST has no fixture to do this, so it resets the director itself, here and again at
    // the end.
    Director::instance().reset();
    DelayTime* wait = DelayTime::create(1);
    // A null part is skipped, not taken as the end of the list: 1 + 0.5 = 1.5 s from two parts.
    Sequence* withGap = Sequence::create({wait, nullptr, DelayTime::create(0.5f)});
    ASSERT_NE(withGap, nullptr);
    EXPECT_EQ(withGap->size(), 2u);
    EXPECT_DOUBLE_EQ(withGap->getDuration(), 1.5);
    // The same object can't take two places in one sequence, so the factory returns null and
    // callers have to build a new action for each place.
    EXPECT_EQ(Sequence::create({wait, wait}), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseBounceInOut::create(nullptr), nullptr);
    EXPECT_EQ(CallFunc::create(nullptr, [] {}), nullptr);
    // The product is 2147483647.5, which a float can't hold exactly, so the total has to be kept
    // as a double.
    EXPECT_DOUBLE_EQ(Repeat::create(DelayTime::create(0.5f), 4294967295u)->getDuration(), 0.5 * 4294967295.0);
    // A spawn lasts as long as its longest part. The expected value is widened from 0.7f because
    // the double 0.7 is a different number.
    EXPECT_DOUBLE_EQ(Spawn::create({DelayTime::create(0.2f), DelayTime::create(0.7f)})->getDuration(),
                     static_cast<double>(0.7f));
    Director::instance().reset();
}

// --- end states

struct EndStateCase {
    // Only its letters and digits reach the test name, so two cases must differ in those.
    const char* name;
    // Must give an action of 1 s, since the checks are made after 15 and 30 frames.
    std::function<FiniteTimeAction*()> build;
    // Optional, may be null. It runs after the node is placed at (10, 20) and before the action
    // starts, so it can set the starting values.
    std::function<void(Node*)> prepare;
    std::function<void(Node*)> checkHalf;  // at half the duration
    // Mostly compares exactly: at its end an action should sit on its goal, not merely near it.
    std::function<void(Node*)> checkEnd;
};

void PrintTo(const EndStateCase& c, std::ostream* os) {
    *os << c.name;
}

class EndStateTest : public StageTest, public ::testing::WithParamInterface<EndStateCase> {};

TEST_P(EndStateTest, HalfwayAndAtTheEnd) {
    const EndStateCase& c = GetParam();
    Node* node = addNode();
    // A start away from the origin keeps moves to a point and moves by an offset from giving the
    // same result.
    node->setPosition(10, 20);
    if (c.prepare)
        c.prepare(node);
    node->runAction(c.build());  // 1 s = 30 frames
    advance(15);
    c.checkHalf(node);
    advance(15);
    c.checkEnd(node);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Halfway values are worked out from the start state. RotateTo from 350 to 10 takes the short way,
// through 360 and on to 370, which is why its end is compared modulo 360. FadeIn from 55 is at 55
// + 200 / 2 = 155.
INSTANTIATE_TEST_SUITE_P(
    Actions, EndStateTest,
    ::testing::Values(
        EndStateCase{"MoveTo",
                     [] {
                         return MoveTo::create(1, {110, -80});
                     },
                     nullptr, [](Node* n) { EXPECT_NEAR(n->getPositionX(), 60, 1e-3); },
                     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(110, -80)); }},
        EndStateCase{"MoveBy",
                     [] {
                         // Relative to the start at (10, 20): y is 20 + 40 / 2 = 40 halfway, and
                         // the end is (110, 60).
                         return MoveBy::create(1, {100, 40});
                     },
                     nullptr, [](Node* n) { EXPECT_NEAR(n->getPositionY(), 40, 1e-3); },
                     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(110, 60)); }},
        EndStateCase{"ScaleTo uniform", [] { return ScaleTo::create(1, 3); }, nullptr,
                     [](Node* n) { EXPECT_NEAR(n->getScale(), 2, 1e-5); },
                     [](Node* n) {
                         EXPECT_EQ(n->getScaleX(), 3);
                         EXPECT_EQ(n->getScaleY(), 3);
                     }},
        EndStateCase{"ScaleTo x and y", [] { return ScaleTo::create(1, 2, 0.5f); }, nullptr,
                     [](Node* n) { EXPECT_NEAR(n->getScaleY(), 0.75, 1e-5); },
                     [](Node* n) {
                         EXPECT_EQ(n->getScaleX(), 2);
                         EXPECT_EQ(n->getScaleY(), 0.5f);
                     }},
        EndStateCase{"ScaleBy", [] { return ScaleBy::create(1, 2, 3); }, [](Node* n) { n->setScale(1.5f); },
                     [](Node* n) { EXPECT_NEAR(n->getScaleX(), 2.25, 1e-5); },
                     [](Node* n) {
                         // The factors multiply the starting scale of 1.5, giving 3 and 4.5.
                         // Halfway, x is midway between 1.5 and 3, at 2.25.
                         EXPECT_EQ(n->getScaleX(), 3);
                         EXPECT_EQ(n->getScaleY(), 4.5f);
                     }},
        EndStateCase{"RotateBy", [] { return RotateBy::create(1, 180); }, [](Node* n) { n->setRotation(30); },
                     [](Node* n) { EXPECT_NEAR(n->getRotation(), 120, 1e-3); },
                     [](Node* n) { EXPECT_EQ(n->getRotation(), 210); }},
        EndStateCase{"RotateTo the short way", [] { return RotateTo::create(1, 10); },
                     [](Node* n) { n->setRotation(350); },
                     [](Node* n) { EXPECT_NEAR(n->getRotation(), 360, 1e-3); },
                     [](Node* n) { EXPECT_NEAR(std::fmod(n->getRotation(), 360.0f), 10, 1e-3); }},
        EndStateCase{"FadeOut", [] { return FadeOut::create(1); }, nullptr,
                     [](Node* n) { EXPECT_NEAR(n->getOpacity(), 127, 1); },
                     [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        EndStateCase{"FadeIn from the current opacity", [] { return FadeIn::create(1); },
                     [](Node* n) { n->setOpacity(55); },
                     [](Node* n) { EXPECT_NEAR(n->getOpacity(), 155, 1); },
                     [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        EndStateCase{"FadeTo", [] { return FadeTo::create(1, 100); }, nullptr,
                     [](Node* n) { EXPECT_NEAR(n->getOpacity(), 177, 1); },
                     [](Node* n) { EXPECT_EQ(n->getOpacity(), 100); }},
        EndStateCase{"TintTo", [] { return TintTo::create(1, 0, 128, 255); },
                     [](Node* n) {
                         n->setColor({255, 0, 255});
                     },
                     [](Node* n) {
                         // Red is at 127.5 halfway, and a channel holds whole numbers, so the
                         // check allows a difference of 1 whichever way it is rounded.
                         EXPECT_NEAR(n->getColor().r, 127, 1);
                         EXPECT_NEAR(n->getColor().g, 64, 1);
                         EXPECT_EQ(n->getColor().b, 255);
                     },
                     [](Node* n) {
                         EXPECT_EQ(n->getColor(), (Color3B{0, 128, 255}));
                     }},
        EndStateCase{"Hide, Show, Place at their places",
                     [] {
                         // The halfway check at 0.5 s falls inside the 0.6 s wait, when the node
                         // is still hidden. The waits add up to the 1 s the test expects.
                         return Sequence::create({Hide::create(), DelayTime::create(0.6f), Show::create(),
                                                  Place::create({-5, 7}), DelayTime::create(0.4f)});
                     },
                     nullptr, [](Node* n) { EXPECT_FALSE(n->isVisible()); },
                     [](Node* n) {
                         EXPECT_TRUE(n->isVisible());
                         EXPECT_EQ(n->getPosition(), Vec2(-5, 7));
                     }},
        EndStateCase{"eased cubic in",
                     [] {
                         // Halfway the eased progress is 0.5 cubed, or 0.125, so x is 10 + 80 *
                         // 0.125 = 20.
                         return EaseCubicActionIn::create(MoveBy::create(1, {80, 0}));
                     },
                     nullptr, [](Node* n) { EXPECT_NEAR(n->getPositionX(), 20, 1e-3); },
                     [](Node* n) { EXPECT_EQ(n->getPositionX(), 90); }},
        EndStateCase{"eased cubic out",
                     [] {
                         // The mirror of the case above: progress is 1 - 0.125 = 0.875 halfway, so
                         // x is 10 + 70 = 80.
                         return EaseCubicActionOut::create(MoveBy::create(1, {80, 0}));
                     },
                     nullptr, [](Node* n) { EXPECT_NEAR(n->getPositionX(), 80, 1e-3); },
                     [](Node* n) { EXPECT_EQ(n->getPositionX(), 90); }}),
    [](const ::testing::TestParamInfo<EndStateCase>& info) {
        // GoogleTest allows no spaces or punctuation in parameter names, so "ScaleTo x and y"
        // becomes "ScaleToxandy".
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

TEST_F(StageTest, ZeroDurationTintAndMoveHappenAtOnce) {
    // reSetNode's tint and removeNodeFromScreen's final move.
    Node* node = addNode();
    node->setColor({10, 20, 30});
    node->runAction(TintTo::create(0, 255, 255, 255));
    node->runAction(MoveTo::create(0, {-1000, 960}));
    // Starts the waiting actions without running a frame. Having no length, both finish in that
    // first step.
    director().flushPending();
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_EQ(node->getPosition(), Vec2(-1000, 960));
}

TEST_F(StageTest, RemoveFromScreenChain) {
    Node* node = addNode();
    node->setPosition(100, 100);
    node->runAction(Sequence::create({DelayTime::create(0.3f),
                                      Spawn::create({MoveBy::create(0.5f, {500, 0}), FadeOut::create(0.5f)}),
                                      MoveTo::create(0, {-1000, 960})}));
    // 23 frames are 0.767 s, of which 0.467 s belong to the 0.5 s move: 100 + 500 * 0.9333 =
    // 566.667.
    advance(23);
    EXPECT_NEAR(node->getPositionX(), 566.667, 1e-2);
    // The spawn ends in frame 24, and the move of no length behind it has to finish in that same
    // frame.
    advance(1);  // 0.8 s
    EXPECT_EQ(node->getPosition(), Vec2(-1000, 960));
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(StageTest, MovesMadeMeanwhileAddUp) {
    Node* node = addNode();
    node->runAction(MoveBy::create(1, {30, 0}));
    advance(10);
    node->setPosition(node->getPositionX(), 50);  // a drag
    // Overlaps the first move for 20 frames. Each move has to add its own share to the current
    // position; writing start plus progress would undo the drag or the other move.
    node->runAction(MoveBy::create(1, {0, 10}));
    advance(30);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 60, 1e-3);
}

// --- easing

struct CurveCase {
    const char* name;
    // A plain function from progress to eased progress, both running from 0 to 1.
    double (*curve)(double);
    double at;
    double value;
};

void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name;
}

class CurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, ExactEndsAndAKnownPoint) {
    const CurveCase& c = GetParam();
    // The ends are compared exactly, because an eased action reaches its goal only if the curve
    // gives precisely 1 at the end.
    EXPECT_EQ(c.curve(0), 0);
    EXPECT_EQ(c.curve(1), 1);
    EXPECT_NEAR(c.curve(c.at), c.value, 1e-12);
}

// The in-out values follow from the one-way curves at half scale: bounceInOut at 0.25 is (1 -
// 0.765625) / 2 = 0.1171875, and cubicInOut at 0.25 is 0.125 / 2 = 0.0625.
INSTANTIATE_TEST_SUITE_P(Curves, CurveTest,
                         ::testing::Values(CurveCase{"bounceOut", ease::bounceOut, 0.5, 0.765625},
                                           CurveCase{"bounceInOut", ease::bounceInOut, 0.25, 0.1171875},
                                           CurveCase{"exponentialInOut", ease::exponentialInOut, 0.25,
                                                     0.015625},
                                           CurveCase{"cubicIn", ease::cubicIn, 0.5, 0.125},
                                           CurveCase{"cubicOut", ease::cubicOut, 0.5, 0.875},
                                           CurveCase{"cubicInOut", ease::cubicInOut, 0.25, 0.0625}));

// scaleUpDown: for ever, the four steps wait, grow, wait, shrink eased as one with bounce in-out. The bounce
// runs the sequence's clock back and forth; the scale stays between the two goals and each round ends on s2.
TEST_F(StageTest, BounceEasedSequenceStaysInRangeAndEndsEachRoundOnItsGoal) {
    Node* node = addNode();
    const float t = 0.5f, s1 = 1.2f, s2 = 0.9f;
    // Four steps of 0.5 s make a round of 2 s, or 60 frames. The first round starts from scale 1,
    // which already lies between the two goals.
    node->runAction(RepeatForever::create(EaseBounceInOut::create(Sequence::create(
        {DelayTime::create(t), ScaleTo::create(t, s1), DelayTime::create(t), ScaleTo::create(t, s2)}))));
    for (int i = 1; i <= 120; ++i) {
        advance(1);
        // The margin covers float rounding only. ASSERT ends the test at the first bad frame
        // instead of reporting all that follow.
        ASSERT_GE(node->getScale(), s2 - 1e-5) << "frame " << i;
        ASSERT_LE(node->getScale(), s1 + 1e-5) << "frame " << i;
        // Frames 60 and 120 close the two rounds, where the scale must equal s2 exactly, without
        // the margin.
        if (i % 60 == 0) {
            EXPECT_EQ(node->getScale(), s2) << "frame " << i;
        }
    }
}

// Bounce in-out over a sequence with a call at a tenth of it: the bouncing clock passes the call, falls back
// before it and passes it again; the call runs once per round.
TEST_F(StageTest, BounceEasedSequenceRunsItsCallOncePerRound) {
    Node* node = addNode();
    int calls = 0;
    float furthest = 0;
    bool cameBack = false;
    // A round is 1 s, or 30 frames, and its two moves cancel out, so x should be back at 0 after
    // each one.
    node->runAction(Repeat::create(EaseBounceInOut::create(Sequence::create(
                                       {MoveBy::create(0.1f, {10, 0}), CallFunc::create([&] { ++calls; }),
                                        MoveBy::create(0.9f, {-10, 0})})),
                                   3));
    for (int i = 0; i < 15; ++i) {  // the first half of round one: the clock bounces past 0.1 and back
        advance(1);
        furthest = std::max(furthest, node->getPositionX());
        if (furthest > 9 && node->getPositionX() < 6)
            cameBack = true;
    }
    EXPECT_TRUE(cameBack);
    // With the 15 frames above this makes 100, enough for the three rounds of 30 and some frames
    // after them in which no further call may come.
    advance(85);
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
}

// shakeNodeEase: a pair of moves eased exponential in-out comes back to where it started every round.
TEST_F(StageTest, ExponentiallyEasedShakeReturnsHome) {
    Node* node = addNode();
    node->setPosition(200, 300);
    const float t = 0.2f;
    node->runAction(RepeatForever::create(EaseExponentialInOut::create(
        Sequence::create({MoveBy::create(t, {8, -4}), MoveBy::create(t, {-8, 4})}))));
    // A round is 0.4 s, or 12 frames. The curve passes through 0.5 at its middle, so after 6
    // frames exactly the first move is done: 200 + 8 = 208.
    advance(6);
    EXPECT_NEAR(node->getPositionX(), 208, 1e-3);
    advance(6);
    EXPECT_NEAR(node->getPositionX(), 200, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 300, 1e-3);
    // Meeting 208 again shows that the second round started from home, with no offset carried over
    // from the first.
    advance(6);  // round two is halfway
    EXPECT_NEAR(node->getPositionX(), 208, 1e-3);
}

}  // namespace
}  // namespace engine
