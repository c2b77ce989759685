// The GL renderer: placement, texture orientation, ordering, batching, blending, colour masks, custom
// commands, the texture life cycle, and the fade drawn by the director.
#include <GLES2/gl2.h>

#include "render_fixture.h"

namespace render_test {
namespace {

// Fills the whole picture with one colour, so the same value comes back wherever a quad samples
// it. The result is a bare pointer, and the tests here put it in a RefPtr at once to keep it alive
// past a drain of the release pool.
Texture2D* solidTexture(Color4B colour, int size = 4) {
    return Texture2D::createWithImage(makeImage(size, size, std::vector<Color4B>(size * size, colour)));
}

TEST_F(RenderTest, PlainQuadCoversExactlyItsRectangle) {
    const Quad quad = rectQuad({100, 100, 200, 50}, kRed);
    drawFrame({commandFor(quad)});
    EXPECT_TRUE(near(framePixel(150, 125), kRed));
    // Edges: the pixels whose centres lie inside are covered, the next ones are not.
    EXPECT_TRUE(near(framePixel(100, 100), kRed));
    // The right and top ends are exclusive: x runs from 100 to 300 and y from 100 to 150, so 299
    // and 149 are the last pixels covered. The centre of pixel 299 is at 299.5, inside; that of
    // pixel 300 is at 300.5, outside.
    EXPECT_TRUE(near(framePixel(299, 149), kRed));
    EXPECT_TRUE(near(framePixel(99, 125), kBlack));
    EXPECT_TRUE(near(framePixel(300, 125), kBlack));
    EXPECT_TRUE(near(framePixel(150, 99), kBlack));
    EXPECT_TRUE(near(framePixel(150, 150), kBlack));
    EXPECT_EQ(renderer->drawCalls(), 1);
}

TEST_F(RenderTest, TextureTopRowIsDrawnAtTheTop) {
    // Top row red, green; bottom row blue, white.
    RefPtr<Texture2D> texture = Texture2D::createWithImage(makeImage(2, 2, {kRed, kGreen, kBlue, kWhite}));
    const Quad quad = rectQuad({0, 0, 200, 200}, kWhite);
    drawFrame({commandFor(quad, texture.get())});
    // framePixel counts y from the bottom, so y 150 lies in the upper half. Each texel covers 100
    // x 100 pixels and the four probes sit at texel centres, where texture filtering cannot mix in
    // a neighbour.
    EXPECT_TRUE(near(framePixel(50, 150), kRed));
    EXPECT_TRUE(near(framePixel(150, 150), kGreen));
    EXPECT_TRUE(near(framePixel(50, 50), kBlue));
    EXPECT_TRUE(near(framePixel(150, 50), kWhite));
    // The whole frame read top row first agrees.
    Image frame = renderer->readFrame();
    // An Image counts rows from the top, hence height - 1 - y: y 150 becomes row 489 and y 50
    // becomes row 589.
    EXPECT_TRUE(near(pixelOf(frame, 50, 640 - 1 - 150), kRed));
    EXPECT_TRUE(near(pixelOf(frame, 150, 640 - 1 - 50), kWhite));
}

TEST_F(RenderTest, SpriteFromAPictureFileLandsWhereItIsPlaced) {
    TemporaryFolder folder("sprite");
    // 4 x 2 pixels: top row red, bottom row blue.
    Image picture = makeImage(4, 2, {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue});
    ASSERT_TRUE(encodePngFile(picture, folder.path() + "band.png"));
    Sprite* sprite = Sprite::create(folder.path() + "band.png");
    ASSERT_EQ(sprite->getContentSize(), (Size{4, 2}));
    sprite->setScale(25);  // 100 x 50 points around its centre
    sprite->setPosition(300, 200);
    Scene* scene = Scene::create();
    scene->addChild(sprite);
    Director::instance().runWithScene(scene);
    Director::instance().mainLoop();
    // The sprite spans x 250 to 350 and y 175 to 225, with the colours meeting at y 200. The two
    // coloured probes check both orientation and scale; the three black ones lie just past the
    // top, left and right edges.
    EXPECT_TRUE(near(framePixel(260, 215), kRed));
    EXPECT_TRUE(near(framePixel(340, 185), kBlue));
    EXPECT_TRUE(near(framePixel(300, 226), kBlack));
    EXPECT_TRUE(near(framePixel(249, 200), kBlack));
    EXPECT_TRUE(near(framePixel(351, 200), kBlack));
    EXPECT_EQ(renderer->drawCalls(), 1);
    // The cache is a singleton that outlives this test, so it is emptied here instead of carrying
    // textures into the next one.
    TextureCache::instance().removeAllTextures();
}

TEST_F(RenderTest, TexturesArePremultipliedAndTintedByTheVertexColour) {
    // Straight half-transparent white over black; the vertex colour keeps only green at full opacity.
    Image image = makeImage(1, 1, {{255, 255, 255, 128}});
    RefPtr<Texture2D> texture = Texture2D::createWithImage(image);
    const Quad quad = rectQuad({0, 0, 10, 10}, {0, 255, 0, 255});
    drawFrame({commandFor(quad, texture.get())});
    // Premultiplying turns the texel into (128, 128, 128, 128), and the vertex colour leaves (0,
    // 128, 0, 128). Over opaque black the alpha fills up again: 128 + 255 * (127 / 255) = 255.
    EXPECT_TRUE(near(framePixel(5, 5), {0, 128, 0, 255}));
}

TEST_F(RenderTest, GlobalZOrdersCommandsAndEqualZKeepsArrival) {
    const Quad back = rectQuad({0, 0, 100, 100}, kRed), front = rectQuad({0, 0, 100, 100}, kGreen);
    // The command with the higher z is handed over first, so green can end on top only if the
    // queue is sorted before drawing.
    drawFrame({commandFor(front, nullptr, 1), commandFor(back, nullptr, 0)});
    EXPECT_TRUE(near(framePixel(50, 50), kGreen));
    drawFrame({commandFor(back, nullptr, 0), commandFor(front, nullptr, 0)});
    EXPECT_TRUE(near(framePixel(50, 50), kGreen));
    // Same z as in the frame before but in the opposite order, and the visible colour flips with
    // it. The sort must therefore be stable; one that reorders equal keys would break either this
    // frame or the previous one.
    drawFrame({commandFor(front, nullptr, 0), commandFor(back, nullptr, 0)});
    EXPECT_TRUE(near(framePixel(50, 50), kRed));
}

TEST_F(RenderTest, BatchingCountsDrawCalls) {
    RefPtr<Texture2D> a = solidTexture(kRed), b = solidTexture(kBlue);
    RefPtr<GLProgramState> stateA = GLProgramState::createWithProgramName(kProgramPositionTextureColorNoMvp);
    // Made from the same program name as stateA, yet a separate object. Alternating the two must
    // still end the batch each time, since each state carries its own uniform values.
    RefPtr<GLProgramState> stateB = GLProgramState::createWithProgramName(kProgramPositionTextureColorNoMvp);
    struct Case {
        const char* name;
        std::function<QuadCommand(int i, const Quad& q)> command;
        int expected;
    };
    // Each case builds ten commands, and the expected number is the count of runs of neighbours
    // that agree in texture, blending and program state after sorting. Alternating any one of
    // these makes ten runs of one quad.
    const std::vector<Case> cases = {
        {"one texture", [&](int, const Quad& q) { return commandFor(q, a.get()); }, 1},
        {"plain colour", [&](int, const Quad& q) { return commandFor(q); }, 1},
        {"alternating textures",
         [&](int i, const Quad& q) { return commandFor(q, i % 2 ? a.get() : b.get()); }, 10},
        {"alternating blend",
         [&](int i, const Quad& q) {
             return commandFor(q, a.get(), 0,
                               i % 2 ? BlendFunc::additive() : BlendFunc::premultipliedAlpha());
         },
         10},
        {"alternating program states",
         [&](int i, const Quad& q) {
             return commandFor(q, a.get(), 0, BlendFunc::premultipliedAlpha(),
                               i % 2 ? stateA.get() : stateB.get());
         },
         10},
        // Sorting by z gathers each texture's quads: two runs.
        {"textures apart by z",
         [&](int i, const Quad& q) {
             return commandFor(q, i % 2 ? a.get() : b.get(), static_cast<float>(i % 2));
         },
         2},
        {"first half one texture, second half another",
         [&](int i, const Quad& q) { return commandFor(q, i < 5 ? a.get() : b.get()); }, 2},
    };
    // A QuadCommand points at its quads instead of holding them. The vector is therefore filled
    // completely before any command is built, because growing it later would move the quads and
    // leave the pointers dangling.
    std::vector<Quad> quads;
    for (int i = 0; i < 10; ++i)
        quads.push_back(rectQuad({i * 20.0f, 0, 10, 10}, kWhite));
    for (const Case& c : cases) {
        std::vector<QuadCommand> commands;
        for (int i = 0; i < 10; ++i)
            commands.push_back(c.command(i, quads[i]));
        drawFrame(commands);
        EXPECT_EQ(renderer->drawCalls(), c.expected) << c.name;
    }
}

TEST_F(RenderTest, CustomCommandSplitsABatchAndRunsBetweenItsNeighbours) {
    const Quad first = rectQuad({0, 0, 50, 50}, kRed), second = rectQuad({0, 0, 50, 50}, kGreen);
    Color4B seen{};
    // Stays at -1 unless the callback runs, so a command that is dropped cannot pass unnoticed.
    int before = -1;
    renderer->beginFrame();
    renderer->addQuads(commandFor(first));
    // Runs when the queue is worked through, not here. The first quad must already have been
    // handed to GL by then, or the read would still find the cleared frame.
    renderer->addCustom(0, [&] {
        uint8_t p[4];
        renderer->readPixels(10, 10, 1, 1, p);
        seen = {p[0], p[1], p[2], p[3]};
        before = 1;
    });
    renderer->addQuads(commandFor(second));
    renderer->endFrame();
    EXPECT_EQ(before, 1);
    EXPECT_TRUE(near(seen, kRed));  // the first quad was drawn, the second not yet
    EXPECT_TRUE(near(framePixel(10, 10), kGreen));
    // The quads share all their state and would go out in a single call as neighbours. The second
    // call comes from the custom command between them.
    EXPECT_EQ(renderer->drawCalls(), 2);
}

TEST_F(RenderTest, CustomCommandsSortByZLikeQuads) {
    std::vector<int> order;
    renderer->beginFrame();
    renderer->addCustom(2, [&] { order.push_back(2); });
    renderer->addCustom(-1, [&] { order.push_back(-1); });
    // Pushes 3 although its z is 2, so that the two commands of equal z can be told apart and
    // their arrival order checked.
    renderer->addCustom(2, [&] { order.push_back(3); });
    renderer->addCustom(0, [&] { order.push_back(0); });
    renderer->endFrame();
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 2, 3}));
}

