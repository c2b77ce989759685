/*
 * Checks how a timer turns a percentage into geometry: a bar cut out of its picture, or a radial
 * sweep built from triangles. Tests on the recording fixture build a timer, draw, and compare the
 * captured quads with areas or rectangles worked out by hand. Other tests step frames to see the
 * progress actions change the percentage, and a GL test reads pixels back to confirm what appears
 * on screen.
 */
#include <cmath>

#include "drawables_fixture.h"

namespace {

using drawtest::DrawablesTest;
using engine::ProgressTimer;
using engine::Rect;
using engine::Vec2;

class ProgressTest : public DrawablesTest {
  protected:
    // A 100 x 20 bar whose lower-left corner sits at the origin.
    ProgressTimer* makeBar() {
        // The picture has to be written first, because the sprite is created from its file name.
        writePicture("bar.png", 100, 20);
        ProgressTimer* bar = ProgressTimer::create(engine::Sprite::create("bar.png"));
        // A new timer is radial, as the sweep test checks, so a bar has to ask for its type.
        bar->setType(ProgressTimer::Type::BAR);
        bar->setAnchorPoint({0, 0});
        scene->addChild(bar);
        return bar;
    }

    // Draws once and joins the quads of all recorded commands, so an empty result means nothing
    // was drawn. Tests that call this repeatedly count on drawOnly leaving just the latest draw in
    // renderer.commands; leftovers would add to the next swept area.
    std::vector<engine::Quad> drawnQuads() {
        drawOnly();
        std::vector<engine::Quad> all;
        for (const auto& c : renderer.commands)
            all.insert(all.end(), c.quads.begin(), c.quads.end());
        return all;
    }
};

// One bar setting and the part of the 100 x 20 picture it should show. The midpoint is the
// fraction of the picture the bar grows from. The rate says which axes follow the percentage: with
// {1, 0} at 50 the width halves to 50 while the height stays 20.
struct BarCase {
    Vec2 midpoint, rate;
    float percentage;
    Rect expected;  // in points; an empty one: nothing drawn
};

class ProgressBarGeometryTest : public ProgressTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBarGeometryTest, ShowsTheVisiblePartOfThePicture) {
    const BarCase& c = GetParam();
    ProgressTimer* bar = makeBar();
    bar->setMidpoint(c.midpoint);
    bar->setBarChangeRate(c.rate);
    bar->setPercentage(c.percentage);
    auto quads = drawnQuads();
    // Only the width marks the empty case, so an expected rectangle with no width means no quads
    // whatever its height.
    if (c.expected.size.width == 0) {
        EXPECT_TRUE(quads.empty());
        return;
    }
    ASSERT_EQ(quads.size(), 1u);
    const engine::Quad& q = quads[0];
    // The bar sits at the origin unscaled, so drawn positions can be compared directly with points
    // inside the picture. Two opposite corners fix the rectangle.
    EXPECT_NEAR(q.bl.position.x, c.expected.minX(), 1e-3);
    EXPECT_NEAR(q.bl.position.y, c.expected.minY(), 1e-3);
    EXPECT_NEAR(q.tr.position.x, c.expected.maxX(), 1e-3);
    EXPECT_NEAR(q.tr.position.y, c.expected.maxY(), 1e-3);
    // The picture is cut, not squeezed: texture coordinates follow the visible part.
    EXPECT_NEAR(q.bl.u, c.expected.minX() / 100, 1e-5);
    EXPECT_NEAR(q.tr.u, c.expected.maxX() / 100, 1e-5);
    // v runs downwards while y runs upwards, hence the 1 minus. For the bar half filled from the
    // bottom, the top edge at y = 10 gives v = 0.5 and the bottom edge gives v = 1.
    EXPECT_NEAR(q.tr.v, 1 - c.expected.maxY() / 20, 1e-5);
    EXPECT_NEAR(q.bl.v, 1 - c.expected.minY() / 20, 1e-5);
}

