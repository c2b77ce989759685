// The shared task mechanics: timed chains, carried pieces and their guarded return, rubbing, taps,
// celebrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "activities/activity_mechanics.h"
#include "activity_fixture.h"

namespace {

using activitytest::ActivityTest;
using activitytest::BareLayer;
using engine::Vec2;

// Every test starts with one bare layer in a running scene. Chains, flights home and settle steps
// advance as frames run, so a test acts, runs an exact number of frames at 1/30 s, then looks at
// the state, the positions or the trace.
class MechanicsTest : public ActivityTest {
  protected:
    void SetUp() override {
        ActivityTest::SetUp();
        scene = engine::Scene::create();
        layer = createLayer<BareLayer>();
        ASSERT_NE(layer, nullptr);
        scene->addChild(layer);
        engine::Director::instance().runWithScene(scene);
    }
    // A 64 x 64 piece of the layer at `at`.
    engine::Sprite* addPiece(Vec2 at) {
        // Its size is set by hand because the sprite has no picture; the pick and tap points in
        // these tests are hit against it.
        engine::Sprite* piece = engine::Sprite::create();
        piece->setContentSize({64, 64});
        piece->setPosition(at);
        layer->addChild(piece);
        return piece;
    }
    engine::Scene* scene = nullptr;
    BareLayer* layer = nullptr;
};

TEST_F(MechanicsTest, ChainedWaitsAddUpToTheFrameOfTheirSum) {
    // 0.25 + 0.5 + 0.25 s: a single call at 1 s, the first frame at or after it (frame 30 at 1/30 s).
    std::vector<double> calls;
    auto now = [] { return engine::Director::instance().getGameTime(); };
    // The first wait ends between frame 7 (0.233 s) and frame 8 (0.267 s), so its step runs late
    // on frame 8. That lateness must not add up: waits rounded up one by one would take 8 + 15 + 8
    // = 31 frames, while the sum of 1 s ends on frame 30.
    StepChain(layer)
        .wait(0.25f)
        .then([&] { calls.push_back(now()); })
        .wait(0.5f)
        .wait(0.25f)
        .then([&] { calls.push_back(now()); })
        .run();
    runFrames(29);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0], 0.2667, 0.001);  // frame 8
    runFrames(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NEAR(calls[1], 1.0, 0.001);
}

TEST_F(MechanicsTest, StoppingTheLayersActionsDropsThePendingSteps) {
    int calls = 0;
    // The step is due on frame 15. The actions are stopped after frame 5, and the 30 frames that
    // follow run well past the due time.
    StepChain(layer).wait(0.5f).then([&] { ++calls; }).run();
    runFrames(5);
    layer->stopAllActions();
    runFrames(30);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(StepChain(layer).run(), nullptr) << "an empty chain runs nothing";
}

TEST_F(MechanicsTest, AReleasedPieceFliesHomeAndIsReadyAgainWithItsHint) {
    const Vec2 home{100, 100};
    CarriedPiece piece;
    // Setup leaves the piece switched off, so a touch right on it is refused until enable().
    piece.setup(layer, addPiece(home), home);
    EXPECT_FALSE(piece.pick(home)) << "its step has not come";
    piece.enable();
    ASSERT_TRUE(piece.pick(home));
    piece.follow({400, 300});
    EXPECT_EQ(piece.node()->getPosition(), Vec2(400, 300));

    int hints = 0;
    // The first time is the flight home, the second the delay before the callback. Both are 0.5 s,
    // so frame 15 ends the flight and settles the piece, and frame 14 must still show neither.
    piece.release(0.5f, 0.5f, [&] { ++hints; });
    EXPECT_EQ(piece.state(), CarriedPiece::State::returning);
    // Ready covers the returning state too, which is what lets a player catch a piece in flight.
    EXPECT_TRUE(piece.isReady());
    runFrames(14);
    EXPECT_EQ(hints, 0);
    EXPECT_NE(piece.node()->getPosition(), home);
    runFrames(1);
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(piece.state(), CarriedPiece::State::ready);
    EXPECT_NEAR(piece.node()->getPositionX(), home.x, 0.01);
    EXPECT_NEAR(piece.node()->getPositionY(), home.y, 0.01);
}

