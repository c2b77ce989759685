// Activity 1 without its assets: an empty room that logs what is missing and takes touches harmlessly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "activities/game_play_scene_first.h"
#include "activity_fixture.h"

namespace {

using activitytest::ActivityTest;

// Runs the activity with its asset root pointing at an empty folder, so its scene file cannot be
// found there.
class EmptyAssetsTest : public ActivityTest {
  protected:
    void SetUp() override {
        ActivityTest::SetUp();
        // The process id keeps test processes running side by side out of each other's folder. The
        // roots are set after the base SetUp, so they replace any it chose.
        empty = std::filesystem::temp_directory_path() / ("activity1_empty_" + std::to_string(::getpid()));
        std::filesystem::create_directories(empty);
        engine::Files::instance().setDefaultRoots({empty.string()});
    }
    void TearDown() override {
        ActivityTest::TearDown();
        std::filesystem::remove_all(empty);
    }
    bool logged(const std::string& part) const {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    std::filesystem::path empty;
};

TEST_F(EmptyAssetsTest, AMissingSceneFileGivesAnEmptyRoomThatTakesTouchesHarmlessly) {
    engine::Scene* scene = GamePlaySceneFirst::createScene();
    ASSERT_NE(scene, nullptr);
    // The cast is unchecked: it relies on createScene adding the activity's layer as the first
    // child.
    auto* activity = static_cast<GamePlaySceneFirst*>(scene->getChildren().front());
    engine::Director::instance().runWithScene(scene);
    EXPECT_TRUE(logged("gamePalyScene1.csb"));
    runFrames(100);  // past the intro: the curtain's step is on, with nothing to tap
    // Each pass is a full drag from a different start to the same end. The pieces must still be
    // waiting afterwards, so none was picked up.
    for (engine::Vec2 p : {engine::Vec2{300, 500}, engine::Vec2{130.66f, 316.16f}, engine::Vec2{480, 100}}) {
        touchDown(p);
        touchMove({600, 100});
        touchUp({600, 100});
    }
    runFrames(60);
    for (int i = 0; i < GamePlaySceneFirst::kItems; ++i)
        EXPECT_EQ(activity->item(i).state(), CarriedPiece::State::waiting);
    // The one scene event is from runWithScene above; a second would mean that a touch left the
    // activity.
    EXPECT_EQ(eventsNamed("scene").size(), 1u) << "still the activity";
}

}  // namespace
