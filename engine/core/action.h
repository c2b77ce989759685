#pragma once
// Action: something that changes a node over time. Run with Node::runAction; the action manager keeps
// the action and its target alive until the action is done or stopped.
//
// Timing. Game time advances in whole frames of the director's interval. An action started at game time T
// gets a first step of 0 s at T (so a zero-duration action completes in the frame it starts) and then one
// step of the frame interval each frame. An interval action of duration d completes on the first frame at
// which its elapsed time reaches d (within 1 microsecond). Composite actions carry leftover time from one
// step into the next, so chains of waits land on the frame the sum of their times gives.
#include <cstdint>

#include "engine/core/ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr double kTimeEpsilon = 1e-6;

    // Called when the action starts on a target (also when a composite restarts it).
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Called once when the action ends or is stopped.
    virtual void stop() { target_ = nullptr; }
    // Advances by dt seconds (0 for the first step).
    virtual void step(double dt) = 0;
    virtual bool isDone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;  // not retained: the action manager retains it
    int tag_ = -1;
};

// An action with a known duration (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    double getDuration() const { return duration_; }
    // Sets the state at progress t (0 to 1). Composites drive their parts through this.
    virtual void update(double t) = 0;

protected:
    double duration_ = 0;
};

// Duration > 0 (or 0 for a zero wait): elapsed time accumulates and update() sees elapsed / duration.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return elapsed_ >= duration_ - kTimeEpsilon; }
    double getElapsed() const { return elapsed_; }

protected:
    bool initWithDuration(double duration);
    double elapsed_ = 0;
};

// Completes on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return done_; }

protected:
    bool done_ = false;
};

}  // namespace engine
