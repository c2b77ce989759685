#pragma once
// Activity tests: a running scene with a bare layer, frames counted exactly, touches in design points.
#include <gtest/gtest.h>

#include <string>

#include "engine/core.h"
#include "engine/input.h"
#include "game/support/game_fixture.h"
#include "shell/scene_base.h"

namespace activitytest {

// A bare scene layer of the chain: the owner of the pieces and chains under test.
class BareLayer : public loadAd {
  public:
    bool init() override { return loadAd::init(); }
};

class ActivityTest : public gametest::GameTest {
  protected:
    void runFrames(int frames) {
        for (int i = 0; i < frames; ++i)
            engine::Director::instance().mainLoop();
    }
    // A touch at a design point, as the host delivers it (view pixels, origin top-left).
    void touchDown(engine::Vec2 p) { dispatcher().handleTouchBegan(kTouchId, view(p)); }
    void touchMove(engine::Vec2 p) { dispatcher().handleTouchMoved(kTouchId, view(p)); }
    void touchUp(engine::Vec2 p) { dispatcher().handleTouchEnded(kTouchId, view(p)); }
    void tap(engine::Vec2 p) {
        touchDown(p);
        touchUp(p);
    }
    int count(const std::string& event, const std::string& key, const std::string& value) const {
        int n = 0;
        for (const auto& e : trace)
            n += e.name == event && e.str(key) == value;
        return n;
    }
    // The trace events from `from` on, log lines left out, each with its key field: "effect:sounds/x.mp3".
    std::vector<std::string> eventsSince(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < trace.size(); ++i) {
            const auto& e = trace[i];
            if (e.name == "log")
                continue;
            std::string what = e.name;
            for (const char* key : {"file", "key", "class", "anim"})
                if (!e.str(key).empty())
                    what += ":" + e.str(key);
            out.push_back(what);
        }
        return out;
    }

  private:
    static constexpr int kTouchId = 7;
    static engine::EventDispatcher& dispatcher() { return engine::EventDispatcher::instance(); }
    static engine::Vec2 view(engine::Vec2 p) { return engine::Director::instance().convertToUI(p); }
};

}  // namespace activitytest
