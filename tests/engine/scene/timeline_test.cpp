// Timelines: named animations played over director frames.
#include <gmock/gmock.h>

#include "scene_fixture.h"

namespace scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A hand that slides right over frames 0..20 ("slide", x = 10 per frame), and a short "wave" 30..35
// rotating the hand in steps.
constexpr const char* kHandFile = R"({
  "root": {"name": "hand", "children": [{"name": "finger"}]},
  "timeline": {"fps": 60, "duration": 40,
    "animations": [{"name": "slide", "start": 0, "end": 20}, {"name": "wave", "start": 30, "end": 35},
                   {"name": "still", "start": 38, "end": 38}],
    "tracks": {
      "": {"position": [{"frame": 0, "value": [0, 0], "tween": true}, {"frame": 20, "value": [200, 0]},
                        {"frame": 30, "value": [500, 500]}]},
      "finger": {"rotation": [{"frame": 30, "value": 0}, {"frame": 32, "value": 45, "tween": false},
                              {"frame": 34, "value": 90}]}
    }}
})";

// Plays ActionTimeline objects on node trees and compares frame numbers, node properties,
// callbacks and trace events after a counted number of director frames. The usual path is to load
// a tree, put it on the running scene, run a timeline on it, call settle(), and then play and step
// with frames(). The director runs 30 frames a second and these timelines 60, so one director
// frame normally moves a timeline by two. The expected numbers follow from that pace, the range
// being played and the keys around the current frame. Later tests write their own files for nested
// paths, events, extreme speeds and malformed input.
class TimelineTest : public SceneFileTest {
  protected:
    // The base SetUp() must run first: it creates the temp root that write() puts the file in.
    void SetUp() override {
        SceneFileTest::SetUp();
        write("hand.csb", kHandFile);
    }

    // The hand tree on stage with a timeline of its file running on it.
    engine::ActionTimeline* handWithTimeline() {
        hand = engine::SceneReader::createNode("hand.csb");
        // EXPECT_ is used here because the ASSERT_ macros return without a value and so do not
        // compile in a function that returns a pointer.
        EXPECT_NE(hand, nullptr);
        scene->addChild(hand);
        auto* timeline = engine::ActionTimeline::create("hand.csb");
        EXPECT_NE(timeline, nullptr);
        hand->runAction(timeline);
        // Gives the new action its first step before anything is played. The tests rely on this
        // when they expect the first frames(1) after play() to move two whole frames.
        settle();
        return timeline;
    }

    // Looks the child up on each call, so hand must have been set first.
    engine::Node* finger() const { return hand->getChildByName("finger"); }

    // A plain pointer that holds no reference. Once the hand is in the scene, the scene keeps it
    // alive; tests that take it off stage hold a reference of their own.
    engine::Node* hand = nullptr;
};

// The position keys run from x 0 on frame 0 to x 200 on frame 20, so frame 8 gives 8/20 of 200,
// which is 80. A long run past the end must stop on frame 20 and not drift towards the key on
// frame 30.
TEST_F(TimelineTest, AdvancesTwoFramesPerDirectorFrameAndBlendsTweenedKeys) {
    auto* timeline = handWithTimeline();
    timeline->play("slide", false);
    // play() moves to the start frame itself, without waiting for a director frame.
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
    EXPECT_TRUE(timeline->isPlaying());
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        frames(1);
        seen.push_back(timeline->getCurrentFrame());
    }
    EXPECT_THAT(seen, ElementsAre(2, 4, 6, 8));
    EXPECT_FLOAT_EQ(hand->getPositionX(), 80);
    // Thirty director frames are one second: sixty timeline frames, but "slide" ends on frame 20.
    frames(30);
    EXPECT_EQ(timeline->getCurrentFrame(), 20);
    EXPECT_FLOAT_EQ(hand->getPositionX(), 200);
}

