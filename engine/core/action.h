#pragma once
// Action: something that changes a node over time. Run with Node::runAction; the action manager keeps
// the action and its target alive until the action is done or stopped. An action runs on one node at a
// time (running it again while it runs is refused); once done or stopped it may be run again.
//
// Timing. Game time advances in whole frames of the director's interval. An action started at game time T
// gets a first step of 0 s at T (so a zero-duration action completes in the frame it starts) and then one
// step of the frame interval each frame. An interval action of duration d completes on the first frame at
// which its elapsed time reaches d (within 1 microsecond). Composite actions carry leftover time from one
// step into the next, so chains of waits land on the frame the sum of their times gives.
//
// The family itself (waits, calls, sequences, moves, fades, easing) is in actions.h.
#include <cstdint>

#include "engine/core/ref.h"

namespace engine {

class Node;

class Action : public Ref {
  public:
    static constexpr double kTimeEpsilon = 1e-6;

    // Called when the action starts on a target (also when a composite restarts it).
    virtual void startWithTarget(Node* target) {
        target_ = target;
        ++runSerial_;
    }
    // Called once when the action ends or is stopped.
    virtual void stop() {
        target_ = nullptr;
        ++runSerial_;
    }
    // Advances by dt seconds (0 for the first step).
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Changes on every start and stop. A composite compares it around each call into a part: a part's
    // call may stop the composite (a callback that stops the node's actions or removes the node).
    uint32_t runSerial() const { return runSerial_; }
    bool stillRunning(uint32_t serial) const { return runSerial_ == serial && target_ != nullptr; }

  protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: the action manager retains it
    int tag_ = -1;

  private:
    uint32_t runSerial_ = 0;
};

// An action with a known duration (0 for instant actions).
class FiniteTimeAction : public Action {
  public:
    double getDuration() const { return duration_; }
    // Sets the state at progress t (0 to 1). Composites drive their parts through this; easing may move t
    // backwards.
    virtual void update(double t) = 0;
    // After update(1): whether all the work is done. Only a repeat of a body that takes no time can still
    // have work left (it does a bounded amount per update, so a huge count cannot hang a frame).
    virtual bool isComplete() const { return true; }

  protected:
    double duration_ = 0;
};

// Duration > 0 (or 0 for a zero wait): elapsed time accumulates and update() sees elapsed / duration.
class ActionInterval : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return reachedEnd() && isComplete(); }
    double getElapsed() const { return elapsed_; }

  protected:
    bool initWithDuration(double duration);
    bool reachedEnd() const { return elapsed_ >= duration_ - kTimeEpsilon; }
    double elapsed_ = 0;
};

// Completes on its first step. Subclasses put their work in fire(), which runs once per start however
// often a composite updates the action.
class ActionInstant : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    void update(double t) override;
    bool isDone() const override { return done_; }

  protected:
    virtual void fire() {}
    bool done_ = false;

  private:
    bool fired_ = false;
};

}  // namespace engine
