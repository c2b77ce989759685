#pragma once
// Scene-file tests: fixture files in a fresh temp folder that is the only asset root, a running scene to
// hang trees on, and the log lines and timeline trace events seen during the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/scene.h"

namespace scenetest {

class SceneFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/scene-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        engine::Files::instance().setDefaultRoots({root_});
        engine::Files::instance().resetSearchPaths();
        engine::purgeSceneFileCache();
        engine::Director::instance().reset();
        engine::setLogToStderr(false);
        logObserver_ = engine::addLogObserver([this](const std::string& line) { logLines.push_back(line); });
        traceSink_ = engine::Trace::addSink([this](const engine::TraceEvent& event) {
            if (event.name == "timeline")
                timelineEvents.push_back(event);
        });
        scene = engine::Scene::create();
        engine::Director::instance().runWithScene(scene);
    }

    void TearDown() override {
        engine::Trace::removeSink(traceSink_);
        engine::removeLogObserver(logObserver_);
        engine::Director::instance().reset();
        engine::TextureCache::instance().removeAllTextures();
        engine::purgeSceneFileCache();
        engine::setLogToStderr(true);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void write(const std::string& name, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(root_) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A small opaque picture.
    void writePicture(const std::string& name, int width, int height) {
        engine::Image image;
        image.width = width;
        image.height = height;
        image.rgba.assign(static_cast<size_t>(width * height * 4), 255);
        std::filesystem::path path = std::filesystem::path(root_) / name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(engine::encodePngFile(image, path.string()));
    }

    // What the host does after handling input: actions started get their first step now.
    void settle() { engine::Director::instance().flushPending(); }
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::Director::instance().mainLoop();
    }

    // Log lines since the last call.
    std::vector<std::string> takeLog() { return std::exchange(logLines, {}); }

    engine::Scene* scene = nullptr;
    std::vector<std::string> logLines;
    std::vector<engine::TraceEvent> timelineEvents;

  private:
    std::string root_;
    int logObserver_ = 0;
    int traceSink_ = 0;
};

}  // namespace scenetest
