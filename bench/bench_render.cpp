// What drawing costs a frame on the GL renderer (Mesa llvmpipe, headless 960 x 640, or 1920 x 1080 where
// named), and what a screen capture costs.
//
// Frame: one Director::mainLoop() (actions advance, the scene is visited, queued, sorted, batched and drawn)
// plus the wait for the GPU to finish, for 2,000 rotating 32 x 32 sprites: all from one picture; from eight
// pictures added in runs of one picture (8 draw calls); and from eight pictures interleaved (every sprite
// breaks the batch: 2,000 draw calls, the worst case). The draw_calls counter is the renderer's figure.
// Capture: captureScreen() of the whole frame until its callback, PNG written to a temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"

namespace {

constexpr int kSprites = 2000;

struct Stage {
    std::unique_ptr<engine::HeadlessContext> context;
    std::unique_ptr<engine::GLRenderer> renderer;

    bool open(int width, int height) {
        engine::setLogToStderr(false);
        context = engine::HeadlessContext::create(width, height);
        if (!context)
            return false;
        renderer = engine::GLRenderer::create(*context);
        if (!renderer)
            return false;
        auto& director = engine::Director::instance();
        director.reset();
        director.setDesignResolutionSize(960, 640);
        director.setFrameSize({static_cast<float>(width), static_cast<float>(height)});
        director.setRenderer(renderer.get());
        return true;
    }
    ~Stage() {
        auto& director = engine::Director::instance();
        director.reset();
        director.setRenderer(nullptr);
        engine::ReleasePool::instance().drain();
        renderer.reset();
        context.reset();
        director.setFrameSize({960, 640});
    }
};

engine::Texture2D* picture(int index) {
    engine::Image image;
    image.width = image.height = 32;
    image.rgba.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &image.rgba[(y * 32 + x) * 4];
            const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 15 * 15;  // a disc
            p[0] = static_cast<uint8_t>(40 * index);
            p[1] = static_cast<uint8_t>(8 * x);
            p[2] = static_cast<uint8_t>(8 * y);
            p[3] = inside ? 255 : 0;
        }
    return engine::Texture2D::createWithImage(image, "disc" + std::to_string(index));
}

// Sprite i shows picture textureOf(i); positions from a fixed sequence, so every run draws the same.
template <class TextureOf>
engine::Scene* spriteScene(int pictures, TextureOf textureOf) {
    std::vector<engine::RefPtr<engine::Texture2D>> textures;
    for (int i = 0; i < pictures; ++i)
        textures.push_back(picture(i));
    engine::Scene* scene = engine::Scene::create();
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < kSprites; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(textures[textureOf(i)].get());
        sprite->setPosition(static_cast<float>(next() % 960), static_cast<float>(next() % 640));
        sprite->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 90.0f)));
        scene->addChild(sprite);
    }
    return scene;
}

template <class TextureOf>
void runFrames(benchmark::State& state, int pictures, TextureOf textureOf) {
    Stage stage;
    if (!stage.open(960, 640)) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto& director = engine::Director::instance();
    director.runWithScene(spriteScene(pictures, textureOf));
    director.mainLoop();
    stage.context->present();
    for (auto _ : state) {
        director.mainLoop();
        stage.context->present();  // waits for the frame to be finished
    }
    state.counters["draw_calls"] = stage.renderer->drawCalls();
    state.counters["sprites"] = kSprites;
}

void BM_Frame2000SpritesOnePicture(benchmark::State& state) {
    runFrames(state, 1, [](int) { return 0; });
}

void BM_Frame2000SpritesEightPicturesInRuns(benchmark::State& state) {
    runFrames(state, 8, [](int i) { return i * 8 / kSprites; });
}

void BM_Frame2000SpritesEightPicturesInterleaved(benchmark::State& state) {
    runFrames(state, 8, [](int i) { return i % 8; });
}

void BM_CaptureFullWindow(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Stage stage;
    if (!stage.open(width, height)) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / "bench-render-capture";
    std::filesystem::create_directories(folder);
    engine::Files::instance().setWritablePath(folder.string());
    auto& director = engine::Director::instance();
    director.runWithScene(spriteScene(8, [](int i) { return i % 8; }));
    director.mainLoop();
    bool written = true;
    for (auto _ : state) {
        bool done = false;
        engine::captureScreen(
            [&](bool ok, const std::string&) {
                done = true;
                written = written && ok;
            },
            "capture.png");
        while (!done)
            director.mainLoop();  // the frame that is captured, then the one that reports
    }
    if (!written)
        state.SkipWithError("a capture was not written");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder / "capture.png"));
    engine::Files::instance().setWritablePath("");
    std::filesystem::remove_all(folder);
}

// The parts of a capture: reading the frame back, and encoding it as PNG.
void BM_CaptureParts(benchmark::State& state) {
    const bool encode = state.range(2) != 0;
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Stage stage;
    if (!stage.open(width, height)) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto& director = engine::Director::instance();
    director.runWithScene(spriteScene(8, [](int i) { return i % 8; }));
    director.mainLoop();
    const auto file = std::filesystem::temp_directory_path() / "bench-render-encode.png";
    engine::Image frame = stage.renderer->readFrame();
    for (auto _ : state) {
        if (encode)
            benchmark::DoNotOptimize(engine::encodePngFile(frame, file.string()));
        else
            benchmark::DoNotOptimize(frame = stage.renderer->readFrame());
    }
    std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(BM_Frame2000SpritesOnePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame2000SpritesEightPicturesInRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame2000SpritesEightPicturesInterleaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureFullWindow)->Args({960, 640})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureParts)
    ->ArgNames({"w", "h", "encode"})
    ->Args({960, 640, 0})
    ->Args({960, 640, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);