// The end is reached when the last frame is shown, not one step later: nine director frames give
// 18, and the tenth gives 20 and ends it.
TEST_F(TimelineTest, OnceStopsOnTheLastFrameAndCallsBackOnce) {
    auto* timeline = handWithTimeline();
    int calls = 0;
    int frameAtCall = -1;
    timeline->setLastFrameCallFunc([&] {
        ++calls;
        // Records the frame as seen from inside the callback, to show that the current frame is
        // already updated when it is called.
        frameAtCall = timeline->getCurrentFrame();
    });
    timeline->play("slide", false);
    frames(9);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(timeline->isPlaying());
    frames(1);  // frame 20, the last
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frameAtCall, 20);
    EXPECT_FALSE(timeline->isPlaying());
    // Twenty more director frames on a finished animation must neither move it nor call back
    // again.
    frames(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timeline->getCurrentFrame(), 20);
    // Resuming an animation that is over does nothing; playing it again does.
    timeline->resume();
    EXPECT_FALSE(timeline->isPlaying());
    timeline->play("slide", false);
    frames(10);
    // The callback stays installed after it has fired, so the second play reaches it without
    // setting it again.
    EXPECT_EQ(calls, 2);
}

TEST_F(TimelineTest, LoopWrapsFromTheLastFrameToTheFirst) {
    auto* timeline = handWithTimeline();
    int calls = 0;
    timeline->setLastFrameCallFunc([&] { ++calls; });
    timeline->play("wave", true);  // 30..35: six frames, three director frames a round
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        frames(1);
        seen.push_back(timeline->getCurrentFrame());
    }
    // A round is end - start + 1 frames, here 6. From 34 the next step gives 36, one past the end,
    // and 36 - 6 is 30. Frame 35 is passed over and not shown.
    EXPECT_THAT(seen, ElementsAre(32, 34, 30, 32, 34, 30, 32));
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_EQ(calls, 0);  // the last-frame callback is for animations that end
}

// With start and end both 38 the animation is already on its last frame when play() returns. The
// end is still reported by the next director frame, so a caller can finish its own setup after
// play() before the callback runs.
TEST_F(TimelineTest, AnAnimationOfOneFrameEndsOnTheNextFrame) {
    auto* timeline = handWithTimeline();
    int calls = 0;
    timeline->setLastFrameCallFunc([&] { ++calls; });
    timeline->play("still", false);
    EXPECT_EQ(calls, 0);  // never from inside play()
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timeline->getCurrentFrame(), 38);
}

// A key without tween is written once, when it becomes the current key, and not again on each
// later frame. That is what lets game code change the same property between keys.
TEST_F(TimelineTest, StepKeysHoldAndApplyOnlyWhenTheirKeyIsReached) {
    auto* timeline = handWithTimeline();
    timeline->play("wave", false);
    // The key on frame 30 is applied by play() itself.
    EXPECT_FLOAT_EQ(finger()->getRotation(), 0);
    frames(1);  // frame 32
    EXPECT_FLOAT_EQ(finger()->getRotation(), 45);
    // The game turns the finger; the timeline leaves it until the next key.
    finger()->setRotation(10);
    frames(1);  // frame 34: the next key
    EXPECT_FLOAT_EQ(finger()->getRotation(), 90);
    finger()->setRotation(11);
    // From 34 a full step would give 36, but an animation played once is clamped to its end, 35.
    frames(1);  // frame 35, no new key: the game's value stays
    EXPECT_FLOAT_EQ(finger()->getRotation(), 11);
}

// The new call replaces the range and the loop flag together. The slide was looping, yet the wave
// runs once and stops on 35.
TEST_F(TimelineTest, PlayingAnotherNameReplacesTheCurrentAnimation) {
    auto* timeline = handWithTimeline();
    timeline->play("slide", true);
    frames(3);
    timeline->play("wave", false);
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    EXPECT_EQ(timeline->getCurrentAnimationName(), "wave");
    EXPECT_EQ(hand->getPosition(), engine::Vec2(500, 500));  // the jump shows frame 30 at once
    frames(10);
    EXPECT_EQ(timeline->getCurrentFrame(), 35);
    EXPECT_FALSE(timeline->isPlaying());
    // Frame 30 holds the last position key, so the position stays there for the rest of the wave.
    EXPECT_EQ(hand->getPosition(), engine::Vec2(500, 500));
}

TEST_F(TimelineTest, UnknownNameLogsAndChangesNothing) {
    auto* timeline = handWithTimeline();
    timeline->play("slide", true);
    frames(2);
    takeLog();
    // Playing the slide has already traced an event. It is cleared so that the check below sees
    // only what the unknown name causes.
    timelineEvents.clear();
    timeline->play("dance", true);
    auto lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("dance"));
    EXPECT_THAT(lines[0], HasSubstr("hand.csb"));
    EXPECT_TRUE(timelineEvents.empty());
    EXPECT_EQ(timeline->getCurrentAnimationName(), "slide");
    EXPECT_EQ(timeline->getCurrentFrame(), 4);
    // The failed call must not pause the slide either: it goes on from 4 to 6.
    frames(1);
    EXPECT_EQ(timeline->getCurrentFrame(), 6);
}

