// The bridge's main-thread costs: sending an ad request (convert, print, trace, call the Java side), and
// receiving a message with params (trace, parse, convert, dispatch, the callback's frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "bridge/ndk_helper.h"
#include "engine/platform.h"

namespace {

// A Java side that takes every message and keeps none (the recording side would grow without end).
class AcceptingJavaSide : public engine::JavaSide {
  public:
    bool callStaticVoidMethod(const std::string&, const std::string&, const std::string&,
                              const std::string&) override {
        return true;
    }
};

class Counter : public engine::Layer {
  public:
    void count(engine::Node*, engine::Ref* params) { calls += params ? 1 : 0; }
    long calls = 0;
};

void BM_SendAdRequest(benchmark::State& state) {
    engine::setLogToStderr(false);
    engine::JavaCalls::setSide(std::make_shared<AcceptingJavaSide>());
    engine::RefPtr<engine::Dictionary> params = engine::Dictionary::create();
    params->setObject(engine::String::create("loadADMob"), "bundleid");
    for (auto _ : state)
        SendMessageWithParams("requestAdMobInterstitial", params.get());
    engine::JavaCalls::setSide(nullptr);
}
BENCHMARK(BM_SendAdRequest);

void BM_ReceiveAndDispatch(benchmark::State& state) {
    engine::setLogToStderr(false);
    engine::Director& director = engine::Director::instance();
    director.reset();
    NDKHelper::resetForTests();
    auto* counter = engine::makeRef<Counter>();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(counter);
    director.runWithScene(scene);
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", &Counter::count, counter);
    const std::string text =
        R"({"calling_method_name":"onCloseReturn","calling_method_params":{"a":1,"b":true,"c":[1.5,null]}})";
    for (auto _ : state) {
        NDKHelper::ReceiveMessageText(text);
        director.mainLoop();  // the callback runs here
    }
    state.counters["callbacks"] = static_cast<double>(counter->calls);
    NDKHelper::resetForTests();
    director.reset();
}
BENCHMARK(BM_ReceiveAndDispatch);

}  // namespace
