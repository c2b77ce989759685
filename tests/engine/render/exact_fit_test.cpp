// The 960 x 640 design stretched over frames of other sizes (exact fit: separate x and y factors).
#include "render_fixture.h"

namespace render_test {
namespace {

class ExactFit1920x1280 : public RenderTest {
  protected:
    Size frameSize() const override { return {1920, 1280}; }
};

class ExactFit1920x1080 : public RenderTest {
  protected:
    Size frameSize() const override { return {1920, 1080}; }
};

void drawLowerLeftQuarter(GLRenderer& renderer) {
    const Quad quad = rectQuad({0, 0, 480, 320}, kGreen);
    renderer.beginFrame();
    renderer.addQuads(commandFor(quad));
    renderer.endFrame();
}

TEST_F(ExactFit1920x1280, DesignPointsBecomeTwoPixelsEachWay) {
    drawLowerLeftQuarter(*renderer);
    EXPECT_TRUE(near(framePixel(0, 0), kGreen));
    EXPECT_TRUE(near(framePixel(959, 639), kGreen));
    EXPECT_TRUE(near(framePixel(960, 639), kBlack));
    EXPECT_TRUE(near(framePixel(959, 640), kBlack));
    Image frame = renderer->readFrame();
    ASSERT_EQ(frame.width, 1920);
    ASSERT_EQ(frame.height, 1280);
    EXPECT_TRUE(near(pixelOf(frame, 959, 1280 - 640), kGreen));
    EXPECT_TRUE(near(pixelOf(frame, 959, 1280 - 641), kBlack));
    // A touch at the frame's centre lands on the design's centre.
    EXPECT_EQ(Director::instance().convertToGL({960, 640}), (Vec2{480, 320}));
}

TEST_F(ExactFit1920x1080, AspectIsNotKeptAndNothingIsCropped) {
    drawLowerLeftQuarter(*renderer);
    EXPECT_TRUE(near(framePixel(959, 539), kGreen));
    EXPECT_TRUE(near(framePixel(960, 539), kBlack));
    EXPECT_TRUE(near(framePixel(959, 540), kBlack));
    // The top-right design corner is the frame's top-right pixel.
    const Quad corner = rectQuad({959, 639, 1, 1}, kRed);
    drawFrame({commandFor(corner)});
    EXPECT_TRUE(near(framePixel(1919, 1079), kRed));
    // One point is 2 pixels wide and 1.6875 high: columns 1918-1919, rows 1078.3-1080.
    EXPECT_TRUE(near(framePixel(1918, 1078), kRed));
    EXPECT_TRUE(near(framePixel(1917, 1079), kBlack));
    EXPECT_TRUE(near(framePixel(1919, 1077), kBlack));
}

}  // namespace
}  // namespace render_test
