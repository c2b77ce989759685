#pragma once
// A running scene on a fresh director for engine core tests, with helpers to advance whole frames and to
// note the frame something happened in.
#include <gtest/gtest.h>

#include <cstdint>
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
};

}  // namespace engine::testing
