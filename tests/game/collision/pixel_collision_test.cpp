// Pixel-exact collision on real pixels: the point test and the sprite test drawn by Mesa, with small
// pictures of known shape, through rotation, scale, parents and a double-density window.
#include "collision_fixture.h"

namespace collisiontest {
namespace {

class PointTest : public CollisionTest {};
class SpriteTest : public CollisionTest {};

TEST_F(PointTest, TransparentPartsMissAndOpaquePartsOfAnyColourHit) {
    // 40 x 10: columns of 10 pixels: opaque red, opaque black, opaque green, transparent.
    const std::string bands = picture("bands", 40, 10, [](int x, int) {
        const Color4B colours[4] = {kOpaqueRed, {0, 0, 0, 255}, {0, 255, 0, 255}, kClear};
        return colours[x / 10];
    });
    engine::Sprite* sprite = place(bands, {200, 300});  // covers x 180..220, y 295..305
    struct Case {
        Vec2 point;
        bool hit;
        const char* what;
    } cases[] = {{{185, 300}, true, "red"},           {{195, 300}, true, "black"},
                 {{205, 300}, true, "green"},         {{215, 300}, false, "transparent"},
                 {{175, 300}, false, "left of it"},   {{185, 307}, false, "above it"},
                 {{-5, 300}, false, "off the window"}};
    for (const Case& c : cases)
        EXPECT_EQ(pixels->collidesWithPoint(sprite, c.point), c.hit) << c.what;
}

TEST_F(PointTest, OnlyTheSpriteItselfWhenVisibleAtAnyGlobalZ) {
    engine::Sprite* sprite = place(quadrant("tl", 40), {480, 320});  // opaque x 460..480, y 320..340
    sprite->setGlobalZOrder(5);                                      // the read still comes after the draw
    EXPECT_TRUE(pixels->collidesWithPoint(sprite, {470, 330}));
    // A child covering the transparent part is not the sprite.
    engine::Sprite* child = place(flat(255, 40, 40), {20, 20}, sprite);
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {490, 310}));
    EXPECT_TRUE(pixels->collidesWithPoint(child, {20, 20}));  // in the child's parent space
    sprite->setVisible(false);
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {470, 330}));
}

TEST_F(PointTest, RotatedAndScaledSprites) {
    // The opaque quadrant is the picture's top-left; rotation is clockwise.
    struct Case {
        float rotation, scale;
        Vec2 point;
        bool hit;
    } cases[] = {
        {0, 1, {470, 330}, true},
        {0, 1, {490, 330}, false},
        {0, 1, {470, 310}, false},
        {90, 1, {490, 330}, true},
        {90, 1, {470, 330}, false},
        {180, 1, {490, 310}, true},
        {180, 1, {470, 330}, false},
        {0, 2, {445, 355}, true},
        {0, 2, {485, 330}, false},
        {0, 0.5f, {477, 323}, true},
        {0, 0.5f, {485, 325}, false},
        // 45 degrees: the quadrant's corner swings up to the top of the turned box.
        {45, 1, {480, 345}, true},
        {45, 1, {480, 295}, false},
        {45, 1, {465, 320}, false},
    };
    engine::Sprite* sprite = place(quadrant("tl", 40), {480, 320});
    for (const Case& c : cases) {
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scale);
        EXPECT_EQ(pixels->collidesWithPoint(sprite, c.point), c.hit)
            << c.rotation << " degrees, scale " << c.scale << ", at " << c.point.x << "," << c.point.y;
    }
}

TEST_F(PointTest, InsideAMovedScaledParentThePointIsInTheParentsSpace) {
    engine::Node* parent = engine::Node::create();
    parent->setPosition(200, 100);
    parent->setScale(2);
    stage->addChild(parent);
    // World box 360..440 x 260..340; the opaque quadrant 360..400 x 300..340.
    engine::Sprite* sprite = place(quadrant("tl", 40), {100, 100}, parent);
    EXPECT_TRUE(pixels->collidesWithPoint(sprite, {85, 115}));    // world 370, 330: the outer corner
    EXPECT_TRUE(pixels->collidesWithPoint(sprite, {99, 101}));    // world 398, 302
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {95, 95}));    // world 390, 290
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {115, 115}));  // world 430, 330
    // Turned with its parent (world 430, 330 and 390, 310 now): in the parent's space nothing changes.
    parent->setPosition(200, 500);
    parent->setRotation(90);
    EXPECT_TRUE(pixels->collidesWithPoint(sprite, {85, 115}));
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {95, 95}));
}

