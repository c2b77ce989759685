/*
 * Prepares an off-screen GL context and a renderer for each test, and gives tests the means to
 * draw known rectangles and check the resulting pixels. Quads reach the renderer as commands,
 * either straight through drawFrame() or from a QuadNode in a scene that the director runs.
 * Results are read back with framePixel(), which counts rows from the bottom, or with pixelOf() on
 * an Image, which counts from the top, and are compared with near(). Commands point at their quads
 * without owning them, so the quads have to stay alive until the frame is finished.
 */
#pragma once
// A headless GL frame with the renderer installed in the director, and small drawing helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"

namespace render_test {

using namespace engine;

// Corners of an axis-aligned rectangle, the whole texture on it (v = 0 at the top edge).
inline Quad rectQuad(const Rect& r, Color4B colour) {
    Quad q;
    // Each vertex is a position, a colour, then u and v. For {0, 0, 480, 320} the lower right
    // corner is at (480, 0) with u = 1 and v = 1.
    q.bl = {{r.minX(), r.minY()}, colour, 0, 1};
    q.br = {{r.maxX(), r.minY()}, colour, 1, 1};
    q.tl = {{r.minX(), r.maxY()}, colour, 0, 0};
    q.tr = {{r.maxX(), r.maxY()}, colour, 1, 0};
    return q;
}

// One quad as a command (the quad must outlive the frame's flush).
inline QuadCommand commandFor(const Quad& quad, Texture2D* texture = nullptr, float z = 0,
                              BlendFunc blend = BlendFunc::premultipliedAlpha(),
                              ProgramState* program = nullptr) {
    QuadCommand c;
    c.globalZ = z;
    c.texture = texture;
    c.program = program;
    c.blend = blend;
    c.quads = &quad;
    c.count = 1;
    return c;
}

// A node drawing one rectangle (in its own space) with a texture, colour, blend and global z.
class QuadNode : public Node {
  public:
    static QuadNode* create(const Rect& rect, Color4B colour, Texture2D* texture = nullptr) {
        auto* node = makeRef<QuadNode>();
        if (node) {
            node->rect_ = rect;
            node->colour_ = colour;
            node->texture_ = texture;
        }
        return node;
    }
    void setBlend(BlendFunc blend) { blend_ = blend; }
    void draw(Renderer& renderer, const AffineTransform& world) override {
        // Rebuilt from the local rectangle on each draw, because the loop below overwrites the
        // positions; transforming the old result again would add up the movement from frame to
        // frame.
        quad_ = rectQuad(rect_, colour_);
        for (Vertex* v : {&quad_.bl, &quad_.br, &quad_.tl, &quad_.tr})
            v->position = world.apply(v->position);
        QuadCommand command;
        command.globalZ = getGlobalZOrder();
        command.texture = texture_.get();
        command.program = getProgramState();
        command.blend = blend_;
        // The quad is a member, not a local, because the renderer may read it through this pointer
        // after draw() has returned.
        command.quads = &quad_;
        command.count = 1;
        renderer.addQuads(command);
    }

