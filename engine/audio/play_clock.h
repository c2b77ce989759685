#pragma once
// How long a sound has played, on the game clock: it runs from start and stands still while paused. Game
// time only moves with the director's frames, so a sound ends on the same frame on every machine.
#include <algorithm>

namespace engine::audio {

class PlayClock {
  public:
    void start(double now) {
        since_ = now;
        banked_ = 0;
        paused_ = false;
    }
    void pause(double now) {
        if (paused_)
            return;
        banked_ = elapsed(now);
        paused_ = true;
    }
    void resume(double now) {
        if (!paused_)
            return;
        since_ = now;
        paused_ = false;
    }
    bool paused() const { return paused_; }
    // A clock set back (the director reset to 0 by a test) counts no negative time.
    double elapsed(double now) const { return paused_ ? banked_ : banked_ + std::max(0.0, now - since_); }

  private:
    double since_ = 0;
    double banked_ = 0;
    bool paused_ = false;
};

}  // namespace engine::audio