TEST_F(SpriteTest, BoxesThatOverlapWithoutOpaquePixelsMeeting) {
    engine::Sprite* a = place(half(true, 40), {120, 200});   // box 100..140, opaque 100..120
    engine::Sprite* b = place(half(false, 40), {145, 200});  // box 125..165, opaque 145..165
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    EXPECT_FALSE(pixels->collidesWithSprite(a, b, true));
    EXPECT_TRUE(pixels->collidesWithSprite(a, b, false));
    EXPECT_FALSE(pixels->collidesWithSprite(b, a));

    b->setPosition(110, 200);  // opaque 110..130 meets a's 100..120
    EXPECT_TRUE(pixels->collidesWithSprite(a, b));
    EXPECT_TRUE(pixels->collidesWithSprite(b, a));

    b->setPosition(300, 200);  // apart: nothing to draw
    EXPECT_FALSE(pixels->collidesWithSprite(a, b, false));
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    b->setPosition(160, 200);  // boxes touch along an edge: no pixel in common
    EXPECT_TRUE(pixels->collidesWithSprite(a, b, false));
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    // A sprite meets itself wherever it is opaque, and gets its own look back.
    EXPECT_TRUE(pixels->collidesWithSprite(a, a));
    EXPECT_EQ(a->getProgramState(), nullptr);
}

TEST_F(SpriteTest, OnlyThePartOfTheOverlapInsideTheWindowIsRead) {
    engine::Sprite* a = place(flat(255, 40, 40), {0, 100});   // box -20..20
    engine::Sprite* b = place(flat(255, 40, 40), {10, 100});  // box -10..30: they meet on 0..20 too
    EXPECT_TRUE(pixels->collidesWithSprite(a, b));
    EXPECT_EQ(pixels->getPixelReader()->getReadSize(), (engine::Size{20, 40}));
    b->setPosition(-25, 100);  // they meet on -20..-5 only: off the window, never drawn
    EXPECT_TRUE(pixels->collidesWithSprite(a, b, false));
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    // Two huge sprites read no more than the window.
    a->setScale(100);
    b->setScale(100);
    EXPECT_TRUE(pixels->collidesWithSprite(a, b));
    EXPECT_LE(pixels->getPixelReader()->getBufferBytes(), 960u * 640u * 4u);
}

TEST_F(SpriteTest, FaintPixelsMeetingDoNotCount) {
    // The additive blend leaves an alpha byte of 255 * (aA^2 + aB^2): above 50 counts.
    struct Case {
        uint8_t alphaA, alphaB;
        bool hit;
    } cases[] = {{20, 20, false}, {40, 40, false},  {120, 120, true},
                 {255, 20, true}, {255, 255, true}, {0, 255, false}};
    for (const Case& c : cases) {
        engine::Sprite* a = place(flat(c.alphaA, 30, 30), {400, 300});
        engine::Sprite* b = place(flat(c.alphaB, 30, 30), {410, 310});
        EXPECT_EQ(pixels->collidesWithSprite(a, b), c.hit) << +c.alphaA << " over " << +c.alphaB;
        EXPECT_TRUE(pixels->collidesWithSprite(a, b, false));
        a->removeFromParent();
        b->removeFromParent();
    }
}

TEST_F(SpriteTest, RotatedAndScaledSprites) {
    // An 80 x 8 bar turned 45 degrees clockwise runs from the upper left to the lower right of its box.
    engine::Sprite* bar = place(flat(255, 80, 8), {300, 300});
    bar->setRotation(45);
    engine::Sprite* dot = place(flat(255, 8, 8), {320, 320});  // inside the bar's box, off the bar
    EXPECT_TRUE(pixels->collidesWithSprite(bar, dot, false));
    EXPECT_FALSE(pixels->collidesWithSprite(bar, dot));
    dot->setPosition(320, 280);  // on the bar
    EXPECT_TRUE(pixels->collidesWithSprite(bar, dot));
    dot->setPosition(310, 310);  // its nearest corner is 8.5 from the bar's axis, the bar 4 wide each side
    EXPECT_TRUE(pixels->collidesWithSprite(bar, dot, false));
    EXPECT_FALSE(pixels->collidesWithSprite(bar, dot));
    dot->setScale(3);  // 24 x 24 around (310, 310) covers the bar's middle
    EXPECT_TRUE(pixels->collidesWithSprite(bar, dot));
    dot->setScale(1);
    bar->setRotation(-45);  // now from the lower left to the upper right, through (310, 310)
    EXPECT_TRUE(pixels->collidesWithSprite(bar, dot));
    EXPECT_TRUE(pixels->collidesWithSprite(dot, bar));
}