// While frozen, the timeline writes nothing to the node, so a position set by the game survives
// director frames. After resume() the tween writes again: frame 12 gives x 120 and replaces the
// dragged position.
TEST_F(TimelineTest, GotoFrameAndPauseFreezesAndLetsTheGameMoveTheNode) {
    auto* timeline = handWithTimeline();
    timeline->play("slide", true);
    frames(2);
    timeline->gotoFrameAndPause(10);
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_EQ(timeline->getCurrentFrame(), 10);
    EXPECT_FLOAT_EQ(hand->getPositionX(), 100);
    hand->setPosition(7, 7);  // dragged while frozen
    frames(5);
    EXPECT_EQ(timeline->getCurrentFrame(), 10);
    EXPECT_EQ(hand->getPosition(), engine::Vec2(7, 7));
    // Resume goes on from the frozen frame in the same animation.
    timeline->resume();
    frames(1);
    EXPECT_EQ(timeline->getCurrentFrame(), 12);
    EXPECT_FLOAT_EQ(hand->getPositionX(), 120);
    // Frames past either end are clamped.
    timeline->gotoFrameAndPause(-5);
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
    timeline->gotoFrameAndPause(1000);
    // The upper limit is the duration of the whole timeline, 40, and not the end of the slide, 20.
    EXPECT_EQ(timeline->getCurrentFrame(), 40);
    // Frozen outside the animation, resume plays on to the end of the timeline, once.
    timeline->play("wave", true);
    // Frame 10 lies outside the wave's range of 30..35, so resume() cannot go on with the wave or
    // with its looping.
    timeline->gotoFrameAndPause(10);
    timeline->resume();
    frames(1);
    EXPECT_EQ(timeline->getCurrentFrame(), 12);
    // Twenty director frames are worth forty timeline frames, well past 40 from 12, so this also
    // shows that the run ends there and does not wrap.
    frames(20);
    EXPECT_EQ(timeline->getCurrentFrame(), 40);
    EXPECT_FALSE(timeline->isPlaying());
}

// Both calls keep the current frame and leave the node as it was last drawn. After two steps, a
// pause, one more step and a stop the frame is 6, which gives x 60.
TEST_F(TimelineTest, PauseAndStopFreezeWhereTheyAre) {
    auto* timeline = handWithTimeline();
    timeline->play("slide", false);
    frames(2);
    timeline->pause();
    frames(3);
    EXPECT_EQ(timeline->getCurrentFrame(), 4);
    timeline->resume();
    frames(1);
    EXPECT_EQ(timeline->getCurrentFrame(), 6);
    timeline->stopAnimation();
    frames(3);
    EXPECT_EQ(timeline->getCurrentFrame(), 6);
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_FLOAT_EQ(hand->getPositionX(), 60);
}

// Playing from a frame number uses the end of the timeline as the end of the range, so from 36 it
// takes two steps to reach 40 and stop.
TEST_F(TimelineTest, GotoFrameAndPlayRunsToTheEndOfTheTimeline) {
    auto* timeline = handWithTimeline();
    timeline->gotoFrameAndPlay(36, false);
    EXPECT_EQ(timeline->getCurrentAnimationName(), "");
    frames(2);
    EXPECT_EQ(timeline->getCurrentFrame(), 40);
    EXPECT_FALSE(timeline->isPlaying());
    timeline->gotoFrameAndPlay(38, true);  // loops over 38..40
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        frames(1);
        seen.push_back(timeline->getCurrentFrame());
    }
    // The range 38..40 has three frames. From 38 the first step gives 40, the next gives 42, which
    // wraps to 39, and then 41 wraps to 38.
    EXPECT_THAT(seen, ElementsAre(40, 39, 38));
}

// Game code freezes with stopAnimation(); the action manager's detach hook is out of its reach.
template <class T>
concept DetachableByHand = requires(T& action) {
    // This call is not executed. The concept is true only if the expression compiles for T from
    // here, so an inaccessible stop() makes it false.
    action.stop();
};
static_assert(!DetachableByHand<engine::ActionTimeline>);
// Guards the check above. If stop() were renamed, the concept would be false for every type and
// the first assertion would pass for the wrong reason; this one would then fail.
static_assert(DetachableByHand<engine::Action>);

