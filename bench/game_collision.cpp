// What the pixel collision costs (Mesa llvmpipe, headless), beside the same questions answered on the CPU
// from the decoded picture's alpha, the yardstick.
//
// Point: collidesWithPoint on a 200 x 200 disc sprite, alternately on and off the disc: a render-now that
// clears the window-sized target, draws one sprite, reads one pixel. 960 x 640, and 1920 x 1280 at a
// content scale of 2 (a target of four times the pixels). CPU: the point carried into the sprite's space
// and its picture's alpha looked up.
// Overlap: collidesWithSprite of two 200 x 200 sprites on the same spot whose opaque halves do not meet,
// so every one of the 40,000 overlap pixels is read and scanned (the worst case); a second case where
// they meet at once. CPU: every overlap pixel carried into both sprites' spaces, both alphas looked up,
// the same rule (red, blue and an additive alpha above 50). The box-only test is there for scale.
//
// Pictures are made here; the shaders come from the asset pack beside the executable (build/assets).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "collision/pixel_collision.h"
#include "engine/core.h"
#include "engine/render.h"

namespace {

struct Stage {
    std::unique_ptr<engine::HeadlessContext> context;
    std::unique_ptr<engine::GLRenderer> renderer;
    engine::Scene* scene = nullptr;

    bool open(int width, int height, float contentScale) {
        engine::setLogToStderr(false);
        char self[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return false;
        const std::filesystem::path assets =
            std::filesystem::path(self).parent_path().parent_path() / "assets";
        engine::Files::instance().setDefaultRoots({assets.string()});
        engine::Files::instance().resetSearchPaths();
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
        engine::setContentScaleFactor(contentScale);
        director.setRenderer(renderer.get());
        scene = engine::Scene::create();
        director.runWithScene(scene);
        return true;
    }
    ~Stage() {
        PixelCollision::destroyInstance();
        auto& director = engine::Director::instance();
        director.reset();
        engine::ReleasePool::instance().drain();
        renderer.reset();
        context.reset();
    }
};

enum class Shape { disc, leftHalf, rightHalf };

// A side x side picture (pixels) of opaque white in the given shape, transparent elsewhere.
engine::Sprite* sprite(engine::Node* parent, Shape shape, int side, engine::Vec2 position) {
    engine::Image image;
    image.width = image.height = side;
    image.rgba.assign(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int dx = 2 * x + 1 - side, dy = 2 * y + 1 - side;
            const bool on = shape == Shape::disc       ? dx * dx + dy * dy < side * side
                            : shape == Shape::leftHalf ? x < side / 2
                                                       : x >= side / 2;
            if (on)
                std::fill_n(&image.rgba[(static_cast<size_t>(y) * side + x) * 4], 4, uint8_t{255});
        }
    engine::Sprite* s =
        engine::Sprite::createWithTexture(engine::Texture2D::createWithImage(std::move(image)));
    s->setPosition(position);
    parent->addChild(s);
    return s;
}

// --- the yardstick: the decoded picture's alpha on the CPU

// The picture's alpha under a point of the sprite's own space (0 outside it).
uint8_t alphaAt(const engine::Sprite* s, engine::Vec2 local) {
    const engine::Size& size = s->getContentSize();
    if (local.x < 0 || local.y < 0 || local.x >= size.width || local.y >= size.height)
        return 0;
    const engine::Vec2 uv = s->textureCoordAt({local.x / size.width, local.y / size.height});
    const engine::Image& image = s->getTexture()->image();
    const int x = std::clamp(static_cast<int>(uv.x * image.width), 0, image.width - 1);
    const int y = std::clamp(static_cast<int>(uv.y * image.height), 0, image.height - 1);
    return image.alphaAt(x, y);
}

bool cpuPointTest(const engine::Sprite* s, engine::Vec2 parentPoint) {
    return alphaAt(s, s->getParentToNodeTransform().apply(parentPoint)) != 0;
}

bool cpuSpriteTest(const engine::Sprite* a, const engine::Sprite* b) {
    auto worldRect = [](const engine::Sprite* s) {
        const engine::Size& size = s->getContentSize();
        return s->getNodeToWorldTransform().apply(engine::Rect{0, 0, size.width, size.height});
    };
    const engine::Rect ra = worldRect(a), rb = worldRect(b);
    if (!ra.intersectsRect(rb))
        return false;
    const float scale = engine::contentScaleFactor();
    const float left = std::max(ra.minX(), rb.minX()) * scale, right = std::min(ra.maxX(), rb.maxX()) * scale;
    const float bottom = std::max(ra.minY(), rb.minY()) * scale, top = std::min(ra.maxY(), rb.maxY()) * scale;
    const engine::AffineTransform toA = a->getWorldToNodeTransform(), toB = b->getWorldToNodeTransform();
    for (int y = static_cast<int>(std::floor(bottom)); y < static_cast<int>(std::ceil(top)); ++y)
        for (int x = static_cast<int>(std::floor(left)); x < static_cast<int>(std::ceil(right)); ++x) {
            const engine::Vec2 world{(static_cast<float>(x) + 0.5f) / scale,
                                     (static_cast<float>(y) + 0.5f) / scale};
            const int alphaA = alphaAt(a, toA.apply(world)), alphaB = alphaAt(b, toB.apply(world));
            if (alphaA && alphaB && alphaA * alphaA + alphaB * alphaB > 50 * 255)
                return true;
        }
    return false;
}

// --- point test

void pointTest(benchmark::State& state, int width, int height, float contentScale, bool gpu) {
    Stage stage;
    if (!stage.open(width, height, contentScale)) {
        state.SkipWithError("no headless GL");
        return;
    }
    const int side = static_cast<int>(200 * contentScale);
    engine::Sprite* disc = sprite(stage.scene, Shape::disc, side, {480, 320});
    PixelCollision* pixels = PixelCollision::getInstance();
    const engine::Vec2 points[2] = {{480, 320}, {390, 230}};  // the centre; a corner outside the disc
    if (pixels->collidesWithPoint(disc, points[0]) != cpuPointTest(disc, points[0]) ||
        pixels->collidesWithPoint(disc, points[1]) != cpuPointTest(disc, points[1])) {
        state.SkipWithError("GPU and CPU disagree");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const engine::Vec2 point = points[i++ & 1];
        benchmark::DoNotOptimize(gpu ? pixels->collidesWithPoint(disc, point) : cpuPointTest(disc, point));
    }
}

void BM_PointGpu(benchmark::State& state) {
    pointTest(state, 960, 640, 1, true);
}
void BM_PointCpuAlpha(benchmark::State& state) {
    pointTest(state, 960, 640, 1, false);
}
void BM_PointGpu1920x1280Scale2(benchmark::State& state) {
    pointTest(state, 1920, 1280, 2, true);
}
void BM_PointCpuAlpha1920x1280Scale2(benchmark::State& state) {
    pointTest(state, 1920, 1280, 2, false);
}
BENCHMARK(BM_PointGpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointCpuAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointGpu1920x1280Scale2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointCpuAlpha1920x1280Scale2)->Unit(benchmark::kMicrosecond);

// --- sprite test, 200 x 200 overlap

enum class Overlap { gpu, cpuAlpha, boxes };

void overlapTest(benchmark::State& state, Overlap how, bool meeting) {
    Stage stage;
    if (!stage.open(960, 640, 1)) {
        state.SkipWithError("no headless GL");
        return;
    }
    engine::Sprite* a = sprite(stage.scene, Shape::leftHalf, 200, {480, 320});
    engine::Sprite* b = sprite(stage.scene, meeting ? Shape::leftHalf : Shape::rightHalf, 200, {480, 320});
    PixelCollision* pixels = PixelCollision::getInstance();
    if (pixels->collidesWithSprite(a, b) != meeting || cpuSpriteTest(a, b) != meeting) {
        state.SkipWithError("GPU and CPU disagree");
        return;
    }
    for (auto _ : state) {
        switch (how) {
            case Overlap::gpu:
                benchmark::DoNotOptimize(pixels->collidesWithSprite(a, b));
                break;
            case Overlap::cpuAlpha:
                benchmark::DoNotOptimize(cpuSpriteTest(a, b));
                break;
            case Overlap::boxes:
                benchmark::DoNotOptimize(pixels->collidesWithSprite(a, b, false));
                break;
        }
    }
    state.counters["pixels"] = 200 * 200;
}

void BM_Overlap200Gpu(benchmark::State& state) {
    overlapTest(state, Overlap::gpu, false);
}
void BM_Overlap200CpuAlpha(benchmark::State& state) {
    overlapTest(state, Overlap::cpuAlpha, false);
}
void BM_Overlap200GpuMeeting(benchmark::State& state) {
    overlapTest(state, Overlap::gpu, true);
}
void BM_Overlap200CpuAlphaMeeting(benchmark::State& state) {
    overlapTest(state, Overlap::cpuAlpha, true);
}
void BM_Overlap200BoxesOnly(benchmark::State& state) {
    overlapTest(state, Overlap::boxes, false);
}
BENCHMARK(BM_Overlap200Gpu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overlap200CpuAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overlap200GpuMeeting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overlap200CpuAlphaMeeting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Overlap200BoxesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
