/*
 * Checks a sprite from the loading of its picture to the quad it hands to the renderer. Files
 * written by the fixture are loaded by name, and the tests look at size, texture coordinates and
 * logged lines, then at the recorded commands after a draw. Broken pictures have to give an empty
 * sprite that stays usable in the scene. A last test draws through GL and samples the screen,
 * which ties the row order of the image to what is seen.
 */
#include "drawables_fixture.h"

namespace {

using drawtest::DrawablesTest;
using engine::Sprite;
using engine::Vec2;

class SpriteTest : public DrawablesTest {};

// 4 x 2 pixels. Top row: red, red, green, green. Bottom row: blue, blue, white, white.
engine::Image quartersImage() {
    const engine::Color4B r{255, 0, 0, 255}, g{0, 255, 0, 255}, b{0, 0, 255, 255}, w{255, 255, 255, 255};
    engine::Image image;
    image.width = 4;
    image.height = 2;
    // Pixels go in row by row from the top, four bytes each, so the first four colours make the
    // top row.
    for (const engine::Color4B& c : {r, r, g, g, b, b, w, w})
        image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
    return image;
}

TEST_F(SpriteTest, TakesItsSizeFromThePictureAndIsCentredOnItsPosition) {
    writePicture("home.png", 20, 10);
    Sprite* sprite = Sprite::create("home.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{20, 10}));
    EXPECT_EQ(sprite->getAnchorPoint(), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->getTextureRect(), (engine::Rect{0, 0, 20, 10}));
    sprite->setPosition(100, 50);
    // The anchor is the centre, so the box starts half a size before the position: 100 - 10 = 90
    // and 50 - 5 = 45.
    EXPECT_EQ(sprite->getBoundingBox(), (engine::Rect{90, 45, 20, 10}));
    // Loading a good picture must log nothing.
    EXPECT_TRUE(takeLog().empty());
}

// A file content that cannot be loaded as a picture, with a label for the failure message.
struct BrokenPicture {
    const char* what;
    std::string bytes;  // empty: no file at all
};

class SpriteBrokenPictureTest : public DrawablesTest, public ::testing::WithParamInterface<BrokenPicture> {};

TEST_P(SpriteBrokenPictureTest, GivesAnEmptySpriteAndOneLogLine) {
    const BrokenPicture& broken = GetParam();
    if (!broken.bytes.empty())
        writeText("broken.png", broken.bytes);
    Sprite* sprite = Sprite::create("broken.png");
    // A failed load still returns a sprite, only an empty one.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{0, 0}));
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_TRUE(sprite->isEmpty());
    // One line exactly: the failure must be reported, and not twice.
    EXPECT_EQ(takeLog().size(), 1u) << broken.what;

    scene->addChild(sprite);
    frames(1);
    EXPECT_TRUE(renderer.commands.empty()) << "an empty sprite draws nothing";
}

// Encodes a real picture and keeps the first half of its bytes, so the file begins as a valid PNG
// and then breaks off. It is called while the test parameters are built, before any fixture
// exists, and so uses a temporary file of its own.
std::string truncatedPng() {
    engine::Image image;
    image.width = image.height = 8;
    image.rgba.assign(8 * 8 * 4, 200);
    std::string path = (std::filesystem::temp_directory_path() / "lullaby-draw-truncated.png").string();
    engine::encodePngFile(image, path);
    std::string bytes = engine::readWholeFile(path).value_or("");
    std::filesystem::remove(path);
    return bytes.substr(0, bytes.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteBrokenPictureTest,
                         ::testing::Values(BrokenPicture{"missing", ""},
                                           BrokenPicture{"not a picture", "this is a text file, not a PNG"},
                                           BrokenPicture{"cut in half", truncatedPng()}));

TEST_F(SpriteTest, ChangingThePictureChangesTheSizeAndAMissingOneEmptiesTheSprite) {
    writePicture("a.png", 20, 10);
    writePicture("b.png", 8, 30);
    Sprite* sprite = Sprite::create("a.png");
    // Changing the texture has to take the new picture's size as well, replacing 20 x 10.
    sprite->setTexture("b.png");
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{8, 30}));
    EXPECT_EQ(sprite->getTexture()->pixelSize(), (engine::Size{8, 30}));

    // The same change through the overload that takes a texture instead of a file name.
    sprite->setTexture(engine::TextureCache::instance().addImage("a.png"));
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{20, 10}));

    // A missing file does not leave the old picture in place: texture and size both go, with one
    // logged line.
    sprite->setTexture("gone.png");
    EXPECT_TRUE(sprite->isEmpty());
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{0, 0}));
    EXPECT_EQ(takeLog().size(), 1u);
}