TEST_F(TimelineTest, RunsOnAfterItsNodesActionsWereStoppedAndItIsRunAgain) {
    // Holds a reference, because stopAllActions() takes the timeline off the node and the test
    // goes on using it.
    engine::RefPtr<engine::ActionTimeline> timeline(handWithTimeline());
    timeline->play("slide", true);
    frames(2);
    hand->stopAllActions();
    EXPECT_EQ(timeline->getTarget(), nullptr);
    frames(2);
    // Without a target the timeline gets no steps, so it keeps frame 4 and its playing state.
    // Running it again carries on to 6 with no new play().
    EXPECT_EQ(timeline->getCurrentFrame(), 4);
    hand->runAction(timeline.get());
    settle();
    frames(1);
    EXPECT_EQ(timeline->getCurrentFrame(), 6);
    EXPECT_FLOAT_EQ(hand->getPositionX(), 60);
}

// The pace is two frames times the speed. At 0.25 the position goes 0.5, 1.0, 1.5, 2.0, and the
// whole part is reported: 0, 1, 1, 2. Dropping the fraction at each step would leave it on 0 for
// good.
TEST_F(TimelineTest, TimeSpeedScalesThePaceAndCarriesFractions) {
    auto* timeline = handWithTimeline();
    timeline->play("slide", false);
    timeline->setTimeSpeed(0.25f);  // half a frame per director frame
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        frames(1);
        seen.push_back(timeline->getCurrentFrame());
    }
    EXPECT_THAT(seen, ElementsAre(0, 1, 1, 2));
    timeline->setTimeSpeed(1.5f);  // three frames per director frame
    frames(2);
    // Two steps of three frames from 2 give 8.
    EXPECT_EQ(timeline->getCurrentFrame(), 8);
    EXPECT_FLOAT_EQ(timeline->getTimeSpeed(), 1.5f);
    // A negative speed does not play backwards: the frame stands still, while the timeline still
    // counts as playing.
    timeline->setTimeSpeed(-2);
    frames(2);
    EXPECT_EQ(timeline->getCurrentFrame(), 8);
    EXPECT_TRUE(timeline->isPlaying());
}

// Lookup reads the file's animation list and does not need anything to be playing. An unknown name
// gives a null pointer, so callers must check it before reading the range.
TEST_F(TimelineTest, AnimationLookupGivesStartAndEnd) {
    auto* timeline = handWithTimeline();
    const engine::AnimationInfo* wave = timeline->getAnimationInfo("wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->startIndex, 30);
    EXPECT_EQ(wave->endIndex, 35);
    EXPECT_TRUE(timeline->isAnimationInfoExists("slide"));
    EXPECT_FALSE(timeline->isAnimationInfoExists("dance"));
    EXPECT_EQ(timeline->getAnimationInfo("dance"), nullptr);
    // The declared duration of 40 is kept although the last animation ends on 38.
    EXPECT_EQ(timeline->getDuration(), 40);
    EXPECT_EQ(timeline->getAnimationInfos().size(), 3u);
}

// Two timelines made from one file keep separate frames, ranges and loop flags while they act on
// the same tree. Both carry the arm track, so the test also checks that the breathing one does not
// overwrite what the main one shows.
TEST_F(TimelineTest, TwoTimelinesOnOneNodeRunIndependently) {
    write("baby.csb", R"({
      "root": {"name": "baby", "children": [{"name": "chest"}, {"name": "arm"}]},
      "timeline": {"duration": 100,
        "animations": [{"name": "breath", "start": 0, "end": 9}, {"name": "wave", "start": 50, "end": 90}],
        "tracks": {
          "chest": {"scale": [{"frame": 0, "value": 1, "tween": true}, {"frame": 9, "value": [1.9, 1]}]},
          "arm": {"rotation": [{"frame": 0, "value": 0}, {"frame": 50, "value": 0, "tween": true},
                               {"frame": 90, "value": 80}]}
        }}})");
    engine::Node* baby = engine::SceneReader::createNode("baby.csb");
    scene->addChild(baby);
    auto* breathing = engine::ActionTimeline::create("baby.csb");
    auto* main = engine::ActionTimeline::create("baby.csb");
    baby->runAction(breathing);
    baby->runAction(main);
    settle();
    breathing->play("breath", true);
    main->play("wave", false);
    frames(3);
    EXPECT_EQ(breathing->getCurrentFrame(), 6);
    EXPECT_EQ(main->getCurrentFrame(), 56);
    // Frame 6 of 9 on a tween from 1 to 1.9 gives 1 + 0.9 * 6/9 = 1.6. The first key's single
    // number stands for both axes.
    EXPECT_FLOAT_EQ(baby->getChildByName("chest")->getScaleX(), 1.6f);
    // The wave is on frame 56, 6 of the 40 frames between the keys on 50 and 90, so the arm is at
    // 80 * 6/40 = 12.
    EXPECT_FLOAT_EQ(baby->getChildByName("arm")->getRotation(), 12);
    main->gotoFrameAndPause(60);
    frames(3);
    EXPECT_EQ(breathing->getCurrentFrame(), 2);  // 6, 8, then around: 0, 2
    EXPECT_EQ(main->getCurrentFrame(), 60);
    // Frame 60 is 10/40 of the way to 80. The breathing timeline has wrapped by now, but its arm
    // key on frame 0 was its current key all along, so it is not applied again.
    EXPECT_FLOAT_EQ(baby->getChildByName("arm")->getRotation(), 20);
    // The main timeline holds the arm; the breathing one goes round and round without touching it.
    main->gotoFrameAndPause(95);
    // Frame 95 is past the last arm key and holds 80. Meanwhile breathing goes from 2 by 24
    // frames, and 26 in rounds of ten leaves 6.
    frames(12);
    EXPECT_FLOAT_EQ(baby->getChildByName("arm")->getRotation(), 80);
    EXPECT_EQ(breathing->getCurrentFrame(), 6);
}

