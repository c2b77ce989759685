// One frame of the engine core: Director::mainLoop with the null renderer over a scene whose nodes each
// shake for ever (a repeated pair of moves, as the toolkit's shakeNode does), and the same with the pair
// eased exponential in-out (shakeNodeEase).
#include <benchmark/benchmark.h>

#include "engine/core.h"

namespace {

using namespace engine;

Sequence* shakePair(int i) {
    float dx = static_cast<float>(i % 7) + 1, dy = static_cast<float>(i % 5) + 1;
    return Sequence::create({MoveBy::create(0.2f, {dx, dy}), MoveBy::create(0.2f, {-dx, -dy})});
}

void buildScene(int nodes, bool eased) {
    Director& director = Director::instance();
    director.reset();
    setLogToStderr(false);
    Scene* scene = Scene::create();
    for (int i = 0; i < nodes; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 960), static_cast<float>(i % 640));
        Sequence* pair = shakePair(i);
        FiniteTimeAction* body = pair;
        if (eased)
            body = EaseExponentialInOut::create(pair);
        node->runAction(RepeatForever::create(body));
        scene->addChild(node);
    }
    director.runWithScene(scene);
    director.mainLoop();  // first steps and the release pool's first drain
}

void runFrames(benchmark::State& state, bool eased) {
    const int nodes = static_cast<int>(state.range(0));
    buildScene(nodes, eased);
    Director& director = Director::instance();
    for (auto _ : state)
        director.mainLoop();
    state.counters["nodes"] = nodes;
    state.SetItemsProcessed(state.iterations() * nodes);
    director.reset();
}

void BM_CoreFrame_RepeatedMovePairs(benchmark::State& state) {
    runFrames(state, false);
}
void BM_CoreFrame_EasedRepeatedMovePairs(benchmark::State& state) {
    runFrames(state, true);
}

BENCHMARK(BM_CoreFrame_RepeatedMovePairs)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreFrame_EasedRepeatedMovePairs)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
