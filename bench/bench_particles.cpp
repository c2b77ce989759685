// Particle effects: what they cost the frame.
//
// Frame: one game frame (simulation and building the quads) of a scene running N systems of 200 live
// particles each, the worst a scene does (celebration burst, touch burst and sparkles at once, plus the
// sound button's notes). Parse: reading one particle file of every key (a scene's set-up reads three to
// eight of them).
#include <benchmark/benchmark.h>

#include "engine/core.h"

namespace {

engine::ParticleConfig busyConfig() {
    engine::ParticleConfig c;
    c.maxParticles = 200;
    c.emissionRate = 400;
    c.life = 1.0f;
    c.lifeVariance = 0.3f;
    c.startSizeVariance = 6;
    c.endSize = 2;
    c.speed = 180;
    c.speedVariance = 60;
    c.angleVariance = 180;
    c.gravity = {0, -300};
    c.radialAcceleration = -20;
    c.tangentialAcceleration = 15;
    c.startSpinVariance = 90;
    c.endSpin = 180;
    c.startColorVariance = {0.2f, 0.2f, 0.2f, 0};
    return c;
}

void BM_ParticleFrame(benchmark::State& state) {
    auto& director = engine::Director::instance();
    director.reset();
    engine::Scene* scene = engine::Scene::create();
    director.runWithScene(scene);
    const int systems = static_cast<int>(state.range(0));
    for (int i = 0; i < systems; ++i) {
        engine::ParticleSystem* system = engine::ParticleSystem::createWithConfig(busyConfig());
        system->setPosition(100.0f + 120 * i, 320);
        scene->addChild(system, 6);
    }
    for (int i = 0; i < 60; ++i)
        director.mainLoop();  // two seconds: every pool is full
    size_t live = 0;
    for (engine::Node* child : scene->getChildren())
        live += static_cast<engine::ParticleSystem*>(child)->getParticleCount();
    for (auto _ : state)
        director.mainLoop();
    state.counters["particles"] = static_cast<double>(live);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * live));
    director.reset();
}
BENCHMARK(BM_ParticleFrame)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_ParticleFileParse(benchmark::State& state) {
    engine::ParticleConfig config = busyConfig();
    config.texture = "star.png";
    const std::string text = engine::writePlist(config.toPlist());
    for (auto _ : state) {
        auto root = engine::parsePlist(text);
        auto parsed = engine::ParticleConfig::fromPlist(*root);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParticleFileParse)->Unit(benchmark::kMicrosecond);

}  // namespace
