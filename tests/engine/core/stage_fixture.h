#pragma once
// A running scene on a fresh director for engine core tests, with helpers to advance whole frames and to
// note the frame something happened in.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core.h"

namespace engine::testing {

class StageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director::instance().reset();
        setLogToStderr(false);
        scene = Scene::create();
        Director::instance().runWithScene(scene);
    }
    void TearDown() override {
        Director::instance().reset();
        setLogToStderr(true);
    }

    static Director& director() { return Director::instance(); }
    // Frames since the director's reset.
    static uint64_t frame() { return Director::instance().getFrameCount(); }
    static void advance(int frames) {
        for (int i = 0; i < frames; ++i)
            Director::instance().mainLoop();
    }
    // A node on stage (a child of the running scene).
    Node* addNode(const std::string& name = "node") {
        Node* node = Node::create();
        scene->addChild(node, 0, name);
        return node;
    }

    Scene* scene = nullptr;
    // For HookRecorder: outlives the reset in TearDown, which still runs hooks.
    std::vector<std::string> hooks;
};

// A node (or scene) that notes each life-on-stage hook as "<name> <hook> <frame>" before the base runs it.
template <class Base>
class HookRecorder : public Base {
  public:
    static HookRecorder* create(const std::string& name, std::vector<std::string>* log) {
        auto* node = makeRef<HookRecorder>();
        node->setName(name);
        node->log = log;
        return node;
    }
    std::vector<std::string>* log = nullptr;
    std::function<void(HookRecorder*)> afterEnter;  // e.g. add children while entering

    void onEnter() override {
        note("onEnter");
        Base::onEnter();
        if (afterEnter)
            afterEnter(this);
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        note("onExit");
        Base::onExit();
    }

  private:
    void note(const char* hook) {
        log->push_back(this->getName() + " " + hook + " " +
                       std::to_string(Director::instance().getFrameCount()));
    }
};

}  // namespace engine::testing