TEST_F(RenderTest, RenderNowDrawsWhatIsQueued) {
    const Quad quad = rectQuad({0, 0, 50, 50}, kBlue);
    renderer->beginFrame();
    renderer->addQuads(commandFor(quad));
    // Adding only queues the quad; the frame still shows the clear colour until flush.
    EXPECT_TRUE(near(framePixel(10, 10), kBlack));
    // Draws in the middle of an open frame. The frame stays open afterwards and still needs its
    // endFrame.
    renderer->flush();
    EXPECT_TRUE(near(framePixel(10, 10), kBlue));
    renderer->endFrame();
}

TEST_F(RenderTest, AdditiveBlendingAddsColours) {
    const Quad base = rectQuad({0, 0, 100, 100}, {100, 50, 0, 255});
    const Quad added = rectQuad({0, 0, 100, 100}, {100, 50, 200, 255});
    // Covers only x 50 to 100, so the probe at x 25 sees two layers and the one at x 75 sees all
    // three.
    const Quad halfAdded = rectQuad({50, 0, 50, 100}, {100, 100, 100, 128});
    drawFrame({commandFor(base), commandFor(added, nullptr, 0, BlendFunc::additive()),
               commandFor(halfAdded, nullptr, 0, BlendFunc::additive())});
    EXPECT_TRUE(near(framePixel(25, 50), {200, 100, 200, 255}));
    // Source times its alpha (128 / 255) is added: 200 + 50, 100 + 50, 200 + 50.
    EXPECT_TRUE(near(framePixel(75, 50), {250, 150, 250, 255}));
}

