/*
 * Gives each test its own asset folder and puts the shared engine objects back to a known state.
 * Calls go to the one audio instance, frames move its clock, and the sink and log observer collect
 * what it reports for the test to compare. Those callbacks point into the fixture, so teardown has
 * to unregister them before it is destroyed.
 */
#pragma once
// A clean audio engine over a temporary asset folder, with the trace and the log captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/core/director.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "sound_fixtures.h"

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's files.
        root_ = std::filesystem::temp_directory_path() /
                ("lullaby-audio-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        engine::Files::instance().setDefaultRoots({root_.string()});
        engine::Files::instance().resetSearchPaths();
        engine::Director::instance().reset();
        engine::setLogToStderr(false);
        // Reset comes before the sink and observer are added, so its own output is not captured.
        audio().reset();
        sink_ = engine::Trace::addSink([this](const engine::TraceEvent& e) { events_.push_back(e); });
        logObserver_ = engine::addLogObserver([this](const std::string& line) { logs_.push_back(line); });
    }

    void TearDown() override {
        engine::Trace::removeSink(sink_);
        engine::removeLogObserver(logObserver_);
        audio().reset();
        engine::setLogToStderr(true);
        engine::Files::instance().setDefaultRoots({});
        std::filesystem::remove_all(root_);
    }

    static engine::Audio& audio() { return engine::Audio::instance(); }

    void addAsset(const std::string& name, const audio_fixtures::Bytes& bytes) {
        audio_fixtures::writeFile((root_ / name).string(), bytes);
    }

    // Game time moves only with frames: the default interval is 1/30 s.
    static void frames(int count) {
        // Goes through the director's real loop, so stopping the animation also stops game time
        // here.
        for (int i = 0; i < count; ++i)
            engine::Director::instance().mainLoop();
    }

    // The events of the audio engine (and log lines), in order, as "name" or "name:field=value,...".
    std::vector<std::string> audioEvents() const {
        std::vector<std::string> out;
        for (const engine::TraceEvent& e : events_) {
            // Scene events come from the director, not from audio, and would disturb the exact
            // lists.
            if (e.name == "scene")
                continue;
            std::string text = e.name;
            for (size_t i = 0; i < e.fields.size(); ++i) {
                // A colon precedes the first field and a comma each later one. Values are JSON, so
                // strings keep their quotes.
                text += (i ? "," : ":") + e.fields[i].first + "=" + engine::toJson(e.fields[i].second);
            }
            out.push_back(text);
        }
        return out;
    }

    std::filesystem::path root_;
    std::vector<engine::TraceEvent> events_;
    std::vector<std::string> logs_;
    int sink_ = 0;
    int logObserver_ = 0;
};
