/*
 * Turns frame steps into progress: interval actions add up time and pass on the fraction done,
 * while instant actions go straight to 1 and fire once per start.
 */
#include "engine/core/action.h"

#include <algorithm>

namespace engine {

bool ActionInterval::initWithDuration(double duration) {
    duration_ = std::max(0.0, duration);
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
}

void ActionInterval::step(double dt) {
    elapsed_ += dt;
    // The duration test avoids dividing by zero, and an end reached within the tolerance yields
    // exactly 1.
    double t = reachedEnd() || duration_ <= kTimeEpsilon ? 1.0 : std::clamp(elapsed_ / duration_, 0.0, 1.0);
    update(t);
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
    fired_ = false;
}

void ActionInstant::step(double) {
    done_ = true;
    update(1.0);
}

void ActionInstant::update(double) {
    if (fired_)
        return;
    fired_ = true;
    fire();
}

}  // namespace engine