// A timeline resolves its track paths from the node it runs on, so one skeleton file can drive a
// character that was built from a different scene file. The path \"mainBone/tail\" matches no node
// here and must not disturb the other tracks.
TEST_F(TimelineTest, SkeletonTimelineDrivesACharacterInsideAnotherTree) {
    // The skeleton file's timeline names bones relative to the character node.
    write("Armatures/babySkeleton.csb", R"({
      "root": {"kind": "Skeleton", "name": "skeleton", "children": [{"kind": "Bone", "name": "mainBone",
        "children": [{"kind": "Bone", "name": "headBone"}]}]},
      "timeline": {"animations": [{"name": "nod", "start": 0, "end": 4}],
        "tracks": {
          "mainBone/headBone": {"rotation": [{"frame": 0, "value": 0, "tween": true}, {"frame": 4, "value": 20}],
                                "visible": [{"frame": 4, "value": false}]},
          "mainBone/tail": {"rotation": [{"frame": 0, "value": 90}]}
        }}})");
    write("scenes/bedroom.csb", R"({"root": {"name": "bedroom", "children": [
        {"name": "part2", "children": [{"kind": "Skeleton", "name": "baby", "position": [300, 200], "children": [
          {"kind": "Bone", "name": "mainBone", "children": [{"kind": "Bone", "name": "headBone"}]}]}]},
        {"name": "mainBone", "children": [{"name": "headBone"}]}]}})");
    // Both search paths are needed because the two files are loaded by bare name from different
    // folders.
    engine::Files::instance().addSearchPath("Armatures");
    engine::Files::instance().addSearchPath("scenes");
    engine::Node* bedroom = engine::SceneReader::createNode("bedroom.csb");
    ASSERT_NE(bedroom, nullptr);
    scene->addChild(bedroom);
    engine::Node* baby = bedroom->getChildByName("part2")->getChildByName("baby");
    auto* timeline = engine::ActionTimeline::create("babySkeleton.csb");
    ASSERT_NE(timeline, nullptr);
    baby->runAction(timeline);
    settle();
    timeline->play("nod", false);
    frames(1);
    engine::Node* head = baby->getChildByName("mainBone")->getChildByName("headBone");
    // Halfway between the keys on 0 and 4, so half of 20.
    EXPECT_FLOAT_EQ(head->getRotation(), 10);
    frames(1);
    EXPECT_FLOAT_EQ(head->getRotation(), 20);
    // The only visible key is on frame 4, which this step has just reached.
    EXPECT_FALSE(head->isVisible());
    // The bedroom's own "mainBone/headBone" is not the baby's: untouched.
    engine::Node* other = bedroom->getChildByName("mainBone")->getChildByName("headBone");
    EXPECT_FLOAT_EQ(other->getRotation(), 0);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(baby->getPosition(), engine::Vec2(300, 200));
    ASSERT_EQ(timelineEvents.size(), 1u);
    // The traced path runs from the top of the loaded tree down to the node the timeline runs on.
    EXPECT_EQ(timelineEvents[0].str("node"), "bedroom/part2/baby");
}

