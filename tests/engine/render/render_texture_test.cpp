// Render textures: drawing into them, reading pixels during the pass, showing them, and the pixel test
// the game's collision check is built on (colour mask, clear, one-pixel read, render now).
#include "render_fixture.h"

namespace render_test {
namespace {

class RenderTextureTest : public RenderTest {};

TEST_F(RenderTextureTest, DrawsNodesInWorldCoordinatesAndLeavesTheFrameAlone) {
    RefPtr<RenderTexture> target = RenderTexture::create(100, 80);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pixelWidth(), 100);
    EXPECT_EQ(target->pixelHeight(), 80);
    Node* parent = Node::create();
    parent->setPosition(500, 500);  // ignored: the node is drawn as if it sat in the world
    QuadNode* red = QuadNode::create({0, 0, 20, 10}, kRed);
    red->setPosition(10, 10);
    parent->addChild(red);

    renderer->beginFrame();
    target->beginWithClear(0, 0, 1, 1);
    target->renderNode(red);
    target->end();
    renderer->endFrame();

    Image picture = target->newImage();
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 80);
    // Top row first: design y 15 is row 80 - 1 - 15.
    EXPECT_TRUE(near(pixelOf(picture, 20, 80 - 1 - 15), kRed));
    EXPECT_TRUE(near(pixelOf(picture, 29, 80 - 1 - 19), kRed));
    EXPECT_TRUE(near(pixelOf(picture, 30, 80 - 1 - 15), kBlue));
    EXPECT_TRUE(near(pixelOf(picture, 30, 80 - 1 - 20), kBlue));
    EXPECT_TRUE(near(pixelOf(picture, 50, 50), kBlue));
    EXPECT_TRUE(near(framePixel(20, 15), kBlack));
    EXPECT_TRUE(near(framePixel(510, 515), kBlack));
}

TEST_F(RenderTextureTest, ItsSpriteAndTextureDrawUprightOnTheFrame) {
    RefPtr<RenderTexture> target = RenderTexture::create(100, 80);
    Quad red = rectQuad({0, 60, 100, 20}, kRed);  // a band along the top edge
    renderer->beginFrame();
    target->beginWithClear(0, 0, 1, 1);
    renderer->addQuads(commandFor(red));
    target->end();
    renderer->endFrame();

    Sprite* sprite = target->getSprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getContentSize(), (Size{100, 80}));
    sprite->setPosition(550, 340);  // centred: covers (500, 300) to (600, 380)
    Scene* scene = Scene::create();
    scene->addChild(sprite);
    Quad shown = rectQuad({700, 300, 100, 80}, kWhite);
    Director::instance().runWithScene(scene);
    renderer->beginFrame();
    scene->visit(*renderer, AffineTransform::identity());
    renderer->addQuads(commandFor(shown, target->getTexture()));
    renderer->endFrame();
    for (int x : {550, 750}) {
        EXPECT_TRUE(near(framePixel(x, 370), kRed)) << x;
        EXPECT_TRUE(near(framePixel(x, 320), kBlue)) << x;
    }
}

TEST_F(RenderTextureTest, KeepsItsPictureWithoutAClearAndSortsItsOwnCommands) {
    RefPtr<RenderTexture> target = RenderTexture::create(50, 50);
    Quad left = rectQuad({0, 0, 25, 50}, kGreen), full = rectQuad({0, 0, 50, 50}, kRed);
    renderer->beginFrame();
    target->beginWithClear(0, 0, 0, 0);
    renderer->addQuads(commandFor(left, nullptr, 1));  // drawn after the red one despite arriving first
    renderer->addQuads(commandFor(full, nullptr, 0));
    target->end();
    renderer->endFrame();
    renderer->beginFrame();
    target->begin();  // no clear: what is there stays
    target->end();
    renderer->endFrame();
    Image picture = target->newImage();
    EXPECT_TRUE(near(pixelOf(picture, 10, 25), kGreen));
    EXPECT_TRUE(near(pixelOf(picture, 40, 25), kRed));
}

