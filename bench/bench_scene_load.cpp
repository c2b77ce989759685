// Loading a 300-node scene file: the tree build a scene does when it is created.
//
// Cold: the file is parsed every time (a scene's first load). Cached: the parse is shared, only the nodes
// are built (the second tree or timeline made from the same file). Timeline: making a timeline of the
// file and playing it on the built tree (the jump that sets every track). Frame: one game frame of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core.h"
#include "engine/scene.h"

namespace {

// Ten groups of thirty: a group node, and in it sprites, hit areas and a small skeleton.
std::string sceneText(int* nodeCount) {
    std::string text = R"({"root": {"kind": "Node", "name": "root", "size": [960, 640], "children": [)";
    std::string tracks;
    int count = 1;
    for (int g = 0; g < 10; ++g) {
        if (g)
            text += ",";
        std::string group = "group" + std::to_string(g);
        text += R"({"name": ")" + group + R"(", "position": [)" + std::to_string(g * 90) +
                R"(, 40], "children": [)";
        ++count;
        for (int i = 0; i < 29; ++i) {
            if (i)
                text += ",";
            std::string name = "item" + std::to_string(i);
            text += R"({"kind": "Sprite", "name": ")" + name +
                    R"(", "picture": "pictures/item.png", "position": [)" + std::to_string(i * 3.5) + ", " +
                    std::to_string(i * 7.25) +
                    R"(], "anchor": [0.5, 0.5], "scale": [0.8, 0.8], "rotation": )" + std::to_string(i) +
                    R"(, "opacity": 200, "color": [255, 240, 230], "localZ": )" + std::to_string(i % 4) +
                    R"(, "visible": true, "tag": )" + std::to_string(i) + "}";
            ++count;
            if (!tracks.empty())
                tracks += ",";
            tracks +=
                R"(")" + group + "/" + name +
                R"(": {"position": [{"frame": 0, "value": [0, 0], "tween": true}, {"frame": 60, "value": [10, 20]}],
                      "opacity": [{"frame": 0, "value": 255}, {"frame": 30, "value": 100}]})";
        }
        text += "]}";
    }
    text +=
        R"(]}, "timeline": {"fps": 60, "duration": 120, "animations": [{"name": "idle", "start": 0, "end": 120}],
        "tracks": {)" +
        tracks + "}}}";
    *nodeCount = count;
    return text;
}

class SceneFolder {
  public:
    SceneFolder() {
        char pattern[] = "/tmp/bench-scene-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/pictures");
        engine::Image image;
        image.width = image.height = 16;
        image.rgba.assign(16 * 16 * 4, 200);
        engine::encodePngFile(image, root_ + "/pictures/item.png");
        std::ofstream(root_ + "/scene300.csb") << sceneText(&nodes);
        engine::Files::instance().setDefaultRoots({root_});
        engine::setLogToStderr(false);
    }
    ~SceneFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    int nodes = 0;

  private:
    std::string root_;
};

SceneFolder& folder() {
    static SceneFolder f;
    return f;
}

void BM_LoadScene300Cold(benchmark::State& state) {
    folder();
    for (auto _ : state) {
        engine::purgeSceneFileCache();
        engine::Node* root = engine::SceneReader::createNode("scene300.csb");
        benchmark::DoNotOptimize(root);
        engine::ReleasePool::instance().drain();
    }
    state.counters["nodes"] = folder().nodes;
}
BENCHMARK(BM_LoadScene300Cold)->Unit(benchmark::kMicrosecond);

void BM_LoadScene300Cached(benchmark::State& state) {
    folder();
    engine::SceneReader::createNode("scene300.csb");
    for (auto _ : state) {
        engine::Node* root = engine::SceneReader::createNode("scene300.csb");
        benchmark::DoNotOptimize(root);
        engine::ReleasePool::instance().drain();
    }
    state.counters["nodes"] = folder().nodes;
}
BENCHMARK(BM_LoadScene300Cached)->Unit(benchmark::kMicrosecond);

void BM_Scene300TimelinePlay(benchmark::State& state) {
    folder();
    engine::Node* root = engine::SceneReader::createNode("scene300.csb");
    root->retain();
    for (auto _ : state) {
        auto* timeline = engine::ActionTimeline::create("scene300.csb");
        root->runAction(timeline);
        timeline->play("idle", true);
        root->stopAllActions();
        engine::ReleasePool::instance().drain();
    }
    root->release();
}
BENCHMARK(BM_Scene300TimelinePlay)->Unit(benchmark::kMicrosecond);

// One game frame of a playing timeline that blends 290 positions and holds 290 opacities.
void BM_Scene300TimelineFrame(benchmark::State& state) {
    folder();
    engine::Node* root = engine::SceneReader::createNode("scene300.csb");
    root->retain();
    auto* timeline = engine::ActionTimeline::create("scene300.csb");
    root->runAction(timeline);  // off stage: the benchmark steps it by hand
    timeline->play("idle", true);
    for (auto _ : state)
        timeline->step(1.0 / 30);
    root->stopAllActions();
    root->release();
}
BENCHMARK(BM_Scene300TimelineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