TEST_F(SpriteTest, ASpriteInsideAMovedScaledParent) {
    engine::Node* parent = engine::Node::create();
    parent->setPosition(200, 100);
    parent->setScale(2);
    stage->addChild(parent);
    // World box 360..440 x 260..340; opaque 360..400 x 300..340.
    engine::Sprite* child = place(quadrant("tl", 40), {100, 100}, parent);
    engine::Sprite* dot = place(flat(255, 6, 6), {370, 330});
    EXPECT_TRUE(pixels->collidesWithSprite(child, dot));
    EXPECT_TRUE(pixels->collidesWithSprite(dot, child));
    dot->setPosition(430, 330);  // over the transparent top-right
    EXPECT_TRUE(pixels->collidesWithSprite(child, dot, false));
    EXPECT_FALSE(pixels->collidesWithSprite(child, dot));
    EXPECT_EQ(child->getPosition(), (Vec2{100, 100}));
}

TEST_F(SpriteTest, SpritesAreLeftAsTheyWereAndDrawNormallyAfterwards) {
    engine::Sprite* a = place(flat(255, 40, 40), {100, 100});
    engine::Sprite* b = place(flat(255, 40, 40), {120, 100});
    engine::GLProgramState* own =
        engine::GLProgramState::createWithProgramName(engine::kProgramPositionTextureColor);
    ASSERT_TRUE(own);
    b->setProgramState(own);
    b->setBlendFunc(engine::BlendFunc::additive());
    b->setGlobalZOrder(2);
    ASSERT_TRUE(pixels->collidesWithSprite(a, b));
    ASSERT_TRUE(pixels->collidesWithPoint(a, {100, 100}));
    EXPECT_EQ(a->getPosition(), (Vec2{100, 100}));
    EXPECT_EQ(b->getPosition(), (Vec2{120, 100}));
    EXPECT_EQ(a->getProgramState(), nullptr);
    EXPECT_EQ(a->getBlendFunc(), engine::BlendFunc::premultipliedAlpha());
    EXPECT_EQ(b->getProgramState(), own);
    EXPECT_EQ(b->getBlendFunc(), engine::BlendFunc::additive());
    EXPECT_EQ(renderer->colorMask(), engine::ColorMask{});

    // The next frame shows them white, not in the test's red and blue.
    engine::Director::instance().mainLoop();
    uint8_t pixel[4];
    ASSERT_TRUE(renderer->readPixels(90, 100, 1, 1, pixel));
    EXPECT_GT(pixel[1], 250) << "green is written again";
    EXPECT_GT(pixel[2], 250);
}

TEST_F(SpriteTest, OneTargetMadeOnceAndAReadBufferThatOnlyGrows) {
    engine::Sprite* a = place(flat(255, 200, 200), {300, 300});
    engine::Sprite* b = place(flat(255, 200, 200), {300, 300});
    ASSERT_TRUE(pixels->collidesWithPoint(a, {300, 300}));
    engine::RenderTexture* target = pixels->getRenderTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getSizeInPoints(), (engine::Size{960, 640}));
    EXPECT_EQ(target->pixelWidth(), 960);
    EXPECT_EQ(target->pixelHeight(), 640);
    EXPECT_EQ(pixels->getPixelReader()->getBufferBytes(), 4u);
    EXPECT_TRUE(pixels->collidesWithSprite(a, b));
    EXPECT_EQ(pixels->getPixelReader()->getBufferBytes(), 200u * 200u * 4u);
    EXPECT_TRUE(pixels->collidesWithPoint(b, {250, 250}));
    EXPECT_EQ(pixels->getPixelReader()->getBufferBytes(), 200u * 200u * 4u);
    EXPECT_EQ(pixels->getRenderTarget(), target);
    EXPECT_EQ(PixelCollision::getInstance(), pixels);
}

TEST_F(SpriteTest, TheReaderKeepsItsLargestBuffer) {
    engine::RefPtr<PixelCollision::PixelReaderNode> reader = PixelCollision::PixelReaderNode::create({3, 4});
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->getReadPosition(), (Vec2{3, 4}));
    EXPECT_EQ(reader->getReadSize(), (engine::Size{1, 1}));
    EXPECT_EQ(reader->getBufferBytes(), 4u);
    struct Step {
        engine::Size size;
        size_t bytes;
    } steps[] = {{{10, 10}, 400}, {{2, 2}, 400}, {{5, 30}, 600}, {{0, 0}, 600}, {{24, 25}, 2400}};
    for (const Step& s : steps) {
        reader->setReadSize(s.size);
        EXPECT_EQ(reader->getReadSize(), s.size);
        EXPECT_EQ(reader->getBufferBytes(), s.bytes) << s.size.width << "x" << s.size.height;
    }
}

