// The toolkit's pixel operations on the GPU test: transparency at a point, a random opaque point of a
// sprite (bounded), and a sparkle hopping over a sprite's opaque pixels.
#include "collision_fixture.h"
#include "shell/scene_base.h"

namespace collisiontest {
namespace {

class ToolLayer : public loadAd {
  public:
    bool init() override { return loadAd::init(); }
};

class ToolkitPixelTest : public CollisionTest {
  protected:
    void SetUp() override {
        CollisionTest::SetUp();
        layer = createLayer<ToolLayer>();
        ASSERT_TRUE(layer);
        stage->addChild(layer);
    }
    // The picture's alpha at a point of the sprite's own space, read from the decoded picture.
    static uint8_t alphaAt(const engine::Sprite* sprite, Vec2 local) {
        const engine::Size& size = sprite->getContentSize();
        if (local.x < 0 || local.y < 0 || local.x >= size.width || local.y >= size.height)
            return 0;
        const Vec2 uv = sprite->textureCoordAt({local.x / size.width, local.y / size.height});
        const engine::Image& image = sprite->getTexture()->image();
        return image.alphaAt(static_cast<int>(uv.x * image.width), static_cast<int>(uv.y * image.height));
    }
    // Whether the pixel whose lower-left corner is `parentPoint` can show the sprite: an opaque texel lies
    // within one texel of the pixel's centre (linear filtering blends the neighbours in).
    static bool showsOpaque(const engine::Sprite* sprite, Vec2 parentPoint) {
        const Vec2 centre = sprite->getParentToNodeTransform().apply(parentPoint + Vec2{0.5f, 0.5f});
        for (float dx : {-1.0f, 0.0f, 1.0f})
            for (float dy : {-1.0f, 0.0f, 1.0f})
                if (alphaAt(sprite, centre + Vec2{dx, dy}) == 255)
                    return true;
        return false;
    }
    ToolLayer* layer = nullptr;
};

TEST_F(ToolkitPixelTest, TransparencyIsTheNegationOfThePointTest) {
    engine::Sprite* sprite = place(quadrant("tl", 40), {480, 320}, layer);
    EXPECT_FALSE(layer->isPixelTransparentAtLocation({470, 330}, sprite));
    EXPECT_TRUE(layer->isPixelTransparentAtLocation({490, 330}, sprite));
    EXPECT_TRUE(layer->isPixelTransparentAtLocation({300, 100}, sprite));
}

TEST_F(ToolkitPixelTest, RandomPointDrawsFromTheBoxWithTheToolkitsOffsets) {
    // Opaque all over, 40 x 40 from (180, 180): a try lands on it unless it falls in the two columns or
    // rows left of or below the box (x0 + 3 + (R mod 40) - 5 runs from x0 - 2 to x0 + 37).
    engine::Sprite* sprite = place(flat(255, 40, 40), {200, 200}, layer);
    engine::resetRandom();
    Vec2 expected;
    for (;;) {
        const long r1 = engine::lrand48(), r2 = engine::lrand48();
        expected = {180 + 3 + static_cast<float>(r1 % 40 - 5), 180 + 3 + static_cast<float>(r2 % 40 - 5)};
        if (expected.x >= 180 && expected.y >= 180)
            break;
    }
    engine::resetRandom();
    EXPECT_EQ(layer->randomPoint(sprite), expected);
}

TEST_F(ToolkitPixelTest, RandomPointsLieOnOpaquePixelsOfTurnedAndScaledSprites) {
    struct Case {
        const char* quadrantName;
        float rotation, scale;
    } cases[] = {{"tl", 0, 1}, {"br", 0, 1}, {"tr", 0, 2}, {"tr", 30, 1.5f}, {"bl", 90, 0.8f}};
    for (const Case& c : cases) {
        engine::Sprite* sprite = place(quadrant(c.quadrantName, 40), {480, 320}, layer);
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scale);
        const engine::Rect box = sprite->getBoundingBox();
        Vec2 lowest{1e9f, 1e9f}, highest{-1e9f, -1e9f};
        for (int i = 0; i < 20; ++i) {
            const Vec2 p = layer->randomPoint(sprite);
            EXPECT_TRUE(showsOpaque(sprite, p))
                << c.quadrantName << " " << c.rotation << " " << c.scale << " at " << p.x << "," << p.y;
            lowest = {std::min(lowest.x, p.x), std::min(lowest.y, p.y)};
            highest = {std::max(highest.x, p.x), std::max(highest.y, p.y)};
        }
        // Spread over the opaque quadrant, not stuck on one point.
        EXPECT_GT(highest.x - lowest.x, box.size.width / 8) << c.quadrantName;
        EXPECT_GT(highest.y - lowest.y, box.size.height / 8) << c.quadrantName;
        EXPECT_FALSE(loggedLine("randomPoint")) << c.quadrantName;
        sprite->removeFromParent();
    }
}

TEST_F(ToolkitPixelTest, RandomPointOnASpriteWithoutOpaquePixelsEnds) {
    engine::Sprite* clear = place(flat(0, 30, 20), {300, 250}, layer);
    engine::resetRandom();
    EXPECT_EQ(layer->randomPoint(clear), (Vec2{300, 250}));  // the box's centre
    EXPECT_TRUE(loggedLine("randomPoint: no opaque pixel found after 100 tries"));
    // Two generator values a try, 100 tries.
    engine::resetRandom();
    for (int i = 0; i < 200; ++i)
        engine::lrand48();
    const long next = engine::lrand48();
    engine::resetRandom();
    layer->randomPoint(clear);
    EXPECT_EQ(engine::lrand48(), next);
    // An empty sprite takes no tries at all.
    EXPECT_EQ(layer->randomPoint(engine::Sprite::create()), (Vec2{0, 0}));
}

TEST_F(ToolkitPixelTest, SparkleHopsOverTheTargetsOpaquePixelsUntilTheTargetGoes) {
    engine::Node* board = engine::Node::create();
    board->setPosition(100, 50);
    layer->addChild(board);
    engine::Sprite* target =
        place(quadrant("br", 60), {400, 300}, board);  // opaque world 500..530 x 320..350
    engine::Sprite* sparkle = place(flat(255, 4, 4), {0, 0}, layer);
    layer->randomSparkleOnSprite(sparkle, target);
    std::vector<Vec2> spots;
    for (int hop = 0; hop < 4; ++hop) {
        const Vec2 world = layer->convertToWorldSpace(sparkle->getPosition());
        EXPECT_GE(world.x, 498) << hop;
        EXPECT_LE(world.x, 531) << hop;
        EXPECT_GE(world.y, 318) << hop;
        EXPECT_LE(world.y, 351) << hop;
        spots.push_back(world);
        runFor(0.65);  // scale up and turn 0.2, shrink 0.2, wait 0.2, then the next hop
    }
    EXPECT_NE(spots[0], spots[1]);
    EXPECT_NE(spots[1], spots[2]);
    target->removeFromParent();
    runFor(0.1);
    const Vec2 last = sparkle->getPosition();
    runFor(1.2);
    EXPECT_EQ(sparkle->getPosition(), last);
    EXPECT_EQ(sparkle->getNumberOfRunningActions(), 0u);
}

}  // namespace
}  // namespace collisiontest
