#pragma once
// Shared by the sprite, progress, particle and animation tests: a fresh asset folder that is the only
// root, small PNG pictures written into it, a renderer that records every quad command, a running scene,
// and the log lines seen during the test. GLDrawablesTest draws the same scene for real (Mesa, headless).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"

namespace drawtest {

// Keeps copies of the quads: the commands point into node-owned buffers that change next frame.
class RecordingRenderer : public engine::Renderer {
  public:
    struct Command {
        engine::QuadCommand command;
        std::vector<engine::Quad> quads;
    };
    void beginFrame() override { commands.clear(); }
    void addQuads(const engine::QuadCommand& command) override {
        commands.push_back(
            {command, std::vector<engine::Quad>(command.quads, command.quads + command.count)});
    }
    void addCustom(float, std::function<void()> function) override { function(); }
    void flush() override {}

    // The commands of the last frame drawn that used `texture` (any texture when null).
    std::vector<Command> commandsWith(const engine::Texture2D* texture) const {
        std::vector<Command> found;
        for (const Command& c : commands)
            if (!texture || c.command.texture == texture)
                found.push_back(c);
        return found;
    }

    std::vector<Command> commands;
};

class DrawablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "lullaby-draw-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        engine::Files::instance().setDefaultRoots({root_});
        engine::Files::instance().resetSearchPaths();
        engine::Director::instance().reset();
        engine::TextureCache::instance().removeAllTextures();
        engine::Director::instance().setRenderer(&renderer);
        engine::setLogToStderr(false);
        logObserver_ = engine::addLogObserver([this](const std::string& line) { logLines.push_back(line); });
        scene = engine::Scene::create();
        engine::Director::instance().runWithScene(scene);
    }

    void TearDown() override {
        engine::removeLogObserver(logObserver_);
        engine::Director::instance().reset();
        engine::Director::instance().setRenderer(nullptr);
        engine::TextureCache::instance().removeAllTextures();
        engine::setLogToStderr(true);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string pathOf(const std::string& name) const {
        return (std::filesystem::path(root_) / name).string();
    }

    void writeText(const std::string& name, const std::string& text) {
        std::filesystem::path path = pathOf(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A picture filled with one straight (not premultiplied) colour.
    void writePicture(const std::string& name, int width, int height,
                      engine::Color4B color = {255, 255, 255, 255}) {
        engine::Image image;
        image.width = width;
        image.height = height;
        for (int i = 0; i < width * height; ++i)
            image.rgba.insert(image.rgba.end(), {color.r, color.g, color.b, color.a});
        writeImage(name, image);
    }

    void writeImage(const std::string& name, const engine::Image& image) {
        std::filesystem::path path = pathOf(name);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(engine::encodePngFile(image, path.string()));
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::Director::instance().mainLoop();
    }

    // Draws the running scene once without advancing time.
    void drawOnly() { engine::Director::instance().drawScene(); }

    std::vector<std::string> takeLog() { return std::exchange(logLines, {}); }

    engine::Scene* scene = nullptr;
    RecordingRenderer renderer;
    std::vector<std::string> logLines;

  private:
    std::string root_;
    int logObserver_ = 0;
};

// The scene drawn by the real GL ES 2 renderer into a 960 x 640 headless frame (one pixel a point).
class GLDrawablesTest : public DrawablesTest {
  protected:
    void SetUp() override {
        DrawablesTest::SetUp();
        context_ = engine::HeadlessContext::create(960, 640);
        ASSERT_TRUE(context_);
        gl_ = engine::GLRenderer::create(*context_);
        ASSERT_TRUE(gl_);
        engine::Director::instance().setRenderer(gl_.get());
    }

    void TearDown() override {
        DrawablesTest::TearDown();
        engine::ReleasePool::instance().drain();
        gl_.reset();
        context_.reset();
    }

    // Draws the scene and reads the frame back.
    void drawFrame() {
        engine::Director::instance().drawScene();
        frame_ = gl_->readFrame();
    }

    // A pixel of the last frame drawn, (x, y) from the bottom-left corner.
    engine::Color4B pixel(int x, int y) const {
        const uint8_t* p = &frame_.rgba[(static_cast<size_t>(frame_.height - 1 - y) * frame_.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

  private:
    std::unique_ptr<engine::HeadlessContext> context_;
    std::unique_ptr<engine::GLRenderer> gl_;
    engine::Image frame_;
};

}  // namespace drawtest