// The return step used to fire whatever happened to the piece meanwhile: it replayed the hint over the
// success animation, or hid a tool that was in the player's hand again.
TEST_F(MechanicsTest, AReturnStepDoesNotActOnAPieceHeldAgainOrDone) {
    for (bool deliverAfterwards : {false, true}) {
        SCOPED_TRACE(deliverAfterwards ? "picked again, then delivered" : "picked again and held");
        const Vec2 home{100, 100};
        CarriedPiece piece;
        // The piece starts away from home, so the flight has a distance to cover and a stopped
        // flight can be told from a finished one.
        piece.setup(layer, addPiece({400, 300}), home);
        piece.enable();
        ASSERT_TRUE(piece.pick({400, 300}));
        int hints = 0;
        piece.release(0.5f, 0.5f, [&] { ++hints; });
        // 0.2 s into a flight of 0.5 s: the piece is between the two points and its return step is
        // still pending.
        runFrames(6);
        Vec2 inFlight = piece.node()->getPosition();
        ASSERT_TRUE(piece.pick(inFlight)) << "a piece flying home can be caught";
        if (deliverAfterwards)
            piece.finish();
        // 1 s more passes the moment when the dropped flight and its step would have ended.
        runFrames(30);
        EXPECT_EQ(hints, 0);
        EXPECT_EQ(piece.node()->getPosition(), inFlight) << "the flight home stopped";
        EXPECT_EQ(piece.state(), deliverAfterwards ? CarriedPiece::State::done : CarriedPiece::State::held);
    }
}

// The first release would settle on frame 15. The second comes after frame 10 and settles on frame
// 25, so on frame 15 the piece is returning once more. A check of the state alone would let the
// old step through; the new pick or release has to cancel it.
TEST_F(MechanicsTest, OnlyTheLatestReleaseSettlesAPiece) {
    const Vec2 home{100, 100};
    CarriedPiece piece;
    piece.setup(layer, addPiece(home), home);
    piece.enable();
    std::vector<int> settled;
    ASSERT_TRUE(piece.pick(home));
    piece.release(0, 0.5f, [&] { settled.push_back(1); });
    runFrames(10);
    ASSERT_TRUE(piece.pick(home)) << "back home at once (no flight), still ready";
    piece.release(0, 0.5f, [&] { settled.push_back(2); });
    runFrames(30);
    EXPECT_EQ(settled, std::vector<int>{2});
}