// Visible width is the percentage of 100, placed around the midpoint: 25 % from the right edge
// starts at 100 - 25 = 75, and 50 % from the centre runs from 25 to 75.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressBarGeometryTest,
                         ::testing::Values(
                             // The loading bar: from the left edge, horizontally only.
                             BarCase{{0, 0.5f}, {1, 0}, 0, {}},
                             BarCase{{0, 0.5f}, {1, 0}, 50, {0, 0, 50, 20}},
                             BarCase{{0, 0.5f}, {1, 0}, 100, {0, 0, 100, 20}},
                             // From the right edge.
                             BarCase{{1, 0.5f}, {1, 0}, 25, {75, 0, 25, 20}},
                             // From the centre outwards.
                             BarCase{{0.5f, 0.5f}, {1, 0}, 50, {25, 0, 50, 20}},
                             // Upwards from the bottom, and both ways at once.
                             BarCase{{0.5f, 0}, {0, 1}, 50, {0, 0, 100, 10}},
                             BarCase{{0, 0}, {1, 1}, 50, {0, 0, 50, 10}},
                             // Out of range values are clamped.
                             BarCase{{-3, 0.5f}, {5, 0}, 250, {0, 0, 100, 20}}));

TEST_F(ProgressTest, ProgressFromToFillsOverItsDurationAndProgressToStartsWhereTheBarIs) {
    ProgressTimer* bar = makeBar();
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->runAction(engine::ProgressFromTo::create(1.0, 0, 100));
    frames(15);  // 0.5 s at 30 frames a second
    EXPECT_NEAR(bar->getPercentage(), 50, 1e-3);
    frames(15);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100);
    // A finished action must leave the node by itself.
    EXPECT_EQ(bar->getNumberOfRunningActions(), 0u);

    // ProgressTo is given only a duration and a target. Fifteen frames are its whole 0.5 s, so the
    // end value is what gets checked.
    bar->runAction(engine::ProgressTo::create(0.5, 40));
    frames(15);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 40);
}