// Pictures cannot be blended, so the key marked as tween switches at its frame like the others.
// The \"plain\" node is not a sprite, and its picture track must do no harm. The two pictures
// differ in height so that the size shows which one is set.
TEST_F(TimelineTest, PictureKeysChangeSpritePictures) {
    writePicture("eyeOpen.png", 4, 4);
    writePicture("eyeClosed.png", 4, 1);
    write("face.csb", R"({
      "root": {"name": "face", "children": [{"kind": "Sprite", "name": "eye", "picture": "eyeOpen.png"},
                                            {"name": "plain"}]},
      "timeline": {"animations": [{"name": "blink", "start": 0, "end": 6}],
        "tracks": {"eye": {"picture": [{"frame": 0, "value": "eyeOpen.png"}, {"frame": 2, "value": "eyeClosed.png"},
                                       {"frame": 4, "value": "eyeOpen.png", "tween": true}]},
                   "plain": {"picture": [{"frame": 0, "value": "eyeClosed.png"}]}}}})");
    engine::Node* face = engine::SceneReader::createNode("face.csb");
    scene->addChild(face);
    auto* timeline = engine::ActionTimeline::create("face.csb");
    face->runAction(timeline);
    settle();
    timeline->play("blink", true);
    auto* eye = dynamic_cast<engine::Sprite*>(face->getChildByName("eye"));
    frames(1);
    // Frame 2 shows the closed eye, frame 4 the open one again.
    EXPECT_EQ(eye->getContentSize(), engine::Size(4, 1));
    frames(1);
    EXPECT_EQ(eye->getContentSize(), engine::Size(4, 4));
}

// Each play() on an attached timeline traces one event at once, without waiting for a director
// frame. Nodes without a name are left out of the path: the layer and the node between root and
// baby do not appear.
TEST_F(TimelineTest, PlayTracesTheNodePathAnimationAndLoop) {
    write("scenes/game.csb", R"({"root": {"name": "root", "children": [
        {"children": [{"name": "baby", "children": []}]}]},
      "timeline": {"animations": [{"name": "breath", "start": 0, "end": 3}, {"name": "hug", "start": 4, "end": 8}]}})");
    engine::Files::instance().addSearchPath("scenes");
    auto* layer = engine::Layer::create();  // unnamed, like a scene's layer
    scene->addChild(layer);
    engine::Node* root = engine::SceneReader::createNode("game.csb");
    layer->addChild(root);
    engine::Node* baby = root->getChildren()[0]->getChildByName("baby");
    auto* timeline = engine::ActionTimeline::create("game.csb");
    baby->runAction(timeline);
    timeline->play("breath", true);
    timeline->play("hug", false);
    ASSERT_EQ(timelineEvents.size(), 2u);
    // Compares the JSON from the \"ev\" key onwards, so fields before it do not matter. The order
    // of the keys and the unquoted boolean do.
    EXPECT_EQ(timelineEvents[0].toJson().substr(timelineEvents[0].toJson().find("\"ev\"")),
              R"("ev":"timeline","node":"root/baby","anim":"breath","loop":true})");
    EXPECT_EQ(timelineEvents[1].str("anim"), "hug");
    EXPECT_EQ(*timelineEvents[1].field("loop"), engine::TraceValue(false));
}

// Calls made before the timeline has a target are remembered but cannot touch a node or trace.
// Only the last state counts once it is attached: the hand goes straight to frame 30 of the wave,
// and frame 10 is not shown or traced.
TEST_F(TimelineTest, PlayBeforeRunningShowsAndTracesWhenAttached) {
    hand = engine::SceneReader::createNode("hand.csb");
    scene->addChild(hand);
    auto* timeline = engine::ActionTimeline::create("hand.csb");
    timeline->gotoFrameAndPause(10);
    timeline->play("wave", false);
    EXPECT_TRUE(timelineEvents.empty());
    EXPECT_EQ(hand->getPosition(), engine::Vec2(0, 0));
    hand->runAction(timeline);
    // This is checked before settle(), so the pose must be set inside runAction().
    EXPECT_EQ(hand->getPosition(), engine::Vec2(500, 500));
    ASSERT_EQ(timelineEvents.size(), 1u);
    EXPECT_EQ(timelineEvents[0].str("node"), "hand");
    settle();
    frames(1);
    EXPECT_EQ(timeline->getCurrentFrame(), 32);
}