TEST_F(SpriteTest, ANewRendererGetsANewProgramAndTheInstanceCanGo) {
    engine::Sprite* a = place(half(true, 40), {120, 200});
    engine::Sprite* b = place(half(true, 40), {130, 200});
    ASSERT_TRUE(pixels->collidesWithSprite(a, b));
    engine::GLProgram* first = pixels->getSolidColorProgram();
    ASSERT_TRUE(first);

    engine::Director::instance().setRenderer(nullptr);
    renderer.reset();
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    EXPECT_FALSE(pixels->collidesWithPoint(a, {110, 200}));
    EXPECT_TRUE(loggedLine("pixel collision: no GL renderer"));

    renderer = engine::GLRenderer::create(*context);
    ASSERT_TRUE(renderer);
    engine::Director::instance().setRenderer(renderer.get());
    EXPECT_TRUE(pixels->collidesWithSprite(a, b));
    EXPECT_TRUE(pixels->getSolidColorProgram()->usable());

    PixelCollision::destroyInstance();
    PixelCollision* again = PixelCollision::getInstance();
    EXPECT_TRUE(again->collidesWithPoint(a, {110, 200}));
    pixels = again;
}

TEST_F(SpriteTest, WithoutTheShaderFilesOnlyTheSpriteTestGivesUp) {
    PixelCollision::destroyInstance();
    engine::Files::instance().setDefaultRoots({folder.string()});  // pictures, but no shader folder
    pixels = PixelCollision::getInstance();
    engine::Sprite* a = place(half(true, 40), {120, 200});
    engine::Sprite* b = place(half(true, 40), {130, 200});
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    EXPECT_TRUE(pixels->collidesWithSprite(a, b, false));
    EXPECT_TRUE(pixels->collidesWithPoint(a, {110, 200}));
    EXPECT_EQ(a->getProgramState(), nullptr);
    int notFound = 0;
    for (const std::string& line : logs)
        notFound += line.find("shader/SolidColorShader.vsh not found") != std::string::npos;
    EXPECT_EQ(notFound, 1);
}

// A 1920 x 1280 window showing a picture set drawn at twice the density: a point is 2 x 2 pixels of the
// target, and every read position and overlap is counted in those pixels.
class DoubleDensity : public CollisionTest {
  protected:
    engine::Size frameSize() const override { return {1920, 1280}; }
    float contentScale() const override { return 2; }
};

TEST_F(DoubleDensity, TheTargetHasTheWindowsPixelsAndTheTestsCountInThem) {
    // 80 x 80 pixels are 40 x 40 points: box 580..620 x 380..420, opaque 580..600 x 400..420.
    engine::Sprite* sprite = place(quadrant("tl", 80), {600, 400});
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{40, 40}));
    EXPECT_TRUE(pixels->collidesWithPoint(sprite, {590, 410}));
    EXPECT_TRUE(pixels->collidesWithPoint(sprite, {599.5f, 400.5f}));
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {600.5f, 400.5f}));
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {610, 410}));
    EXPECT_FALSE(pixels->collidesWithPoint(sprite, {590, 390}));
    ASSERT_TRUE(pixels->getRenderTarget());
    EXPECT_EQ(pixels->getRenderTarget()->getSizeInPoints(), (engine::Size{960, 640}));
    EXPECT_EQ(pixels->getRenderTarget()->pixelWidth(), 1920);
    EXPECT_EQ(pixels->getRenderTarget()->pixelHeight(), 1280);

    engine::Sprite* a = place(half(true, 80), {620, 500});   // opaque 600..620
    engine::Sprite* b = place(half(false, 80), {645, 500});  // opaque 645..665
    EXPECT_EQ(pixels->getIntersection(a->getBoundingBox(), b->getBoundingBox()),
              (engine::Rect{1250, 960, 30, 80}));
    EXPECT_FALSE(pixels->collidesWithSprite(a, b));
    EXPECT_TRUE(pixels->collidesWithSprite(a, b, false));
    b->setPosition(615, 500);  // opaque 615..635
    EXPECT_TRUE(pixels->collidesWithSprite(a, b));
    EXPECT_EQ(pixels->getPixelReader()->getBufferBytes(), 70u * 80u * 4u);
}

}  // namespace
}  // namespace collisiontest
