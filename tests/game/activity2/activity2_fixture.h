#pragma once
// Activity 2 and the photo scene under test: a game process with a writable folder of its own, touches in
// design points, and (for the tests that need pictures) a headless GL renderer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render.h"
#include "game/support/game_fixture.h"

namespace activity2test {

class Activity2Test : public gametest::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("activity2-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine::Files::instance().setWritablePath(folder.string());
    }
    void TearDown() override {
        engine::Director::instance().reset();
        engine::ReleasePool::instance().drain();
        engine::TextureCache::instance().removeAllTextures();
        renderer.reset();
        context.reset();
        GameTest::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Draws from now on into a headless frame of `width` x `height` pixels (the design stays 960 x 640).
    void drawHeadless(int width, int height) {
        context = engine::HeadlessContext::create(width, height);
        ASSERT_TRUE(context);
        renderer = engine::GLRenderer::create(*context);
        ASSERT_TRUE(renderer);
        engine::Director& director = engine::Director::instance();
        director.setDesignResolutionSize(960, 640);
        director.setFrameSize({static_cast<float>(width), static_cast<float>(height)});
        director.setRenderer(renderer.get());
    }

    void runFrames(int frames) {
        for (int i = 0; i < frames; ++i)
            engine::Director::instance().mainLoop();
    }
    void tap(engine::Vec2 p) {
        engine::Vec2 view = engine::Director::instance().convertToUI(p);
        engine::EventDispatcher::instance().handleTouchBegan(kTouchId, view);
        engine::EventDispatcher::instance().handleTouchEnded(kTouchId, view);
    }
    int countEvents(const std::string& name, const std::string& key, const std::string& value) const {
        int n = 0;
        for (const auto& e : trace)
            n += e.name == name && e.str(key) == value;
        return n;
    }

    std::filesystem::path folder;
    std::unique_ptr<engine::HeadlessContext> context;
    std::unique_ptr<engine::GLRenderer> renderer;

  private:
    static constexpr int kTouchId = 3;
};

// The colour of a pixel of a picture (top row first), as RGBA.
inline std::array<int, 4> pixelAt(const engine::Image& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace activity2test