// A timeline on a node outside the running scene keeps its playing state but does not advance, and
// the waiting time is not caught up later: three frames after joining the scene it is on 6.
TEST_F(TimelineTest, WaitsWhileItsNodeIsOffStage) {
    hand = engine::SceneReader::createNode("hand.csb");
    // The hand has no parent yet, so the test keeps it alive itself until the scene has taken it
    // with addChild().
    hand->retain();
    auto* timeline = engine::ActionTimeline::create("hand.csb");
    hand->runAction(timeline);
    timeline->play("slide", true);
    frames(3);
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
    scene->addChild(hand);
    hand->release();
    settle();
    frames(3);
    EXPECT_EQ(timeline->getCurrentFrame(), 6);
}

// The last-frame callback runs inside the timeline's own step, so it may start another animation
// or take away the node the timeline is working on. Both must leave the timeline in a consistent
// state.
TEST_F(TimelineTest, CallbacksMayPlayAgainOrRemoveTheNode) {
    auto* timeline = handWithTimeline();
    timeline->setLastFrameCallFunc([timeline] { timeline->play("wave", true); });
    timeline->play("slide", false);
    frames(10);
    EXPECT_EQ(timeline->getCurrentAnimationName(), "wave");
    // The new animation starts on its first frame; the step that ended the slide does not push it
    // further.
    EXPECT_EQ(timeline->getCurrentFrame(), 30);
    frames(1);
    EXPECT_EQ(timeline->getCurrentFrame(), 32);

    // Removing the node from inside the callback is safe: the timeline stops with it.
    engine::RefPtr<engine::ActionTimeline> kept(timeline);
    // These references keep both objects readable after the removal, when the scene no longer
    // holds the hand.
    engine::RefPtr<engine::Node> keptHand(hand);
    timeline->setLastFrameCallFunc([this] { hand->removeFromParent(); });
    timeline->play("still", false);
    // The first frame ends the one-frame animation and removes the hand, and the second shows that
    // the director carries on without it.
    frames(2);
    EXPECT_EQ(hand->getParent(), nullptr);
    EXPECT_EQ(kept->getTarget(), nullptr);
}

// Events fire for frames that a step passes over, not just for those it lands on: the steps land
// on 2, 4 and 0, yet 3 and 5 are heard. They come in frame order across tracks, and a wrap reports
// the end of the old round before the start of the new one.
TEST_F(TimelineTest, FrameEventsFireForEveryFrameReached) {
    write("events.csb", R"({
      "root": {"name": "stage", "children": [{"name": "bell"}]},
      "timeline": {"animations": [{"name": "ring", "start": 0, "end": 5}],
        "tracks": {"bell": {"event": [{"frame": 0, "value": "start"}, {"frame": 3, "value": "ding"},
                                      {"frame": 5, "value": "end"}]},
                   "nobody": {"event": [{"frame": 4, "value": "lost"}]}}}})");
    engine::Node* stage = engine::SceneReader::createNode("events.csb");
    scene->addChild(stage);
    auto* timeline = engine::ActionTimeline::create("events.csb");
    stage->runAction(timeline);
    settle();
    std::vector<std::string> heard;
    timeline->setFrameEventCallFunc([&](const engine::FrameEvent& event) {
        // The node is null when the track's path matches nothing, as for \"nobody\". The event
        // still fires, so handlers must check the pointer.
        heard.push_back(event.name + "@" + std::to_string(event.frame) +
                        (event.node ? ":" + event.node->getName() : ""));
    });
    timeline->play("ring", true);
    frames(3);  // 0 (start) .. 2, 4 .. 5 wraps to 0
    EXPECT_THAT(heard, ElementsAre("start@0:bell", "ding@3:bell", "lost@4", "end@5:bell", "start@0:bell"));
}

// A declared duration that is too short is raised to the end of the longest animation, from 10 to
// 30. The key on frame 80 does not extend it further. The file has no tree, which a timeline does
// not need.
TEST_F(TimelineTest, TheDurationCoversEveryAnimation) {
    write("short.csb",
          R"({"timeline": {"duration": 10, "animations": [{"name": "long", "start": 5, "end": 30}],
        "tracks": {"": {"rotation": [{"frame": 80, "value": 1}]}}}})");
    auto* timeline = engine::ActionTimeline::create("short.csb");
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->getDuration(), 30);
}