TEST_F(RenderTest, ColourMaskFromACommandAndFromACustomCommand) {
    const Quad masked = rectQuad({0, 0, 50, 50}, kWhite), greenOnly = rectQuad({100, 0, 50, 50}, kWhite),
               open = rectQuad({200, 0, 50, 50}, kWhite);
    renderer->beginFrame();
    renderer->addColorMask(0, {true, false, false, true});
    renderer->addQuads(commandFor(masked));
    // Setting the mask inside a custom command gives the change a place in the queue. It takes
    // effect after the first quad and before the second, just as addColorMask does for its own
    // position.
    renderer->addCustom(0, [&] { renderer->setColorMask({false, true, false, false}); });
    renderer->addQuads(commandFor(greenOnly));
    renderer->addColorMask(0, {});
    renderer->addQuads(commandFor(open));
    renderer->endFrame();
    EXPECT_TRUE(near(framePixel(10, 10), kRed));
    EXPECT_TRUE(near(framePixel(110, 10), kGreen));
    EXPECT_TRUE(near(framePixel(210, 10), kWhite));
    // The mask outlasts the commands that set it, so what remains after the frame is the last one
    // queued, with every channel open.
    EXPECT_EQ(renderer->colorMask(), ColorMask{});
}

TEST_F(RenderTest, FrameClearIgnoresALeftOverColourMask) {
    renderer->setClearColor({0, 0, 1, 1});
    // glClear obeys the colour mask. With only red writable, a clear to blue would never reach the
    // blue channel, so beginFrame has to open the mask for its own clear.
    renderer->setColorMask({true, false, false, false});
    renderer->beginFrame();
    renderer->endFrame();
    EXPECT_TRUE(near(framePixel(5, 5), kBlue));
    // Opens all channels again, so that the narrow mask does not stay behind in the renderer.
    renderer->setColorMask({});
}

