// What one tap costs the dispatcher on an activity-sized scene: the dispatch order is worked out from the
// running scene's tree on every down, so this grows with the tree and the number of listeners.
#include <benchmark/benchmark.h>

#include "engine/core.h"
#include "engine/input.h"

namespace {

// A scene of `layers` layers with `perLayer` children each (mixed local z), a touch listener on every
// `every`-th child and one on each layer. Nobody claims, so every listener hears each down.
void buildScene(int layers, int perLayer, int every) {
    engine::setLogToStderr(false);
    engine::Director::instance().reset();
    engine::EventDispatcher::instance().reset();
    auto* scene = engine::Scene::create();
    for (int l = 0; l < layers; ++l) {
        auto* layer = engine::Layer::create();
        scene->addChild(layer, l);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return false; };
        engine::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, layer);
        for (int i = 0; i < perLayer; ++i) {
            auto* child = engine::Node::create();
            layer->addChild(child, (i % 5) - 2);
            if (i % every == 0) {
                auto* childListener = engine::EventListenerTouchOneByOne::create();
                childListener->onTouchBegan = [](engine::Touch*, engine::Event*) { return false; };
                engine::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(childListener,
                                                                                           child);
            }
        }
    }
    engine::Director::instance().runWithScene(scene);
    engine::ReleasePool::instance().drain();
}

void BM_TapOnActivityScene(benchmark::State& state) {
    buildScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 10);
    auto& dispatcher = engine::EventDispatcher::instance();
    for (auto _ : state) {
        dispatcher.handleTouchBegan(1, {480, 320});
        dispatcher.handleTouchEnded(1, {480, 320});
    }
    state.counters["listeners"] = static_cast<double>(dispatcher.listenerCount());
    engine::EventDispatcher::instance().reset();
    engine::Director::instance().reset();
}
// 4 x 50 is about an activity (two hundred nodes); 10 x 200 is a generous upper bound.
BENCHMARK(BM_TapOnActivityScene)->Args({4, 50})->Args({10, 200})->Unit(benchmark::kMicrosecond);

void BM_MenuPressAndRelease(benchmark::State& state) {
    buildScene(4, 50, 10);
    auto* item = engine::MenuItemImage::create("", "", [](engine::Ref*) {});
    item->setContentSize({100, 100});
    item->setPosition(480, 320);
    auto* menu = engine::Menu::create(item);
    engine::Director::instance().getRunningScene()->addChild(menu, 10);
    auto& dispatcher = engine::EventDispatcher::instance();
    for (auto _ : state) {
        dispatcher.handleTouchBegan(1, {480, 320});
        dispatcher.handleTouchEnded(1, {480, 320});
    }
    engine::EventDispatcher::instance().reset();
    engine::Director::instance().reset();
}
BENCHMARK(BM_MenuPressAndRelease)->Unit(benchmark::kMicrosecond);

}  // namespace