// At the written rate one director frame would be worth about 33 billion timeline frames, more
// than a 32-bit integer holds. The step must therefore be limited without overflow and without
// walking through the frames one by one.
TEST_F(TimelineTest, AnyPaceMovesInOneStepAndFiresEachEventAtMostTwice) {
    write("fast.csb", R"({"root": {"name": "fast"},
      "timeline": {"fps": 1e12, "animations": [{"name": "all", "start": 0, "end": 1000000000},
                                              {"name": "ten", "start": 0, "end": 9}],
        "tracks": {"": {"event": [{"frame": 5, "value": "five"}, {"frame": 7, "value": "seven"}]}}}})");
    engine::Node* fast = engine::SceneReader::createNode("fast.csb");
    scene->addChild(fast);
    auto* timeline = engine::ActionTimeline::create("fast.csb");
    fast->runAction(timeline);
    settle();
    std::vector<std::string> heard;
    timeline->setFrameEventCallFunc([&](const engine::FrameEvent& event) { heard.push_back(event.name); });
    timeline->play("all", false);
    frames(1);
    // An animation played once is clamped to its end, and each event on the way fires a single
    // time.
    EXPECT_EQ(timeline->getCurrentFrame(), 1000000000);
    EXPECT_FALSE(timeline->isPlaying());
    EXPECT_THAT(heard, ElementsAre("five", "seven"));
    heard.clear();
    timeline->play("ten", true);
    frames(1);
    EXPECT_TRUE(timeline->isPlaying());
    // In a ten-frame loop the same step covers a huge number of rounds. The events are reported
    // for two rounds at most, which keeps the number of callbacks bounded.
    EXPECT_THAT(heard, ElementsAre("five", "seven", "five", "seven"));
}

// A file with only a tree is valid and gives a timeline with nothing to play, not null. Callers
// can create one without first checking what the file holds.
TEST_F(TimelineTest, AFileWithoutTimelineGivesAnEmptyOne) {
    write("plain.csb", R"({"root": {"name": "plain"}})");
    auto* timeline = engine::ActionTimeline::create("plain.csb");
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->getDuration(), 0);
    EXPECT_TRUE(timeline->getAnimationInfos().empty());
}

// Bad entries are dropped one at a time, so the good animation and the one good key survive. Only
// the unknown property \"colour\" is logged; the bad keys, the bad animation entries and the
// non-list opacity track are skipped silently.
TEST_F(TimelineTest, MalformedTracksAndKeysAreSkipped) {
    write("messy.csb", R"({
      "root": {"name": "messy"},
      "timeline": {"fps": "fast", "duration": "long",
        "animations": [{"name": "go", "start": 2, "end": 12}, {"start": 0, "end": 1}, "x",
                       {"name": "back", "start": 9, "end": 3}, {"name": "go", "start": 50, "end": 60}],
        "tracks": {"": {"position": [{"frame": 0, "value": "left"}, {"value": [5, 5]}, {"frame": 4, "value": [8, 8]}],
                        "colour": [{"frame": 0, "value": 1}],
                        "opacity": "none"}}}})");
    auto* timeline = engine::ActionTimeline::create("messy.csb");
    ASSERT_NE(timeline, nullptr);
    auto lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("colour"));
    // The text value for fps is ignored and the default of 60 used.
    EXPECT_EQ(timeline->getFps(), 60);
    EXPECT_EQ(timeline->getDuration(), 12);  // the last frame any animation or key reaches
    // The nameless entry, the plain string and the repeated \"go\" are dropped, which leaves
    // \"go\" and \"back\".
    ASSERT_EQ(timeline->getAnimationInfos().size(), 2u);
    EXPECT_EQ(timeline->getAnimationInfo("go")->startIndex, 2);  // the first of a repeated name wins
    EXPECT_EQ(timeline->getAnimationInfo("back")->endIndex, 9);  // an end before the start is the start

    engine::Node* messy = engine::SceneReader::createNode("messy.csb");
    scene->addChild(messy);
    messy->runAction(timeline);
    timeline->gotoFrameAndPause(4);
    // The key on frame 4 is the only usable one in its track. The key without a frame must not
    // count as frame 0, nor its value reach the node.
    EXPECT_EQ(messy->getPosition(), engine::Vec2(8, 8));
}

}  // namespace
}  // namespace scenetest