TEST_F(RenderTest, CommandLargerThanOneDrawCallIsSplit) {
    std::vector<Quad> quads(20000, rectQuad({0, 0, 1, 1}, kWhite));
    // The last quad has its own place and colour, so its pixel shows that the tail of the split
    // command is drawn and not only its first part.
    quads.back() = rectQuad({10, 10, 2, 2}, kGreen);
    QuadCommand c;
    c.quads = quads.data();
    c.count = quads.size();
    drawFrame({c});
    // Two calls fit any limit from 10000 to 19999 quads per call; a change of the limit beyond
    // that range changes this number.
    EXPECT_EQ(renderer->drawCalls(), 2);
    EXPECT_TRUE(near(framePixel(11, 11), kGreen));
}

TEST_F(RenderTest, TextureIsUploadedOnFirstDrawAndDeletedWithIt) {
    RefPtr<Texture2D> texture = solidTexture(kGreen);
    EXPECT_EQ(texture->gpuHandle, 0u);
    const Quad quad = rectQuad({0, 0, 10, 10}, kWhite);
    drawFrame({commandFor(quad, texture.get())});
    // Copied out because the texture object is gone by the time the handle is checked again.
    const unsigned handle = texture->gpuHandle;
    ASSERT_NE(handle, 0u);
    EXPECT_TRUE(glIsTexture(handle));
    drawFrame({commandFor(quad, texture.get())});
    EXPECT_EQ(texture->gpuHandle, handle) << "uploaded once";
    EXPECT_EQ(renderer->uploadedTextureCount(), 1u);
    texture.reset();
    // Resetting the RefPtr gives up only the test's own reference. The pool may hold another from
    // creation, so the GL texture can be expected to be gone only after the drain.
    ReleasePool::instance().drain();
    EXPECT_FALSE(glIsTexture(handle));
    EXPECT_EQ(renderer->uploadedTextureCount(), 0u);
}

TEST_F(RenderTest, TexturesOutlivingARendererAreUploadedAgainByTheNext) {
    RefPtr<Texture2D> texture = solidTexture(kGreen);
    const Quad quad = rectQuad({0, 0, 10, 10}, kWhite);
    drawFrame({commandFor(quad, texture.get())});
    ASSERT_NE(texture->gpuHandle, 0u);
    // The director holds a plain pointer to the renderer, so it is detached before the renderer is
    // destroyed.
    Director::instance().setRenderer(nullptr);
    renderer.reset();
    // The old handle means nothing to the next renderer. Setting it back to 0 marks the texture as
    // not uploaded, and the next draw sends its pixels again.
    EXPECT_EQ(texture->gpuHandle, 0u);
    renderer = GLRenderer::create(*context);
    ASSERT_TRUE(renderer);
    Director::instance().setRenderer(renderer.get());
    drawFrame({commandFor(quad, texture.get())});
    EXPECT_TRUE(near(framePixel(5, 5), kGreen));
}

TEST_F(RenderTest, OnlyOneRendererAtATime) {
    // The fixture's renderer is still alive, so a second one is refused, and the refusal must
    // leave the current one in place.
    EXPECT_EQ(GLRenderer::create(*context), nullptr);
    EXPECT_TRUE(logged("one at a time"));
    EXPECT_EQ(GLRenderer::current(), renderer.get());
}

TEST_F(RenderTest, SceneNodesAndTheFadeThroughBlack) {
    Director& director = Director::instance();
    Scene* first = Scene::create();
    first->addChild(LayerColor::create({255, 255, 255, 255}));
    director.runWithScene(first);
    director.mainLoop();
    EXPECT_TRUE(near(framePixel(480, 320), kWhite));

    Scene* second = Scene::create();
    second->addChild(QuadNode::create({0, 0, 960, 640}, kGreen));
    director.replaceScene(second, 1.0f);
    director.mainLoop();  // the switch starts after this frame's step
    std::vector<int> brightness;
    for (int frame = 0; frame < 32; ++frame) {
        director.mainLoop();
        const Color4B p = framePixel(480, 320);
        // White has full red and green while the second scene has green only. The larger of the
        // two follows the brightness of both scenes; red alone would read as black throughout the
        // second half.
        brightness.push_back(std::max(p.r, p.g));
    }
    // Darkening to black over the first half, then the new scene brightening from black.
    EXPECT_LT(brightness[5], 255);
    EXPECT_GT(brightness[5], 0);
    // Frames sample the fade at steps and need not hit its darkest moment exactly, so nearly black
    // is enough.
    EXPECT_LE(*std::min_element(brightness.begin(), brightness.end()), 10);
    EXPECT_TRUE(near(framePixel(480, 320), kGreen));
    EXPECT_EQ(renderer->drawCalls(), 1);
}

}  // namespace
}  // namespace render_test
