// The photo scene: the photo stretched over the whole window whatever its size and the window's, and the
// buttons alone when there is no photo.
#include <array>

#include "game/activity2/activity2_fixture.h"
#include "menus/game_play_scene_snap_shot.h"

namespace {

using activity2test::Activity2Test;
using activity2test::pixelAt;

class SnapshotTest : public Activity2Test {
  protected:
    // A photo of four coloured quarters: red top left, green top right, blue bottom left, yellow bottom
    // right.
    void writeQuarteredPhoto(int width, int height) {
        engine::Image image;
        image.width = width;
        image.height = height;
        image.rgba.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool right = x >= width / 2, bottom = y >= height / 2;
                std::array<uint8_t, 4> c = !bottom ? (right ? kGreen : kRed) : (right ? kYellow : kBlue);
                std::copy(c.begin(), c.end(), &image.rgba[(static_cast<size_t>(y) * width + x) * 4]);
            }
        ASSERT_TRUE(engine::encodePngFile(image, (folder / GamePlaySceneSnapShot::kPhotoFile).string()));
    }
    GamePlaySceneSnapShot* start() {
        engine::Scene* scene = GamePlaySceneSnapShot::createScene();
        EXPECT_NE(scene, nullptr);
        if (!scene)
            return nullptr;
        engine::Director::instance().runWithScene(scene);
        runFrames(1);
        return dynamic_cast<GamePlaySceneSnapShot*>(scene->getChildren().front());
    }
    static std::array<int, 4> rgba(std::array<uint8_t, 4> c) { return {c[0], c[1], c[2], c[3]}; }

    static constexpr std::array<uint8_t, 4> kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
        kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255};
};

TEST_F(SnapshotTest, ThePhotoCoversTheWholeWindow) {
    // A photo taken on one window shown on another, and one of the same size.
    struct Case {
        int photoWidth, photoHeight, windowWidth, windowHeight;
    } cases[] = {{480, 270, 1920, 1080}, {1920, 1080, 1920, 1080}, {960, 640, 960, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photoWidth) + " on " + std::to_string(c.windowWidth));
        engine::Director::instance().reset();
        renderer.reset();
        context.reset();
        engine::TextureCache::instance().removeAllTextures();
        drawHeadless(c.windowWidth, c.windowHeight);
        writeQuarteredPhoto(c.photoWidth, c.photoHeight);
        GamePlaySceneSnapShot* layer = start();
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->photo(), nullptr);
        EXPECT_EQ(layer->photo()->getBoundingBox(), (engine::Rect{0, 0, 960, 640}));

        engine::Image frame = renderer->readFrame();
        int w = c.windowWidth, h = c.windowHeight;
        // Corners away from the buttons (lower left): each quarter of the photo fills a quarter of the
        // window.
        EXPECT_EQ(pixelAt(frame, 2, 2), rgba(kRed));
        EXPECT_EQ(pixelAt(frame, w - 3, 2), rgba(kGreen));
        EXPECT_EQ(pixelAt(frame, w / 2 - 3, h - 3), rgba(kBlue));
        EXPECT_EQ(pixelAt(frame, w - 3, h - 3), rgba(kYellow));
        EXPECT_EQ(pixelAt(frame, w / 2 + 3, h / 2 - 3), rgba(kGreen));
    }
}

TEST_F(SnapshotTest, WithoutAPhotoOnlyTheButtonsShow) {
    drawHeadless(960, 640);
    GamePlaySceneSnapShot* layer = start();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->photo(), nullptr);
    EXPECT_TRUE(layer->photo()->isEmpty());
    engine::Image frame = renderer->readFrame();
    EXPECT_EQ(pixelAt(frame, 480, 320), (std::array<int, 4>{0, 0, 0, 255}));
    // The home button pulses at (84, 220): its centre is drawn.
    EXPECT_NE(pixelAt(frame, 84, 640 - 220), (std::array<int, 4>{0, 0, 0, 255}));
}

}  // namespace