TEST_F(MechanicsTest, RubbingCountsOnlyMovesOverTheAreaAndEndsAtTheLimit) {
    // A move that finds the dirt at its limit ends the rubbing without changing it. From 30 down
    // to 10 takes 20 steps, so move 21 ends it; from 0 up to 240 takes 240 steps, so move 241
    // does. The last field is one lower when the ending move does not count.
    struct Case {
        const char* what;
        int start, step, limit;
        bool countsEndingMove;
        int movesToEnd, countedWhenEnded;
    } cases[] = {
        // Activity 1's dust: rubbed while above 20, one step a move: 235 steps, the 236th move ends it.
        {"fading above 20", 255, -1, 20, true, 236, 236},
        // Activity 2's wipe: done when below 11.
        {"fading to below 11", 30, -1, 10, true, 21, 21},
        // Activity 3's foam: filled while below 240; the ending move is not counted.
        {"filling below 240", 0, +1, 240, false, 241, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Node* area = engine::Node::create();
        area->setContentSize({200, 100});
        area->setPosition(300, 50);
        layer->addChild(area);
        engine::Sprite* dirt = addPiece({400, 100});
        dirt->setOpacity(static_cast<uint8_t>(c.start));
        engine::Sprite* second = addPiece({420, 100});
        // Only the first overlay decides the end. This one starts elsewhere to show that it merely
        // follows with its own step.
        second->setOpacity(100);
        int counter = 0;
        RubTool tool;
        tool.setup(layer, addPiece({60, 400}), {60, 400});
        // A sound on every counted move, to count them after the counter is back at 0.
        const std::string sound = std::string("sounds/") + c.what + ".mp3";
        // The settings are the limit, the number of counted moves per sound, the sound and whether
        // the ending move counts. The sound is named after the case, since the trace keeps the
        // effects of the earlier cases too.
        tool.setArea(layer, area, {{dirt, c.step}, {second, c.step}},
                     {c.limit, 1, sound.c_str(), c.countsEndingMove}, &counter);
        tool.enable();
        ASSERT_TRUE(tool.pick({60, 400}));
        tool.follow({60, 400});
        EXPECT_EQ(tool.rub(), RubTool::Rub::missed) << "away from the area";
        EXPECT_EQ(counter, 0);
        int moves = 0;
        RubTool::Rub rub = RubTool::Rub::rubbed;
        // The bound of 1000 turns a tool that never finishes into a failed check instead of an
        // endless loop.
        while (rub == RubTool::Rub::rubbed && moves < 1000) {
            // The x swings between 400 and 410, both over the area.
            tool.follow({400.0f + static_cast<float>(moves % 2) * 10, 100});
            rub = tool.rub();
            ++moves;
        }
        EXPECT_EQ(rub, RubTool::Rub::finished);
        EXPECT_EQ(moves, c.movesToEnd);
        EXPECT_EQ(counter, 0) << "back at 0 for the next tool";
        EXPECT_EQ(count("effect", "file", sound), c.countedWhenEnded);
        EXPECT_EQ(tool.state(), CarriedPiece::State::done);
        EXPECT_EQ(dirt->getOpacity(), c.limit);
        // The ending move changes nothing, hence one step fewer than moves. The three cases give
        // 100 - 235, held at 0, then 100 - 20 = 80, and 100 + 240, held at 255.
        EXPECT_EQ(second->getOpacity(), std::clamp(100 + (c.movesToEnd - 1) * c.step, 0, 255))
            << "every overlay moves by its step";
        EXPECT_EQ(tool.rub(), RubTool::Rub::missed) << "a done tool rubs no more";
    }
}

TEST_F(MechanicsTest, TheRubSoundPlaysOnEveryTwentiethCountedMove) {
    engine::Node* area = engine::Node::create();
    area->setContentSize({200, 100});
    layer->addChild(area);
    engine::Sprite* dirt = addPiece({100, 50});
    int counter = 0;
    RubTool tool;
    tool.setup(layer, addPiece({100, 50}), {100, 50});
    // Here the limit and the sound interval are both 20. The dirt starts opaque, so 60 steps leave
    // it at 195, far from the limit, and the counter is not put back to 0 during the test.
    tool.setArea(layer, area, {{dirt, -1}}, {20, 20, "sounds/rub.mp3", true}, &counter);
    tool.enable();
    ASSERT_TRUE(tool.pick({100, 50}));
    for (int i = 0; i < 59; ++i) {
        tool.follow({100, 50});
        tool.rub();
        tool.follow({100, 500});  // off the area between rubs: these moves do not count
        tool.rub();
    }
    EXPECT_EQ(counter, 59);
    // Played on counted moves 20 and 40; the move after the loop is number 60 and brings the
    // third.
    EXPECT_EQ(count("effect", "file", "sounds/rub.mp3"), 2);
    tool.follow({100, 50});
    tool.rub();
    EXPECT_EQ(count("effect", "file", "sounds/rub.mp3"), 3);
}

TEST_F(MechanicsTest, ATapStepAnswersOnceWhileItIsOn) {
    TapStep step;
    step.setup(addPiece({200, 200}));
    EXPECT_FALSE(step.tap({200, 200}));
    step.enable();
    EXPECT_FALSE(step.tap({300, 300})) << "outside the target";
    EXPECT_TRUE(step.isReady());
    // The miss before left the step on; this hit switches it off, so the same point fails next.
    EXPECT_TRUE(step.tap({200, 200}));
    EXPECT_FALSE(step.tap({200, 200}));
    TapStep missing;
    missing.enable();
    EXPECT_FALSE(missing.tap({0, 0})) << "a target missing from the scene file answers nothing";
}

TEST_F(MechanicsTest, ACelebrationBurstsTwiceASecondApart) {
    auto* first = engine::ParticleSystem::create("particles/endMiniExplosion.plist");
    auto* second = engine::ParticleSystem::create("particles/endExplosion.plist");
    ASSERT_TRUE(first && second);
    layer->addChild(first);
    layer->addChild(second);
    Celebration celebration;
    celebration.setup(layer, "sounds/completion-sound-1.mp3", first, second);
    // Taken after the particle systems are made and added, so that only events of the celebration
    // are compared.
    size_t from = trace.size();
    StepChain chain(layer);
    // The celebration adds its steps to the caller's chain and hands the chain back, so a later
    // step waits for all of them: it runs on frame 30, at 1 s.
    celebration.appendTo(chain, 2).then([&] { engine::Trace::emit("after"); });
    chain.run();
    runFrames(29);
    EXPECT_EQ(eventsSince(from), (std::vector<std::string>{"effect:sounds/completion-sound-1.mp3",
                                                           "particles:particles/endMiniExplosion.plist",
                                                           "particles:particles/endMiniExplosion.plist"}));
    runFrames(1);
    EXPECT_EQ(eventsSince(from).back(), "after");
    EXPECT_EQ(count("particles", "file", "particles/endExplosion.plist"), 1);
}

}  // namespace
