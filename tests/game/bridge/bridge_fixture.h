#pragma once
// The game's test process with the bridge's other end recorded: what the game sends to the Java layer,
// and helpers to answer as the Java layer does.
#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/ndk_helper.h"
#include "engine/platform.h"
#include "game_entry.h"
#include "shell/layer_factory.h"
#include "support/game_fixture.h"

namespace bridgetest {

class BridgeTest : public gametest::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        NDKHelper::resetForTests();
        java = std::make_shared<engine::RecordingJavaSide>();
        engine::JavaCalls::setSide(java);
    }
    void TearDown() override {
        engine::JavaCalls::setSide(nullptr);
        GameTest::TearDown();
        NDKHelper::resetForTests();
    }

    // The texts the game handed to RecieveCppMessage, in order.
    std::vector<std::string> sent() const {
        std::vector<std::string> texts;
        for (const auto& call : java->calls())
            texts.push_back(call.argument);
        return texts;
    }
    // Just their message names.
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const std::string& text : sent())
            names.push_back(nameOf(text));
        return names;
    }
    static std::string nameOf(const std::string& text) {
        json_t* message = json_loads(text.c_str(), 0, nullptr);
        json_t* name = json_object_get(message, "calling_method_name");
        std::string result = json_is_string(name) ? json_string_value(name) : "?";
        json_decref(message);
        return result;
    }
    // The game times at which messages named `name` went out (from the `bridge_out` trace).
    std::vector<double> sendTimes(const std::string& name) const {
        std::vector<double> times;
        for (const auto& e : eventsNamed("bridge_out"))
            if (nameOf(e.str("json")) == name)
                times.push_back(e.time);
        return times;
    }
    // The log lines, less the settings store's own note that it runs in memory.
    std::vector<std::string> gameLogs() const {
        std::vector<std::string> lines;
        for (const auto& l : logs)
            if (l.rfind("settings: ", 0) != 0)
                lines.push_back(l);
        return lines;
    }
    bool logged(const std::string& line) const {
        for (const auto& l : logs)
            if (l == line)
                return true;
        return false;
    }
    // As the Java layer calling the native entry point.
    static void fromJava(const std::string& text) { game::deliverJavaMessage(text); }
    static double now() { return engine::Director::instance().getGameTime(); }
    static void frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::Director::instance().mainLoop();
    }
    // A new scene holding `layer`, run as the first scene.
    static engine::Scene* stage(engine::Node* layer) {
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(layer);
        engine::Director::instance().runWithScene(scene);
        return scene;
    }

    std::shared_ptr<engine::RecordingJavaSide> java;
};

// A layer whose two callbacks note every call.
class Receiver : public engine::Layer {
  public:
    struct Call {
        std::string which;
        engine::Node* sender;
        engine::RefPtr<engine::Ref> params;
    };
    static Receiver* create() { return engine::makeRef<Receiver>(); }
    void first(engine::Node* sender, engine::Ref* params) { note("first", sender, params); }
    void second(engine::Node* sender, engine::Ref* params) { note("second", sender, params); }

    std::vector<Call> calls;

  private:
    void note(const char* which, engine::Node* sender, engine::Ref* params) {
        calls.push_back({which, sender, params});
    }
};

}  // namespace bridgetest
