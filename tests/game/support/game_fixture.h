/*
 * Puts the engine's shared singletons into a known state before each test and records what the
 * engine logs and traces while it runs. SetUp attaches the two observers last, so its own resets
 * leave nothing in the records. Tests then advance time through runFor and read the results from
 * `logs` and eventsNamed. A derived fixture with its own SetUp must call this one before it
 * touches the engine.
 */
#pragma once
// A fresh game process for each test: director, settings, audio and assets as the host sets them up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/storage.h"

namespace gametest {

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Director::instance().reset();
        engine::EventDispatcher::instance().removeAllEventListeners();
        engine::Settings::instance().resetForTests();
        engine::Audio::instance().reset();
        engine::Audio::instance().initialise(false);
        engine::Files::instance().setDefaultRoots({LULLABY_ASSETS});
        engine::Files::instance().resetSearchPaths();
        for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
            engine::Files::instance().addSearchPath(path);
        engine::resetRandom();
        engine::setLogToStderr(false);
        logObserver_ = engine::addLogObserver([this](const std::string& line) { logs.push_back(line); });
        traceSink_ = engine::Trace::addSink([this](const engine::TraceEvent& e) { trace.push_back(e); });
    }
    void TearDown() override {
        // Both observers capture `this`, so they must be detached before the fixture is destroyed.
        engine::Trace::removeSink(traceSink_);
        engine::removeLogObserver(logObserver_);
        engine::Director::instance().reset();
        engine::EventDispatcher::instance().removeAllEventListeners();
    }
    // Runs `seconds` of game time in frames.
    void runFor(double seconds) {
        // Time is rounded to whole frames: 0.5 seconds at 1/30 a frame runs 15.
        long frames = std::lround(seconds / engine::Director::instance().getAnimationInterval());
        for (long i = 0; i < frames; ++i)
            engine::Director::instance().mainLoop();
    }
    // Returns copies in the order of recording, or an empty list.
    std::vector<engine::TraceEvent> eventsNamed(const std::string& name) const {
        std::vector<engine::TraceEvent> found;
        for (const auto& e : trace)
            if (e.name == name)
                found.push_back(e);
        return found;
    }

    std::vector<std::string> logs;
    std::vector<engine::TraceEvent> trace;

  private:
    int logObserver_ = 0, traceSink_ = 0;
};

}  // namespace gametest
