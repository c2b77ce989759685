// Activity 2 beyond what its play scripts show: the first hint's delay with the gate open, the photo
// written as a real picture of the frame, and a capture that fails.
#include <array>
#include <optional>

#include "activities/game_play_scene_second.h"
#include "activities/scene_photo.h"
#include "game/activity2/activity2_fixture.h"

namespace {

using activity2test::Activity2Test;
using activity2test::pixelAt;

class SecondActivityTest : public Activity2Test {
  protected:
    void start() {
        engine::Scene* scene = GamePlaySceneSecond::createScene();
        ASSERT_NE(scene, nullptr);
        engine::Director::instance().runWithScene(scene);
        layer = dynamic_cast<GamePlaySceneSecond*>(scene->getChildren().front());
        ASSERT_NE(layer, nullptr);
    }
    // The exit dialog keeps the gate closed for its first 3 s; these tests open it themselves.
    void openGate() { layer->enableSceneTouch(); }
    int diaperTaps() const { return countEvents("timeline", "anim", "leftDiaperChange"); }

    static constexpr engine::Vec2 kDiaperArea{600, 235};
    static constexpr engine::Vec2 kCaptureButton{97, 579};
    GamePlaySceneSecond* layer = nullptr;
};

TEST_F(SecondActivityTest, TheDiaperAnswersOnlyOnceItsHintHasCome) {
    start();
    openGate();
    runFrames(30);  // 1 s: the hint comes at 2 s
    tap(kDiaperArea);
    EXPECT_EQ(diaperTaps(), 0);
    EXPECT_FALSE(layer->leftTabEnabled());
    // The touch burst still fires: only the task is not there yet.
    EXPECT_GE(countEvents("particles", "file", "particles/click.plist"), 1);

    runFrames(30);  // 2 s
    EXPECT_TRUE(layer->leftTabEnabled());
    openGate();
    tap(kDiaperArea);
    EXPECT_EQ(diaperTaps(), 1);
    EXPECT_FALSE(layer->leftTabEnabled());
    tap(kDiaperArea);  // the right tab comes 0.67 s later, not on the same finger
    EXPECT_EQ(countEvents("timeline", "anim", "rightDiaperChange"), 0);
}

TEST_F(SecondActivityTest, ThePhotoIsAPictureOfTheFrameWithoutItsButtons) {
    drawHeadless(960, 640);
    start();
    runFrames(200);  // past the interstitial overlay and the dialog's closed gate
    tap(kCaptureButton);
    EXPECT_FALSE(layer->isSceneTouchEnable());
    runFrames(3);  // drawn, captured, written, called back

    std::optional<engine::Image> photo = engine::decodePngFile((folder / "GalleryImageName.png").string());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width, 960);
    EXPECT_EQ(photo->height, 640);
    // Rows are top first: design y is 640 - row. The bin is there (beside its label), the home button is not.
    EXPECT_EQ(pixelAt(*photo, 195, 640 - 75), (std::array<int, 4>{0x27, 0xae, 0x60, 255}));
    EXPECT_EQ(pixelAt(*photo, 35, 640 - 579), (std::array<int, 4>{0xfd, 0xe2, 0xe4, 255}));

    EXPECT_TRUE(layer->isSceneTouchEnable());
    ASSERT_NE(layer->lastPhoto(), nullptr);
    EXPECT_EQ(layer->lastPhoto()->getParent(), layer);
    EXPECT_TRUE(layer->frame().homeButton()->isVisible());
    runFrames(90);  // 1 s shown, 1 s shrinking, 0.2 s, then it lies under the scene
    EXPECT_EQ(layer->lastPhoto()->getPosition(), kPhotoLandsAt);
    EXPECT_EQ(layer->lastPhoto()->getLocalZOrder(), kPhotoLandedZ);
}

TEST_F(SecondActivityTest, AFailedCaptureReopensTheGateAndBringsTheButtonsBack) {
    start();  // no GL renderer: the capture cannot be taken
    runFrames(100);
    tap(kCaptureButton);
    EXPECT_FALSE(layer->isSceneTouchEnable());
    EXPECT_FALSE(layer->frame().homeButton()->isVisible());
    runFrames(2);

    EXPECT_TRUE(layer->isSceneTouchEnable());
    EXPECT_EQ(layer->lastPhoto(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "GalleryImageName.png"));
    for (engine::Sprite* button :
         {layer->frame().homeButton(), layer->frame().nextButton(), layer->frame().captureButton()})
        EXPECT_TRUE(button->isVisible());
    // The activity goes on.
    tap(kDiaperArea);
    EXPECT_EQ(diaperTaps(), 1);
}

}  // namespace