TEST_F(RenderTextureTest, CustomCommandReadsPixelsDuringThePass) {
    RefPtr<RenderTexture> target = RenderTexture::create(960, 640);
    Quad red = rectQuad({100, 200, 10, 10}, kRed), green = rectQuad({100, 200, 10, 10}, kGreen);
    uint8_t during[8] = {};
    renderer->beginFrame();
    target->beginWithClear(0, 0, 0, 0);
    renderer->addQuads(commandFor(red));
    // Two pixels: one on the red square, one beside it (x 110 is just outside).
    renderer->addCustom(0, [&] { renderer->readPixels(109, 205, 2, 1, during); });
    renderer->addQuads(commandFor(green));
    target->end();
    renderer->endFrame();
    EXPECT_TRUE(near({during[0], during[1], during[2], during[3]}, kRed));
    EXPECT_TRUE(near({during[4], during[5], during[6], during[7]}, {0, 0, 0, 0}));
    EXPECT_TRUE(near(pixelOf(target->newImage(), 105, 640 - 1 - 205), kGreen));
}

// The point test of the pixel collision: outside a frame, clear, mask to red and alpha, draw the sprite,
// read one pixel during the pass, render now, unmask.
TEST_F(RenderTextureTest, PointTestBetweenFrames) {
    RefPtr<RenderTexture> target = RenderTexture::create(960, 640);
    // Left half opaque, right half transparent.
    RefPtr<Texture2D> texture =
        Texture2D::createWithImage(makeImage(2, 1, {{200, 200, 200, 255}, {200, 200, 200, 0}}));
    QuadNode* sprite = QuadNode::create({300, 300, 100, 100}, kWhite, texture.get());
    sprite->retain();
    auto probe = [&](Vec2 point) {
        uint8_t pixel[4] = {};
        target->beginWithClear(0, 0, 0, 0);
        renderer->setColorMask({true, false, false, true});
        target->renderNode(sprite);
        renderer->addCustom(0, [&] {
            renderer->readPixels(static_cast<int>(point.x), static_cast<int>(point.y), 1, 1, pixel);
        });
        target->end();
        renderer->flush();
        renderer->setColorMask({});
        EXPECT_EQ(pixel[1], 0) << "green was masked";
        return pixel[0] != 0;
    };
    EXPECT_TRUE(probe({310, 350}));
    EXPECT_FALSE(probe({390, 350}));
    EXPECT_FALSE(probe({200, 350}));
    EXPECT_TRUE(probe({301, 399}));
    sprite->release();
}

TEST_F(RenderTextureTest, UnusableSizesGiveNull) {
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, -1), nullptr);
    EXPECT_EQ(RenderTexture::create(100000, 10), nullptr);
    EXPECT_TRUE(logged("render texture: size"));
}

TEST_F(RenderTextureTest, UnbalancedBeginAndEndAreLoggedAndRepaired) {
    RefPtr<RenderTexture> target = RenderTexture::create(10, 10);
    target->end();
    EXPECT_TRUE(logged("end without its begin"));
    target->beginWithClear(1, 0, 0, 1);
    target->beginWithClear(0, 1, 0, 1);
    EXPECT_TRUE(logged("already open"));
    renderer->flush();  // closes it
    EXPECT_TRUE(logged("left open"));
    EXPECT_TRUE(near(pixelOf(target->newImage(), 5, 5), kRed));
}

TEST_F(RenderTextureTest, WithoutARendererNothingIsDrawnAndNothingBreaks) {
    Director::instance().setRenderer(nullptr);
    renderer.reset();
    RefPtr<RenderTexture> target = RenderTexture::create(16, 16);
    ASSERT_TRUE(target);
    target->beginWithClear(1, 1, 1, 1);
    target->end();
    Image picture = target->newImage();
    EXPECT_EQ(picture.width, 16);
    EXPECT_TRUE(near(pixelOf(picture, 8, 8), {0, 0, 0, 0}, 0));
    // A new renderer makes the framebuffer anew.
    renderer = GLRenderer::create(*context);
    ASSERT_TRUE(renderer);
    target->beginWithClear(0, 1, 0, 1);
    target->end();
    EXPECT_TRUE(near(pixelOf(target->newImage(), 8, 8), kGreen));
}

}  // namespace
}  // namespace render_test
