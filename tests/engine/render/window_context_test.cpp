// The SDL2 window context. Needs an X display: CTest runs these under xvfb-run; elsewhere they skip.
#include <SDL.h>

#include <cstdlib>

#include "render_fixture.h"

namespace render_test {
namespace {

// Opens a real 480x320 window, checks its SDL handles, then draws three frames through a
// GLRenderer built on it and reads pixels back. The mapping from design units to pixels comes from
// the sizes set on the shared Director, so the frame size is set again at the end for whatever
// runs next.
TEST(WindowContext, DrawsIntoAnEs2WindowAndPresents) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    WindowSettings settings;
    settings.width = 480;
    settings.height = 320;
    settings.vsync = false;
    auto window = WindowContext::create(settings);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 480);
    EXPECT_EQ(window->height(), 320);
    EXPECT_NE(window->windowId(), 0u);
    EXPECT_EQ(SDL_GetWindowFromID(window->windowId()), window->window());
    EXPECT_EQ(window->framebuffer(), 0u);

    auto renderer = GLRenderer::create(*window);
    ASSERT_TRUE(renderer);
    Director::instance().setDesignResolutionSize(960, 640);
    Director::instance().setFrameSize({480, 320});
    const Quad quad = rectQuad({0, 0, 480, 320}, kRed);  // the lower-left quarter of the design
    for (int frame = 0; frame < 3; ++frame) {
        renderer->beginFrame();
        renderer->addQuads(commandFor(quad));
        renderer->endFrame();
        uint8_t inside[4], outside[4];
        // The frame is half the design each way, so the quad covers pixels 0..239 by 0..159: (100,
        // 100) is inside, (300, 200) outside. Both are read before present(), because a swap may
        // leave the back buffer undefined.
        ASSERT_TRUE(renderer->readPixels(100, 100, 1, 1, inside));
        ASSERT_TRUE(renderer->readPixels(300, 200, 1, 1, outside));
        EXPECT_TRUE(near({inside[0], inside[1], inside[2], inside[3]}, kRed));
        EXPECT_TRUE(near({outside[0], outside[1], outside[2], 255}, kBlack));
        window->present();
    }
    renderer.reset();
    ReleasePool::instance().drain();
    Director::instance().setFrameSize({960, 640});
}

TEST(WindowContext, UnusableSizeGivesNull) {
    WindowSettings settings;
    settings.width = 0;
    EXPECT_EQ(WindowContext::create(settings), nullptr);
}

}  // namespace
}  // namespace render_test
