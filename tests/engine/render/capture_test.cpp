// Screen capture: the next frame, as a PNG in the writable directory, reported later on the main thread.
#include "render_fixture.h"

namespace render_test {
namespace {

// Gives each test a writable folder of its own and collects the file names from the trace events
// called capture, so a test can compare them with what the callback reports.
class CaptureTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        Files::instance().setWritablePath(folder.path());
        sink = Trace::addSink([this](const TraceEvent& e) {
            if (e.name == "capture")
                captures.push_back(e.str("file"));
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it is removed while the fixture still
        // exists. The writable path is cleared before the folder member is destroyed.
        Trace::removeSink(sink);
        Files::instance().setWritablePath("");
        RenderTest::TearDown();
    }

    struct Result {
        int calls = 0;
        bool succeeded = false;
        std::string path;
    };
    // The callback keeps a reference, so the Result must live until the report arrives. Counting
    // the calls shows a missing report as 0 and a doubled one as 2.
    CaptureCallback recordInto(Result& result) {
        return [&result](bool ok, const std::string& path) {
            ++result.calls;
            result.succeeded = ok;
            result.path = path;
        };
    }

    TemporaryFolder folder{"capture"};
    std::vector<std::string> captures;
    int sink = 0;
};

TEST_F(CaptureTest, WritesTheNextFrameAndReportsOnTheFollowingOne) {
    Director& director = Director::instance();
    Scene* scene = Scene::create();
    QuadNode* red = QuadNode::create({100, 100, 200, 100}, kRed);
    scene->addChild(red);
    director.runWithScene(scene);
    director.mainLoop();

    Result result;
    captureScreen(recordInto(result), "GalleryImageName.png");
    EXPECT_EQ(result.calls, 0) << "never inside the call";
    // Added after the request, so finding green in the file proves that the picture is of the
    // coming frame, not of the one already drawn.
    QuadNode* green = QuadNode::create({400, 300, 50, 50}, kGreen);  // appears in the next frame
    scene->addChild(green);
    director.mainLoop();
    EXPECT_EQ(result.calls, 0) << "delivered through the scheduler";
    // Read before the next mainLoop draws again, so this is the very frame that was captured.
    const Image drawn = renderer->readFrame();
    director.mainLoop();
    ASSERT_EQ(result.calls, 1);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.path, folder.path() + "GalleryImageName.png");
    EXPECT_EQ(captures, std::vector<std::string>{"GalleryImageName.png"});

    auto written = decodePngFile(result.path);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->width, 960);
    ASSERT_EQ(written->height, 640);
    // PNG is lossless and the frame is opaque, so the bytes must match exactly, with no tolerance.
    EXPECT_TRUE(written->rgba == drawn.rgba);
    // Design points count from the bottom and picture rows from the top: the middle of the green
    // square, y = 325, is row 640 - 1 - 325 = 314.
    EXPECT_TRUE(near(pixelOf(*written, 425, 640 - 1 - 325), kGreen));
    EXPECT_TRUE(near(pixelOf(*written, 150, 640 - 1 - 150), kRed));
    EXPECT_TRUE(near(pixelOf(*written, 10, 10), kBlack));

    director.mainLoop();
    EXPECT_EQ(result.calls, 1) << "one capture, one report";
}

TEST_F(CaptureTest, PictureHasStraightAlpha) {
    // With an opaque background the half-transparent quad would blend into a fully opaque pixel
    // and there would be no alpha left to test.
    renderer->setClearColor({0, 0, 0, 0});
    Director& director = Director::instance();
    Scene* scene = Scene::create();
    scene->addChild(QuadNode::create({0, 0, 100, 100}, {128, 0, 0, 128}));  // premultiplied half red
    director.runWithScene(scene);
    Result result;
    captureScreen(recordInto(result), "half.png");
    director.mainLoop();
    director.mainLoop();
    ASSERT_TRUE(result.succeeded);
    auto written = decodePngFile(result.path);
    ASSERT_TRUE(written);
    // The frame holds red multiplied by alpha, 128 with alpha 128. The file must hold the colour
    // divided out again: 128 * 255 / 128 = 255.
    EXPECT_TRUE(near(pixelOf(*written, 50, 640 - 1 - 50), {255, 0, 0, 128}));
    // Where alpha is 0 there is nothing to divide by, and the pixel must stay exactly zero.
    EXPECT_TRUE(near(pixelOf(*written, 500, 300), {0, 0, 0, 0}, 0));
}

TEST_F(CaptureTest, FailuresAreReportedAsFalseLater) {
    struct Case {
        std::string fileName;
        std::string logPart;
    };
    // The first name is acceptable but its folder does not exist, so the write fails; the other
    // three are refused as names.
    const std::vector<Case> cases = {
        {"missing-folder/shot.png", "capture: cannot write"},
        {"../escape.png", "is not a name inside the writable directory"},
        {"", "is not a name inside the writable directory"},
        {"/tmp/absolute.png", "is not a name inside the writable directory"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a message from an earlier one cannot satisfy the check.
        logLines.clear();
        Result result;
        captureScreen(recordInto(result), c.fileName);
        // Even a name that is refused outright is not reported inside the call.
        EXPECT_EQ(result.calls, 0) << c.fileName;
        Director::instance().mainLoop();
        Director::instance().mainLoop();
        EXPECT_EQ(result.calls, 1) << c.fileName;
        EXPECT_FALSE(result.succeeded) << c.fileName;
        EXPECT_TRUE(logged(c.logPart)) << c.fileName;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.path()).parent_path() / "escape.png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.png"));
}

TEST_F(CaptureTest, RendererGoingAwayFirstReportsFalse) {
    Result result;
    captureScreen(recordInto(result), "never.png");
    // The request is still waiting here. The director lets go of its pointer before the renderer
    // is destroyed, and the next frame must still deliver the report.
    Director::instance().setRenderer(nullptr);
    renderer.reset();
    Director::instance().mainLoop();
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "never.png"));

    // The second request is made when there is no renderer at all; it too gets one report, and a
    // log line.
    Result none;
    captureScreen(recordInto(none), "none.png");
    Director::instance().mainLoop();
    EXPECT_EQ(none.calls, 1);
    EXPECT_FALSE(none.succeeded);
    EXPECT_TRUE(logged("no GL renderer"));
}

}  // namespace
}  // namespace render_test