TEST_F(SpriteTest, DrawsOneQuadInWorldSpaceWithPremultipliedColour) {
    writePicture("item.png", 20, 10);
    engine::Node* parent = engine::Node::create();
    // A moved and scaled parent shows that the positions reaching the renderer already include the
    // ancestors' transforms.
    parent->setPosition(200, 100);
    parent->setScale(2);
    scene->addChild(parent);
    Sprite* sprite = Sprite::create("item.png");
    sprite->setPosition(10, 5);
    sprite->setColor({255, 0, 100});
    sprite->setOpacity(128);
    sprite->setGlobalZOrder(3);
    sprite->setBlendFunc(engine::BlendFunc::additive());
    parent->addChild(sprite);
    drawOnly();

    ASSERT_EQ(renderer.commands.size(), 1u);
    const auto& [command, quads] = renderer.commands[0];
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(command.texture, sprite->getTexture());
    EXPECT_EQ(command.globalZ, 3);
    EXPECT_EQ(command.blend, engine::BlendFunc::additive());
    EXPECT_EQ(command.program, nullptr);
    // Local corners (0,0)..(20,10), less the anchor (10,5), plus (10,5), scaled by 2, moved by (200,100).
    EXPECT_EQ(quads[0].bl.position, (Vec2{200, 100}));
    EXPECT_EQ(quads[0].tr.position, (Vec2{240, 120}));
    EXPECT_EQ(quads[0].br.position, (Vec2{240, 100}));
    EXPECT_EQ(quads[0].tl.position, (Vec2{200, 120}));
    // Each channel is multiplied by 128 / 255: 255 becomes 128, 100 becomes 50, and alpha stays
    // 128.
    EXPECT_EQ(quads[0].bl.color, (engine::Color4B{128, 0, 50, 128}));
    // The whole picture is used, with v = 0 at the top corner and v = 1 at the bottom one.
    EXPECT_EQ(quads[0].tl.u, 0);
    EXPECT_EQ(quads[0].tl.v, 0);
    EXPECT_EQ(quads[0].br.u, 1);
    EXPECT_EQ(quads[0].br.v, 1);
}

TEST_F(SpriteTest, RotationTurnsTheQuadClockwise) {
    writePicture("bar.png", 20, 10);
    Sprite* sprite = Sprite::create("bar.png");
    sprite->setPosition(100, 100);
    sprite->setRotation(90);
    scene->addChild(sprite);
    drawOnly();
    ASSERT_EQ(renderer.commands.size(), 1u);
    const engine::Quad& q = renderer.commands[0].quads[0];
    // A quarter turn clockwise takes the left edge to the top: the bottom-left corner ends up top-left.
    EXPECT_NEAR(q.bl.position.x, 95, 1e-3);
    EXPECT_NEAR(q.bl.position.y, 110, 1e-3);
    EXPECT_NEAR(q.tr.position.x, 105, 1e-3);
    EXPECT_NEAR(q.tr.position.y, 90, 1e-3);
}

