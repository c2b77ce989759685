/*
 * Checks how a list of pictures plays on a sprite and which lists are refused. The fixture writes
 * pictures whose size encodes their number, frameFiles turns numbers into file names, and run
 * plays an action while noting the picture shown at its start and after each game frame. Expected
 * lists therefore hold one entry more than the frame count passed to run, with three entries to a
 * picture at 0.1 s.
 */
#include "drawables_fixture.h"
#include "engine/core/actions.h"

namespace {

using drawtest::DrawablesTest;
using engine::Animate;
using engine::Animation;
using engine::Sprite;

class AnimationTest : public DrawablesTest {
  protected:
    void SetUp() override {
        DrawablesTest::SetUp();
        // Frame i is (i + 1) pixels square, so the sprite's size tells which frame it shows.
        for (int i = 0; i < 3; ++i)
            writePicture("ani/" + std::to_string(i) + ".png", i + 1, i + 1);
        sprite = Sprite::create("ani/0.png");
        scene->addChild(sprite);
    }

    std::vector<std::string> frameFiles(std::initializer_list<int> order) {
        std::vector<std::string> files;
        for (int i : order)
            files.push_back("ani/" + std::to_string(i) + ".png");
        return files;
    }

    int shownFrame() const { return static_cast<int>(sprite->getContentSize().width) - 1; }

    // Starts the action now and records the frame shown at its start and after each of `count` frames.
    std::vector<int> run(engine::Action* action, int count) {
        // Takes SetUp's picture off first, then flushes the director after the action is added, so
        // entry 0 is noted before a game frame has passed.
        sprite->setTexture(static_cast<engine::Texture2D*>(nullptr));
        sprite->runAction(action);
        engine::Director::instance().flushPending();
        std::vector<int> shown{shownFrame()};
        for (int i = 0; i < count; ++i) {
            frames(1);
            shown.push_back(shownFrame());
        }
        return shown;
    }

    Sprite* sprite = nullptr;
};

TEST_F(AnimationTest, ShowsEachFrameFromItsStartTimeAndKeepsTheLast) {
    Animation* animation = Animation::create(frameFiles({0, 1, 2}), 0.1f);
    ASSERT_NE(animation, nullptr);
    Animate* animate = Animate::create(animation);
    EXPECT_NEAR(animate->getDuration(), 0.3, 1e-6);
    // 30 frames a second: three frames of the game per picture.
    EXPECT_EQ(run(animate, 11), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimationTest, FollowsTheOrderOfTheListAndItsLoops) {
    // Two loops of three pictures last 2 * 3 * 0.1 = 0.6 s, or 18 frames; the last two of the 20
    // entries show picture 0 staying up after the end.
    Animation* reversed = Animation::create(frameFiles({2, 1, 0}), 0.1f, 2);
    ASSERT_NE(reversed, nullptr);
    EXPECT_NEAR(reversed->getDuration(), 0.6, 1e-6);
    EXPECT_EQ(run(Animate::create(reversed), 19),
              (std::vector<int>{2, 2, 2, 1, 1, 1, 0, 0, 0, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0}));
}

// The frame animation of the game's toolkit: the list played once, the whole repeated n times.
TEST_F(AnimationTest, RepeatsAsAWholeInsideARepeat) {
    Animation* animation = Animation::create(frameFiles({2, 1, 0}), 0.1f);
    EXPECT_EQ(run(engine::Repeat::create(Animate::create(animation), 2), 19),
              (std::vector<int>{2, 2, 2, 1, 1, 1, 0, 0, 0, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimationTest, AMissingFrameIsSkippedWithOneLogLineAndKeepsItsTime) {
    auto files = frameFiles({0, 1, 2});
    files[1] = "ani/missing.png";
    Animation* animation = Animation::create(files, 0.1f);
    ASSERT_NE(animation, nullptr);
    auto lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ani/missing.png"), std::string::npos);
    // The entry stays in the list with a null texture instead of being dropped, so picture 2 still
    // starts at 0.2 s, which is entry 6.
    EXPECT_EQ(animation->getFrames()[1].texture.get(), nullptr);
    // The first picture stays up through the missing frame's time.
    EXPECT_EQ(run(Animate::create(animation), 9), (std::vector<int>{0, 0, 0, 0, 0, 0, 2, 2, 2, 2}));
}

TEST_F(AnimationTest, UnusableAnimationsAreRefusedAndOtherNodesAreLeftAlone) {
    EXPECT_EQ(Animation::create({}, 0.1f), nullptr);
    EXPECT_EQ(Animation::create(frameFiles({0}), 0), nullptr);
    EXPECT_EQ(Animate::create(nullptr), nullptr);

    engine::Node* node = engine::Node::create();
    scene->addChild(node);
    // Two pictures of 0.1 s would end after 6 frames, so after 10 the action is gone. A single log
    // line shows that the complaint is not repeated each frame.
    node->runAction(Animate::create(Animation::create(frameFiles({0, 1}), 0.1f)));
    frames(10);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    auto lines = takeLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not a sprite"), std::string::npos);
}

TEST_F(AnimationTest, KeepsItsPicturesWhenTheCacheIsPurged) {
    Animation* animation = Animation::create(frameFiles({0, 1, 2}), 0.1f);
    // The animation must hold its textures itself, since the cache gives up its own here. Entry 6
    // is 0.2 s in, the start of picture 2.
    engine::TextureCache::instance().removeAllTextures();
    EXPECT_EQ(run(Animate::create(animation), 6).back(), 2);
}

}  // namespace