TEST_F(ProgressTest, ProgressActionsOnAnotherNodeDoNothing) {
    engine::Node* node = engine::Node::create();
    scene->addChild(node);
    // A plain node has no percentage to change. The action must still run out and be removed: 5
    // frames at 30 a second are about 0.17 s, past its 0.1 s.
    node->runAction(engine::ProgressFromTo::create(0.1, 0, 100));
    frames(5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ProgressTest, TakesColourAndBlendFromTheSpriteAndTheTimer) {
    ProgressTimer* bar = makeBar();
    bar->setPercentage(100);
    bar->getSprite()->setColor({255, 0, 0});
    bar->getSprite()->setBlendFunc(engine::BlendFunc::additive());
    bar->setOpacity(51);
    auto quads = drawnQuads();
    ASSERT_EQ(renderer.commands.size(), 1u);
    EXPECT_EQ(renderer.commands[0].command.texture, bar->getSprite()->getTexture());
    EXPECT_EQ(renderer.commands[0].command.blend, engine::BlendFunc::additive());
    // The sprite's red is multiplied by the timer's opacity: 255 * 51 / 255 = 51, with the same 51
    // as alpha.
    EXPECT_EQ(quads[0].bl.color, (engine::Color4B{51, 0, 0, 51}));
}

// Radial sweeps are triangles stored as quads with their two top corners equal.
double sweptArea(const std::vector<engine::Quad>& quads) {
    double area = 0;
    for (const engine::Quad& q : quads) {
        // The area below uses three corners only, which is right only while the fourth repeats one
        // of them.
        EXPECT_EQ(q.tl.position, q.tr.position);
        Vec2 a = q.bl.position, b = q.br.position, c = q.tl.position;
        // Half the cross product of two edges. The absolute value makes either winding count, but
        // overlapping triangles would be counted twice.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

TEST_F(ProgressTest, RadialSweepCoversItsShareOfTheRectangle) {
    writePicture("clock.png", 40, 40);
    ProgressTimer* clock = ProgressTimer::create(engine::Sprite::create("clock.png"));
    clock->setAnchorPoint({0, 0});
    scene->addChild(clock);
    EXPECT_EQ(clock->getType(), ProgressTimer::Type::RADIAL);
    // Each area is the percentage of 40 * 40 = 1600. That holds because these steps are multiples
    // of 45 degrees around the centre of a square; 10 % would sweep about 145, not 160.
    struct Case {
        float percentage;
        double area;
    } cases[] = {{0, 0}, {12.5f, 200}, {25, 400}, {50, 800}, {62.5f, 1000}, {100, 1600}};
    for (const Case& c : cases) {
        clock->setPercentage(c.percentage);
        EXPECT_NEAR(sweptArea(drawnQuads()), c.area, 0.05) << c.percentage << " %";
    }
    // A quarter from twelve o'clock clockwise is the top-right quarter.
    clock->setPercentage(25);
    for (const engine::Quad& q : drawnQuads())
        for (const engine::Vertex* v : {&q.bl, &q.br, &q.tl}) {
            // The sweep turns around the centre, (20, 20). The top-right corner of each quad is
            // not visited because it repeats the top-left one.
            EXPECT_GE(v->position.x, 20 - 1e-3);
            EXPECT_GE(v->position.y, 20 - 1e-3);
        }
    clock->setReverseDirection(true);
    for (const engine::Quad& q : drawnQuads())
        for (const engine::Vertex* v : {&q.bl, &q.br, &q.tl})
            EXPECT_LE(v->position.x, 20 + 1e-3);
}

TEST_F(ProgressTest, RadialAroundACornerStillCoversTheRightArea) {
    writePicture("clock.png", 40, 20);
    ProgressTimer* clock = ProgressTimer::create(engine::Sprite::create("clock.png"));
    clock->setAnchorPoint({0, 0});
    // For a radial timer the midpoint is the point the sweep turns around.
    clock->setMidpoint({0, 0});
    scene->addChild(clock);
    // From the bottom-left corner the picture lies between twelve and three o'clock: 25 % covers it all.
    clock->setPercentage(25);
    EXPECT_NEAR(sweptArea(drawnQuads()), 800, 0.05);
    clock->setPercentage(10);  // 36 degrees from up: a triangle with the top edge
    // The ray meets the top edge at x = 20 * tan(36°), about 14.5, so the area is about 145. The
    // formula holds only until the ray reaches the top-right corner, about 63 degrees from up.
    EXPECT_NEAR(sweptArea(drawnQuads()), 20 * 20 * std::tan(36 * M_PI / 180) / 2, 0.05);
}

TEST_F(ProgressTest, ANullSpriteDrawsNothing) {
    ProgressTimer* empty = ProgressTimer::create(nullptr);
    ASSERT_NE(empty, nullptr);
    // At a full percentage, the empty result can only come from the absent sprite.
    empty->setPercentage(100);
    scene->addChild(empty);
    EXPECT_TRUE(drawnQuads().empty());
}

class ProgressGLTest : public drawtest::GLDrawablesTest {};

TEST_F(ProgressGLTest, DrawsOnlyTheFilledPartOfTheBarAndTheSweep) {
    writePicture("bar.png", 100, 20);
    ProgressTimer* bar = ProgressTimer::create(engine::Sprite::create("bar.png"));
    bar->setType(ProgressTimer::Type::BAR);
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setAnchorPoint({0, 0});
    bar->setPosition(100, 100);
    bar->setPercentage(50);
    scene->addChild(bar);
    writePicture("clock.png", 40, 40);
    ProgressTimer* clock = ProgressTimer::create(engine::Sprite::create("clock.png"));
    clock->setAnchorPoint({0, 0});
    clock->setPosition(300, 300);
    clock->setPercentage(25);
    scene->addChild(clock);
    drawFrame();
    const engine::Color4B white{255, 255, 255, 255}, black{0, 0, 0, 255};
    // Half of the 100-point bar placed at x = 100 ends at x = 150, so the samples at 145 and 155
    // lie on either side of the cut.
    EXPECT_EQ(pixel(105, 110), white);
    EXPECT_EQ(pixel(145, 110), white);
    EXPECT_EQ(pixel(155, 110), black);
    // The clock covers 300 to 340 both ways with its centre at (320, 320); the four samples take
    // one point from each quarter.
    EXPECT_EQ(pixel(330, 330), white) << "the top-right quarter is swept";
    EXPECT_EQ(pixel(330, 310), black);
    EXPECT_EQ(pixel(310, 330), black);
    EXPECT_EQ(pixel(310, 310), black);
}

}  // namespace