// The texture coordinate v = 0 must be the Image's first (top) row, the row a PNG stores first.
TEST_F(SpriteTest, TextureCoordinatesPointAtTheRightPixelsOfTheRectangleAndFlips) {
    writeImage("quarters.png", quartersImage());

    Sprite* sprite = Sprite::create("quarters.png");
    const engine::Image& pixels = sprite->getTexture()->image();
    // Gives the pixel shown at a fraction of the content, where y runs upwards. For (0.1, 0.9) the
    // texture coordinate is (0.1, 0.1), which falls in column 0 of row 0: red.
    auto colourAt = [&](Vec2 fraction) {
        Vec2 uv = sprite->textureCoordAt(fraction);
        // A coordinate of exactly 1 would give column 4 of 4, one past the end, so it is held to
        // the last pixel.
        int x = std::min(pixels.width - 1, static_cast<int>(uv.x * pixels.width));
        int y = std::min(pixels.height - 1, static_cast<int>(uv.y * pixels.height));
        const uint8_t* p = &pixels.rgba[(static_cast<size_t>(y) * pixels.width + x) * 4];
        return engine::Color4B{p[0], p[1], p[2], p[3]};
    };
    const engine::Color4B red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // The top-left of the content shows the top-left pixel.
    EXPECT_EQ(colourAt({0.1f, 0.9f}), red);
    EXPECT_EQ(colourAt({0.1f, 0.1f}), blue);
    EXPECT_EQ(colourAt({0.9f, 0.9f}), green);

    // The rectangle (2, 0, 2, 1) is the top-right quarter: all green.
    sprite->setTextureRect({2, 0, 2, 1});
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{2, 1}));
    EXPECT_EQ(colourAt({0.1f, 0.1f}), green);
    EXPECT_EQ(colourAt({0.9f, 0.9f}), green);
    // In a 4 x 2 picture this rectangle covers u from 0.5 to 1 and v from 0 to 0.5. The content's
    // bottom-left therefore has the larger v, and its top-right has v = 0.
    EXPECT_EQ(sprite->textureCoordAt({0, 0}), (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(sprite->textureCoordAt({1, 1}), (Vec2{1, 0}));

    // The rectangle (0, 1, 4, 1) is the bottom row; flipped both ways the content's top-left shows white.
    sprite->setTextureRect({0, 1, 4, 1});
    EXPECT_EQ(colourAt({0.1f, 0.5f}), blue);
    sprite->setFlippedX(true);
    sprite->setFlippedY(true);
    // The horizontal flip turns 0.1 into 0.9, which is column 3. The rectangle is one row high, so
    // the vertical flip stays within that row.
    EXPECT_EQ(colourAt({0.1f, 0.9f}), (engine::Color4B{255, 255, 255, 255}));
}

TEST_F(SpriteTest, KeepsItsPictureWhenTheCacheIsPurged) {
    writePicture("keep.png", 6, 6);
    Sprite* sprite = Sprite::create("keep.png");
    scene->addChild(sprite);
    // Drops the cache's hold on the texture; the sprite's own hold must keep both the texture and
    // its pixels alive.
    engine::TextureCache::instance().removeAllTextures();
    frames(1);
    ASSERT_EQ(renderer.commands.size(), 1u);
    EXPECT_EQ(renderer.commands[0].command.texture, sprite->getTexture());
    EXPECT_EQ(sprite->getTexture()->image().width, 6);
}

TEST_F(SpriteTest, AnUntexturedSpriteWithARectangleDrawsItsColour) {
    Sprite* box = Sprite::create();
    EXPECT_TRUE(box->isEmpty());
    // The rectangle alone gives the sprite a size, which is enough for it to draw without a
    // picture.
    box->setTextureRect({0, 0, 30, 20});
    box->setColor({0, 0, 255});
    box->setAnchorPoint({0, 0});
    scene->addChild(box);
    drawOnly();
    ASSERT_EQ(renderer.commands.size(), 1u);
    // A null texture marks a quad that is filled by its vertex colours alone.
    EXPECT_EQ(renderer.commands[0].command.texture, nullptr);
    EXPECT_EQ(renderer.commands[0].quads[0].tr.position, (Vec2{30, 20}));
    EXPECT_EQ(renderer.commands[0].quads[0].tr.color, (engine::Color4B{0, 0, 255, 255}));
}

TEST_F(SpriteTest, ChildrenBelowZeroDrawFirstAndGlobalZIsCarried) {
    writePicture("p.png", 4, 4);
    writePicture("c.png", 2, 2);
    Sprite* parent = Sprite::create("p.png");
    Sprite* under = Sprite::create("c.png");
    under->setGlobalZOrder(7);
    // A local z below zero puts the child before its parent's own quad.
    parent->addChild(under, -1);
    scene->addChild(parent);
    drawOnly();
    ASSERT_EQ(renderer.commands.size(), 2u);
    EXPECT_EQ(renderer.commands[0].command.texture, under->getTexture());
    // The child is recorded first in spite of its global z of 7: commands arrive here in tree
    // order, and the value is only passed along with them.
    EXPECT_EQ(renderer.commands[0].command.globalZ, 7);
    EXPECT_EQ(renderer.commands[1].command.texture, parent->getTexture());
}

class SpriteGLTest : public drawtest::GLDrawablesTest {};

// End to end: the picture's top row is drawn at the top of the sprite on screen, and flips mirror it.
TEST_F(SpriteGLTest, DrawsThePictureTheRightWayUp) {
    writeImage("quarters.png", quartersImage());
    Sprite* sprite = Sprite::create("quarters.png");
    // Each pixel becomes a 50-point square, so the sprite covers x from 380 to 580 and y from 270
    // to 370. The samples below lie 10 points inside its corners, and the one at x = 370 lies 10
    // points outside.
    sprite->setScale(50);  // 200 x 100 points around (480, 320)
    sprite->setPosition(480, 320);
    scene->addChild(sprite);
    const engine::Color4B red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255}, black{0, 0, 0, 255};
    drawFrame();
    EXPECT_EQ(pixel(390, 360), red);
    EXPECT_EQ(pixel(570, 360), green);
    EXPECT_EQ(pixel(390, 280), blue);
    EXPECT_EQ(pixel(570, 280), white);
    EXPECT_EQ(pixel(370, 360), black) << "nothing outside the sprite";

    // The same sprite has already been drawn once, so the flip must also reach later frames.
    sprite->setFlippedY(true);
    drawFrame();
    EXPECT_EQ(pixel(390, 360), blue);
    EXPECT_EQ(pixel(570, 280), green);

    // With the flip undone, the sampled corner would be red again if the sprite still drew.
    sprite->setFlippedY(false);
    sprite->setOpacity(0);
    drawFrame();
    EXPECT_EQ(pixel(390, 360), black) << "premultiplied: a transparent sprite adds nothing";
}

}  // namespace
