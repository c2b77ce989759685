#pragma once
// A running scene, a clean dispatcher and helpers that register recording listeners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/input.h"

namespace input_test {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::Director::instance().reset();
        engine::Director::instance().setFrameSize({960, 640});
        engine::Director::instance().setDesignResolutionSize(960, 640);
        engine::EventDispatcher::instance().reset();
        engine::Device::reset();
        scene = engine::Scene::create();
        engine::Director::instance().runWithScene(scene);
    }
    void TearDown() override {
        engine::EventDispatcher::instance().reset();
        engine::Director::instance().reset();
        engine::setLogToStderr(true);
    }

    engine::EventDispatcher& dispatcher() { return engine::EventDispatcher::instance(); }

    // A node added to `parent` (the scene when null).
    engine::Node* addNode(int z = 0, engine::Node* parent = nullptr) {
        auto* node = engine::Node::create();
        (parent ? parent : scene)->addChild(node, z);
        return node;
    }

    // A touch listener that writes "<name>:<phase>" into `log` and claims when `claims` is true.
    engine::EventListenerTouchOneByOne* recorder(const std::string& name, bool claims, bool swallows) {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallows);
        listener->onTouchBegan = [this, name, claims](engine::Touch*, engine::Event*) {
            log.push_back(name + ":began");
            return claims;
        };
        listener->onTouchMoved = [this, name](engine::Touch*, engine::Event*) {
            log.push_back(name + ":moved");
        };
        listener->onTouchEnded = [this, name](engine::Touch*, engine::Event*) {
            log.push_back(name + ":ended");
        };
        listener->onTouchCancelled = [this, name](engine::Touch*, engine::Event*) {
            log.push_back(name + ":cancelled");
        };
        return listener;
    }

    // Touch id 1 down, moved and up at the centre of the view.
    void tap(int id = 1) {
        dispatcher().handleTouchBegan(id, {480, 320});
        dispatcher().handleTouchMoved(id, {490, 320});
        dispatcher().handleTouchEnded(id, {490, 320});
    }

    engine::Scene* scene = nullptr;
    std::vector<std::string> log;
};

}  // namespace input_test