  private:
    Rect rect_;
    Color4B colour_;
    // A counted reference, so the texture lives at least as long as the node that draws with it.
    RefPtr<Texture2D> texture_;
    BlendFunc blend_ = BlendFunc::premultipliedAlpha();
    Quad quad_;
};

// Pixels of a test picture, given top row first.
inline Image makeImage(int width, int height, const std::vector<Color4B>& pixels) {
    Image image;
    image.width = width;
    image.height = height;
    // The buffer is sized from the list, so the list must hold width * height entries. In a 2 x 2
    // picture the third entry is the lower left pixel.
    image.rgba.resize(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        image.rgba[i * 4] = pixels[i].r;
        image.rgba[i * 4 + 1] = pixels[i].g;
        image.rgba[i * 4 + 2] = pixels[i].b;
        image.rgba[i * 4 + 3] = pixels[i].a;
    }
    return image;
}

inline Color4B pixelOf(const Image& image, int x, int yFromTop) {
    // Four bytes per pixel, row after row: in an image 10 wide, x = 3 in row 2 starts at byte (2 *
    // 10 + 3) * 4 = 92. Both coordinates must lie inside the image.
    const uint8_t* p = &image.rgba[(static_cast<size_t>(yFromTop) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Channels within `tolerance` of each other (blending and 8-bit rounding).
inline ::testing::AssertionResult near(Color4B actual, Color4B expected, int tolerance = 2) {
    // The difference is taken as int in both directions, so it cannot wrap around. With the
    // default tolerance 253 passes for 255 and 252 does not.
    auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    // All four channels must be close. In the message the unary plus turns channels into integers,
    // so they print as numbers, not as characters.
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a))
        return ::testing::AssertionFailure()
               << "(" << +actual.r << ", " << +actual.g << ", " << +actual.b << ", " << +actual.a
               << ") is not (" << +expected.r << ", " << +expected.g << ", " << +expected.b << ", "
               << +expected.a << ")";
    return ::testing::AssertionSuccess();
}

inline constexpr Color4B kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
    kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

class RenderTest : public ::testing::Test {
  protected:
    // Derived fixtures override this to stretch the design, which stays at 960 x 640, over a frame
    // of another size.
    virtual Size frameSize() const { return {960, 640}; }

    void SetUp() override {
        const Size frame = frameSize();
        // The context comes first because the renderer is built on it. A failed ASSERT ends SetUp
        // here, before the director is given anything.
        context = HeadlessContext::create(static_cast<int>(frame.width), static_cast<int>(frame.height));
        ASSERT_TRUE(context);
        renderer = GLRenderer::create(*context);
        ASSERT_TRUE(renderer);
        Director& director = Director::instance();
        // The director is shared by all tests, so what an earlier one left is cleared before the
        // sizes and the renderer are set.
        director.reset();
        director.setDesignResolutionSize(960, 640);
        director.setFrameSize(frame);
        director.setRenderer(renderer.get());
        logObserver = addLogObserver([this](const std::string& line) { logLines.push_back(line); });
    }

    void TearDown() override {
        // The observer writes to this fixture, so it is taken out before anything else goes.
        removeLogObserver(logObserver);
        // The order matters: the director drops its scene and its plain pointer to the renderer,
        // and the pool releases what is left, while the GL context still exists. Then the renderer
        // goes, and the context it was built on goes last.
        Director::instance().reset();
        Director::instance().setRenderer(nullptr);
        ReleasePool::instance().drain();
        renderer.reset();
        context.reset();
        // Later tests that do not use this fixture find the usual frame size again.
        Director::instance().setFrameSize({960, 640});
    }

    // One frame of quads: each one its own command, in order.
    void drawFrame(const std::vector<QuadCommand>& commands) {
        renderer->beginFrame();
        for (const QuadCommand& c : commands)
            renderer->addQuads(c);
        renderer->endFrame();
    }

    // The frame's pixel at (x, y) counted from the bottom-left corner.
    Color4B framePixel(int x, int y) {
        uint8_t p[4];
        EXPECT_TRUE(renderer->readPixels(x, y, 1, 1, p));
        return {p[0], p[1], p[2], p[3]};
    }

    // Looks for the text anywhere within a line, over the lines seen since SetUp or since the test
    // last cleared them.
    bool logged(const std::string& part) const {
        for (const std::string& line : logLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<HeadlessContext> context;
    std::unique_ptr<GLRenderer> renderer;
    std::vector<std::string> logLines;
    int logObserver = 0;
};

// A folder of its own under the temporary directory, removed at the end.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("render-test-" + name + "-" + std::to_string(::getpid()))) {
        // Removes what an earlier process with the same id may have left, so the folder starts
        // empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    // The closing slash lets callers append a file name directly.
    std::string path() const { return path_.string() + "/"; }
    void write(const std::string& name, const std::string& text) const {
        // Creates the folders within the name too, so a name such as a/b.txt works.
        std::filesystem::create_directories((path_ / name).parent_path());
        // Binary mode keeps the text byte for byte.
        FILE* f = std::fopen((path_ / name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace render_test
