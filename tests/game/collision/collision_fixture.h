#pragma once
// A game process drawing headless (EGL surfaceless, Mesa), with fixture pictures written as PNG files and
// loaded through the texture cache like any asset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "collision/pixel_collision.h"
#include "engine/render.h"
#include "game/support/game_fixture.h"

namespace collisiontest {

using engine::Color4B;
using engine::Vec2;

inline constexpr Color4B kClear{0, 0, 0, 0}, kOpaqueRed{255, 0, 0, 255}, kOpaqueWhite{255, 255, 255, 255};

class CollisionTest : public gametest::GameTest {
  protected:
    // The window in pixels; the design stays 960 x 640.
    virtual engine::Size frameSize() const { return {960, 640}; }
    virtual float contentScale() const { return 1; }

    void SetUp() override {
        GameTest::SetUp();
        const engine::Size frame = frameSize();
        context =
            engine::HeadlessContext::create(static_cast<int>(frame.width), static_cast<int>(frame.height));
        ASSERT_TRUE(context);
        renderer = engine::GLRenderer::create(*context);
        ASSERT_TRUE(renderer);
        engine::Director& director = engine::Director::instance();
        director.setDesignResolutionSize(960, 640);
        director.setFrameSize(frame);
        // A picture set drawn for this density (the director itself keeps 1 for the game's pictures).
        engine::setContentScaleFactor(contentScale());
        director.setRenderer(renderer.get());
        folder = std::filesystem::temp_directory_path() /
                 ("collision-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        stage = engine::Scene::create();
        director.runWithScene(stage);
        pixels = PixelCollision::getInstance();
    }

    void TearDown() override {
        PixelCollision::destroyInstance();
        engine::Director::instance().reset();  // the scene goes, then the renderer, then the context
        engine::ReleasePool::instance().drain();
        engine::TextureCache::instance().removeAllTextures();
        renderer.reset();
        context.reset();
        std::filesystem::remove_all(folder);
        GameTest::TearDown();
    }

    // A picture of width x height pixels, colour(x, y) with y counted from the top row; written once as a
    // PNG (straight alpha) and returned as a path the texture cache loads.
    std::string picture(const std::string& name, int width, int height,
                        const std::function<Color4B(int x, int y)>& colour) {
        const std::string path = (folder / (name + ".png")).string();
        if (std::filesystem::exists(path))
            return path;
        engine::Image image;
        image.width = width;
        image.height = height;
        image.rgba.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Color4B c = colour(x, y);
                uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        EXPECT_TRUE(engine::encodePngFile(image, path));
        return path;
    }

    // Opaque red in one quadrant of a side x side picture ("tl", "tr", "bl", "br"), transparent elsewhere.
    std::string quadrant(const std::string& which, int side) {
        return picture("quadrant-" + which + "-" + std::to_string(side), side, side, [&](int x, int y) {
            const bool left = x < side / 2, top = y < side / 2;
            const bool on = (which[0] == 't') == top && (which[1] == 'l') == left;
            return on ? kOpaqueRed : kClear;
        });
    }
    // Opaque white on the left or right half only.
    std::string half(bool left, int side) {
        return picture(std::string(left ? "left-" : "right-") + std::to_string(side), side, side,
                       [=](int x, int) { return (x < side / 2) == left ? kOpaqueWhite : kClear; });
    }
    // Every pixel white with the given alpha.
    std::string flat(uint8_t alpha, int width, int height) {
        return picture(
            "flat-" + std::to_string(alpha) + "-" + std::to_string(width) + "x" + std::to_string(height),
            width, height, [=](int, int) {
                return Color4B{255, 255, 255, alpha};
            });
    }

    // A sprite of the picture on the stage (or under `parent`), centred at `position`.
    engine::Sprite* place(const std::string& path, Vec2 position, engine::Node* parent = nullptr) {
        engine::Sprite* sprite = engine::Sprite::create(path);
        EXPECT_FALSE(sprite->isEmpty()) << path;
        sprite->setPosition(position);
        (parent ? parent : stage)->addChild(sprite);
        return sprite;
    }

    bool loggedLine(const std::string& part) const {
        for (const std::string& line : logs)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<engine::HeadlessContext> context;
    std::unique_ptr<engine::GLRenderer> renderer;
    std::filesystem::path folder;
    engine::Scene* stage = nullptr;
    PixelCollision* pixels = nullptr;
};

}  // namespace collisiontest
