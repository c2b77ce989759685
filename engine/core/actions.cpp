/*
 * Changes a node's position, scale, rotation, opacity, colour and visibility, over time or at
 * once, and combines such changes into sequences, parallel groups, repeats and eased runs. Control
 * flows downwards: a composite turns its own clock into progress from 0 to 1 for its parts, and
 * the simple actions write the resulting values to target_. startWithTarget() has to come before
 * update(), because the changes over time read the node's current values there. Composites compare
 * a run serial after calling into a part, since a part may run a caller's function that stops or
 * restarts the action. Completion travels upwards through isComplete(), so a part that needs more
 * steps holds its parent back.
 */
#include "engine/core/actions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace engine {
namespace {

// Slack for comparing times: an end this close counts as reached, and a length no greater than
// this counts as taking no time.
constexpr double kEpsilon = Action::kTimeEpsilon;

// The parts a composite keeps: null parts are left out (a part whose own factory failed should not take the
// rest of the sequence with it); the same action twice is refused, as one action cannot run twice at once.
bool collectParts(const char* kind, const std::vector<FiniteTimeAction*>& parts,
                  std::vector<RefPtr<FiniteTimeAction>>& out) {
    // On a duplicate, `out` keeps the parts gathered so far, so callers must give up their init()
    // on false.
    for (FiniteTimeAction* part : parts) {
        if (!part) {
            log("%s: a missing part is left out", kind);
            continue;
        }
        if (std::any_of(out.begin(), out.end(), [part](const auto& p) { return p.get() == part; })) {
            log("%s: the same action is used twice", kind);
            return false;
        }
        out.emplace_back(part);
    }
    return true;
}

float lerp(float from, float to, double t) {
    // The goal is returned as it is at the end, because from + (to - from) can miss it by a float
    // rounding error. Progress below 0 is not clamped here.
    return t >= 1.0 ? to : from + (to - from) * static_cast<float>(t);
}

uint8_t lerpByte(uint8_t from, uint8_t to, double t) {
    if (t >= 1.0)
        return to;
    double value = from + (static_cast<double>(to) - from) * t;
    // The cast drops the fraction: 255 to 0 at t = 0.5 gives 127.5, stored as 127. Clamping comes
    // first because converting a double outside the byte range is undefined.
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

}  // namespace

// --- waits and calls

DelayTime* DelayTime::create(float seconds) {
    return makeRef<DelayTime>(seconds);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    return makeRef<CallFunc>(std::move(function));
}

CallFunc* CallFunc::create(Node* owner, std::function<void()> function) {
    return makeRef<CallFunc>(owner, std::move(function));
}

bool CallFunc::init(std::function<void()> function) {
    function_ = std::move(function);
    return true;
}

bool CallFunc::init(Node* owner, std::function<void()> function) {
    if (!owner) {
        log("CallFunc: no owner node for the call");
        return false;
    }
    owner_ = owner;
    // A weak reference that has gone empty looks the same as one never set. This flag tells them
    // apart, so that a call without an owner still runs.
    hasOwner_ = true;
    function_ = std::move(function);
    return true;
}

void CallFunc::fire() {
    if (hasOwner_ && !owner_)
        return;  // the node the call was meant for is gone
    if (function_)
        function_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    return makeRef<CallFuncN>(std::move(function));
}

bool CallFuncN::init(std::function<void(Node*)> function) {
    function_ = std::move(function);
    return true;
}

void CallFuncN::fire() {
    if (function_ && target_)
        function_(target_);
}

// --- Sequence

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> parts) {
    return makeRef<Sequence>(std::vector<FiniteTimeAction*>(parts));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& parts) {
    return makeRef<Sequence>(parts);
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& parts) {
    if (!collectParts("Sequence", parts, parts_))
        return false;
    // ends_ holds running totals: parts of 0.4, 0 and 0.5 seconds give 0.4, 0.4 and 0.9. An empty
    // list gives a duration of 0.
    double total = 0;
    for (const auto& part : parts_) {
        total += part->getDuration();
        ends_.push_back(total);
    }
    states_.assign(parts_.size(), PartState::idle);
    return initWithDuration(total);
}

// Stops whatever the previous run left started or finished, then resets. No part is started here:
// update() starts each one when its turn comes, so it reads the node's values as the parts before
// it left them.
void Sequence::startWithTarget(Node* target) {
    for (size_t i = 0; i < parts_.size(); ++i)
        if (states_[i] != PartState::idle)
            parts_[i]->stop();
    ActionInterval::startWithTarget(target);
    states_.assign(parts_.size(), PartState::idle);
    reached_ = 0;
}

void Sequence::stop() {
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (states_[i] == PartState::idle)
            continue;
        // Marked idle before the call, so a nested stop() does not stop the same part twice.
        states_[i] = PartState::idle;
        parts_[i]->stop();
    }
    ActionInterval::stop();
}

bool Sequence::startPart(size_t index, uint32_t serial) {
    if (states_[index] != PartState::idle)
        return true;
    // The state is set before the part starts, so that a stop() made from inside that start also
    // reaches this part.
    states_[index] = PartState::started;
    reached_ = std::max(reached_, index);
    parts_[index]->startWithTarget(target_);
    return stillRunning(serial);
}

bool Sequence::finishPart(size_t index, uint32_t serial) {
    if (states_[index] == PartState::finished)
        return true;
    if (!startPart(index, serial))
        return false;
    parts_[index]->update(1.0);
    // A part can still be busy after update(1.0), as a Repeat that used up its budget for the step
    // is. It then stays `started` and gets update(1.0) again on the next update, while later parts
    // wait.
    if (!stillRunning(serial) || !parts_[index]->isComplete())
        return false;
    states_[index] = PartState::finished;
    return true;
}

// Walks the parts from the first on every call; those already finished are passed over at once.
// With parts of 0.4 and 0.5 seconds and `now` at 0.6, the first is finished and the second gets
// (0.6 - 0.4) / 0.5 = 0.4. One large step can therefore finish several parts, in order.
void Sequence::update(double t) {
    if (!target_)
        return;
    const uint32_t serial = runSerial();
    const bool atEnd = t >= 1.0;
    // At the end the stored duration is used directly, and `atEnd` finishes the parts without
    // relying on rounded times. Negative progress counts as the start.
    const double now = atEnd ? duration_ : std::max(0.0, t) * duration_;
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (atEnd || now >= ends_[i] - kEpsilon) {
            if (!finishPart(i, serial))
                return;
            continue;
        }
        // `now` falls inside part i. If the clock went back (easing), later parts return to their start,
        // the latest first, so the node ends up where part i leaves it. Calls are not run again.
        for (size_t j = reached_; j > i; --j) {
            // Parts without length stay finished when the clock goes back, which is what keeps
            // their calls from firing a second time.
            if (states_[j] == PartState::idle || parts_[j]->getDuration() <= kEpsilon)
                continue;
            // Reopened, so that the part gets its update(1.0) again when the clock passes its end
            // once more.
            states_[j] = PartState::started;
            parts_[j]->update(0.0);
            if (!stillRunning(serial))
                return;
        }
        if (!startPart(i, serial))
            return;
        // Part i may have been finished before the clock went back into it; startPart() leaves
        // such a state alone, so it is reopened here.
        states_[i] = PartState::started;
        const double start = i ? ends_[i - 1] : 0.0;
        const double length = ends_[i] - start;
        // The previous part may end up to kEpsilon early, which makes now - start slightly
        // negative; the clamp turns that into 0.
        parts_[i]->update(length > 0 ? std::clamp((now - start) / length, 0.0, 1.0) : 1.0);
        return;
    }
}

bool Sequence::isComplete() const {
    // The walk in update() reaches the last part last, so its state answers for the sequence. The
    // empty test comes first because back() on an empty vector is undefined.
    return states_.empty() || states_.back() == PartState::finished;
}

// --- Spawn

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> parts) {
    return makeRef<Spawn>(std::vector<FiniteTimeAction*>(parts));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& parts) {
    return makeRef<Spawn>(parts);
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& parts) {
    if (!collectParts("Spawn", parts, parts_))
        return false;
    double longest = 0;
    for (const auto& part : parts_)
        longest = std::max(longest, part->getDuration());
    finished_.assign(parts_.size(), false);
    return initWithDuration(longest);
}

void Spawn::startWithTarget(Node* target) {
    if (started_)
        stop();
    ActionInterval::startWithTarget(target);
    const uint32_t serial = runSerial();
    finished_.assign(parts_.size(), false);
    // Set before the parts start, so a stop() made by one of them while starting still stops the
    // whole group.
    started_ = true;
    for (auto& part : parts_) {
        part->startWithTarget(target);
        if (!stillRunning(serial))
            return;
    }
}

void Spawn::stop() {
    if (started_) {
        started_ = false;
        for (auto& part : parts_)
            part->stop();
    }
    ActionInterval::stop();
}

// Gives each part progress on its own length: at 0.4 seconds, a part of 0.5 gets 0.8 and a part of
// 1.0 gets 0.4. Finished parts are skipped until the clock falls back before their end.
void Spawn::update(double t) {
    if (!target_)
        return;
    const uint32_t serial = runSerial();
    const bool atEnd = t >= 1.0;
    const double now = atEnd ? duration_ : std::max(0.0, t) * duration_;
    for (size_t i = 0; i < parts_.size(); ++i) {
        const double length = parts_[i]->getDuration();
        // A part without length counts as ended at every time, so once finished it is not run
        // again when the clock goes back.
        const bool ended = atEnd || now >= length - kEpsilon;
        if (finished_[i]) {
            if (ended)
                continue;
            finished_[i] = false;  // the clock went back (easing)
        }
        // The division only happens when `now` is below length - kEpsilon, so the length cannot be
        // zero here.
        parts_[i]->update(ended ? 1.0 : now / length);
        if (!stillRunning(serial))
            return;
        // An ended part that reports more work is left unfinished and gets update(1.0) again next
        // time.
        if (ended && parts_[i]->isComplete())
            finished_[i] = true;
    }
}

bool Spawn::isComplete() const {
    // True for an empty group as well, since all_of holds on an empty range.
    return std::all_of(finished_.begin(), finished_.end(), [](bool f) { return f; });
}

// --- Repeat

Repeat* Repeat::create(FiniteTimeAction* body, uint32_t times) {
    return makeRef<Repeat>(body, times);
}

bool Repeat::init(FiniteTimeAction* body, uint32_t times) {
    if (!body) {
        log("Repeat: no action to repeat");
        return false;
    }
    body_ = body;
    times_ = times;
    // The multiplication is done in double, so a large count cannot overflow an integer. Zero
    // times gives a duration of 0, and isComplete() is then true from the start.
    return initWithDuration(static_cast<double>(times) * body->getDuration());
}

void Repeat::startWithTarget(Node* target) {
    if (bodyRunning_)
        body_->stop();
    bodyRunning_ = false;
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0) {
        // Raised before the body starts, so a stop() from within that start reaches the body.
        bodyRunning_ = true;
        body_->startWithTarget(target);
    }
}

void Repeat::stop() {
    if (bodyRunning_) {
        bodyRunning_ = false;
        body_->stop();
    }
    ActionInterval::stop();
}

bool Repeat::finishBody(uint32_t serial) {
    body_->update(1.0);
    if (!stillRunning(serial) || !body_->isComplete())
        return false;
    ++completed_;
    // Cleared before the body is stopped, so a nested stop() leaves it alone. The restart makes
    // the body read the node afresh: a repeated MoveBy goes on from where the last round ended.
    bodyRunning_ = false;
    body_->stop();
    if (completed_ < times_) {
        bodyRunning_ = true;
        body_->startWithTarget(target_);
    }
    return stillRunning(serial);
}

// Ends all bodies that are due, then places the current one. With a 0.5 second body run 4 times
// and t = 0.7, `now` is 1.4: floor(1.4 / 0.5) = 2 bodies are due, and the third gets (1.4 - 1.0) /
// 0.5 = 0.8.
void Repeat::update(double t) {
    if (!target_ || completed_ >= times_)
        return;
    const uint32_t serial = runSerial();
    const double length = body_->getDuration();
    const bool atEnd = t >= 1.0;
    const double now = atEnd ? duration_ : std::max(0.0, t) * duration_;
    // Bodies that should have ended by now.
    uint32_t due = times_;
    if (!atEnd && length > kEpsilon) {
        double ended = std::floor((now + kEpsilon) / length);
        // Compared as doubles before the cast, so a quotient too large for uint32_t becomes times_
        // and is never converted.
        due = ended >= times_ ? times_ : static_cast<uint32_t>(ended);
    }
    // If the clock went back, `due` can be below completed_; the loop then does nothing, and
    // finished rounds are not undone.
    for (uint32_t budget = kMaxRepeatsPerStep; completed_ < due; --budget) {
        if (budget == 0)
            return;  // the rest in the next step
        if (!finishBody(serial))
            return;
    }
    // finishBody() does not restart the body after the last round, so there is nothing running to
    // update.
    if (completed_ >= times_)
        return;
    // Only a body that takes time gets here; a clock that went back (easing) holds it at its start.
    const double into = now - static_cast<double>(completed_) * length;
    body_->update(std::clamp(into / length, 0.0, 1.0));
}

// --- RepeatForever

RepeatForever* RepeatForever::create(FiniteTimeAction* body) {
    return makeRef<RepeatForever>(body);
}

bool RepeatForever::init(FiniteTimeAction* body) {
    if (!body) {
        log("RepeatForever: no action to repeat");
        return false;
    }
    body_ = body;
    return true;
}

// Starts the body at once and zeroes its clock. Unlike Repeat, this action has no overall duration
// and is driven by seconds through step().
void RepeatForever::startWithTarget(Node* target) {
    if (bodyRunning_)
        body_->stop();
    Action::startWithTarget(target);
    bodyElapsed_ = 0;
    completed_ = 0;
    bodyRunning_ = true;
    body_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (bodyRunning_) {
        bodyRunning_ = false;
        body_->stop();
    }
    Action::stop();
}

void RepeatForever::step(double dt) {
    if (!target_)
        return;
    const uint32_t serial = runSerial();
    const double length = body_->getDuration();
    const auto restart = [&] {
        ++completed_;
        body_->stop();
        body_->startWithTarget(target_);
        return stillRunning(serial);
    };
    // This branch also keeps the division at the bottom of step() away from a length of zero.
    if (length <= kEpsilon) {  // once per step: there is no time to fit more in
        body_->update(1.0);
        if (!stillRunning(serial) || !body_->isComplete())
            return;
        restart();
        return;
    }
    // Time left over after a round goes to the next one: a 0.5 second body at 0.4 with dt = 0.25
    // reaches 0.65, ends, restarts with 0.15 and gets progress 0.3.
    bodyElapsed_ += dt;
    for (uint32_t budget = kMaxRepeatsPerStep; bodyElapsed_ >= length - kEpsilon;) {
        body_->update(1.0);
        // A body that is still busy keeps bodyElapsed_ as it is, so the next step tries to end it
        // again before going on.
        if (!stillRunning(serial) || !body_->isComplete())
            return;
        // The loop accepts an end up to kEpsilon early, so the subtraction can fall just below
        // zero.
        bodyElapsed_ = std::max(0.0, bodyElapsed_ - length);
        if (!restart())
            return;
        if (--budget == 0) {
            bodyElapsed_ = 0;  // a body far shorter than a frame: drop what does not fit
            break;
        }
    }
    body_->update(bodyElapsed_ / length);
}

// --- moves

MoveBy* MoveBy::create(float seconds, const Vec2& delta) {
    return makeRef<MoveBy>(seconds, delta);
}

bool MoveBy::init(float seconds, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(seconds);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
    drift_ = {};
}

// Each call must be followed by place(), which brings previous_ up to date; otherwise the next
// call would count the same shift twice.
Vec2 MoveBy::trackDrift() {
    // What moved the node since our last step (a drag, another move) adds to the path.
    Vec2 current = target_->getPosition();
    if (!(current == previous_))
        drift_ = drift_ + (current - previous_);
    return drift_;
}

// All of this action's own moves have to go through here. A direct setPosition() would look like
// someone else's move and be added to the drift.
void MoveBy::place(const Vec2& position) {
    target_->setPosition(position);
    previous_ = position;
}

void MoveBy::update(double t) {
    if (!target_)
        return;
    Vec2 drift = trackDrift();
    // Computed from the start point every time, so rounding errors do not pile up over the steps.
    // With a delta of (100, 0) from the origin, a node pushed up by 10 on the way ends at (100,
    // 10).
    place(start_ + drift + delta_ * static_cast<float>(t >= 1.0 ? 1.0 : t));
}

MoveTo* MoveTo::create(float seconds, const Vec2& position) {
    return makeRef<MoveTo>(seconds, position);
}

bool MoveTo::init(float seconds, const Vec2& position) {
    end_ = position;
    return initWithDuration(seconds);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Needs start_, so the base call comes first. Recomputed on every start: a repeated MoveTo
    // that is already at its goal has no distance left.
    delta_ = end_ - start_;
}

void MoveTo::update(double t) {
    if (!target_)
        return;
    if (t < 1.0) {
        MoveBy::update(t);
        return;
    }
    // The last step uses end_ itself, since start_ + delta_ could miss it by a rounding error.
    Vec2 drift = trackDrift();
    place(end_ + drift);
}

// --- scale and rotation

ScaleTo* ScaleTo::create(float seconds, float scale) {
    return makeRef<ScaleTo>(seconds, scale, scale);
}

ScaleTo* ScaleTo::create(float seconds, float scaleX, float scaleY) {
    return makeRef<ScaleTo>(seconds, scaleX, scaleY);
}

bool ScaleTo::init(float seconds, float scaleX, float scaleY) {
    endX_ = scaleX;
    endY_ = scaleY;
    return initWithDuration(seconds);
}

// Reads the scale at the start of the run, not at creation, so in a sequence it continues from
// what earlier parts left.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(double t) {
    if (!target_)
        return;
    target_->setScaleX(lerp(startX_, endX_, t));
    target_->setScaleY(lerp(startY_, endY_, t));
}

ScaleBy* ScaleBy::create(float seconds, float factor) {
    return makeRef<ScaleBy>(seconds, factor, factor);
}

ScaleBy* ScaleBy::create(float seconds, float factorX, float factorY) {
    return makeRef<ScaleBy>(seconds, factorX, factorY);
}

bool ScaleBy::init(float seconds, float factorX, float factorY) {
    factorX_ = factorX;
    factorY_ = factorY;
    return initWithDuration(seconds);
}

// The goal is worked out after the base has read the current scale, and again on every start, so
// repeats compound: a factor of 2 takes 1 to 2, then 2 to 4. ScaleTo::update() does the rest.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

RotateBy* RotateBy::create(float seconds, float degrees) {
    return makeRef<RotateBy>(seconds, degrees);
}

bool RotateBy::init(float seconds, float degrees) {
    delta_ = degrees;
    return initWithDuration(seconds);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The angle is not reduced, so a turn of 720 degrees really goes round twice.
    start_ = target->getRotation();
}

void RotateBy::update(double t) {
    if (target_)
        target_->setRotation(lerp(start_, start_ + delta_, t));
}

RotateTo* RotateTo::create(float seconds, float degrees) {
    return makeRef<RotateTo>(seconds, degrees);
}

bool RotateTo::init(float seconds, float degrees) {
    goal_ = degrees;
    return initWithDuration(seconds);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Whole turns are dropped and the sign is kept: 725 becomes 5 and -725 becomes -5. The first
    // update writes the reduced angle to the node.
    start_ = std::fmod(target->getRotation(), 360.0f);
    delta_ = std::fmod(goal_, 360.0f) - start_;
    if (delta_ > 180)
        delta_ -= 360;
    if (delta_ < -180)
        delta_ += 360;
}

void RotateTo::update(double t) {
    // The run ends at start_ + delta_, which can differ from goal_ by a full turn: from 350 to a
    // goal of 10 it ends at 370.
    if (target_)
        target_->setRotation(lerp(start_, start_ + delta_, t));
}

// --- opacity and colour

FadeTo* FadeTo::create(float seconds, uint8_t opacity) {
    return makeRef<FadeTo>(seconds, opacity);
}

bool FadeTo::init(float seconds, uint8_t opacity) {
    to_ = opacity;
    return initWithDuration(seconds);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(double t) {
    if (target_)
        target_->setOpacity(lerpByte(from_, to_, t));
}

FadeIn* FadeIn::create(float seconds) {
    // Only the goal is fixed. The fade starts from the node's current opacity, so a node already
    // at 255 shows no change.
    return makeRef<FadeIn>(seconds, uint8_t{255});
}

FadeOut* FadeOut::create(float seconds) {
    return makeRef<FadeOut>(seconds, uint8_t{0});
}

TintTo* TintTo::create(float seconds, uint8_t red, uint8_t green, uint8_t blue) {
    return makeRef<TintTo>(seconds, Color3B{red, green, blue});
}

TintTo* TintTo::create(float seconds, const Color3B& color) {
    return makeRef<TintTo>(seconds, color);
}

bool TintTo::init(float seconds, const Color3B& color) {
    to_ = color;
    return initWithDuration(seconds);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(double t) {
    if (!target_)
        return;
    // The three channels are blended separately, and each lands exactly on its goal at the end.
    target_->setColor(
        {lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

// --- instant changes

Show* Show::create() {
    return makeRef<Show>();
}

void Show::fire() {
    if (target_)
        target_->setVisible(true);
}

Hide* Hide::create() {
    return makeRef<Hide>();
}

void Hide::fire() {
    if (target_)
        target_->setVisible(false);
}

Place* Place::create(const Vec2& position) {
    return makeRef<Place>(position);
}

bool Place::init(const Vec2& position) {
    position_ = position;
    return true;
}

// A MoveBy or MoveTo running on the same node sees this jump as drift and adds it to its own path.
void Place::fire() {
    if (target_)
        target_->setPosition(position_);
}

RemoveSelf* RemoveSelf::create() {
    return makeRef<RemoveSelf>();
}

// The removal also stops the action this belongs to, so parts placed after it in a sequence do not
// run.
void RemoveSelf::fire() {
    // The action manager holds the node until this step returns.
    if (target_)
        target_->removeFromParentAndCleanup(true);
}

// --- easing

namespace ease {

// Four arcs of one parabola. The first rises to 1 at t = 1 / 2.75; the next three dip to 0.75,
// 0.9375 and 0.984375 and come back to 1. Shifting t puts the lowest point of each arc at zero.
double bounceOut(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    if (t < 1 / 2.75)
        return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

// Two half-size copies of bounceOut that meet at 0.5, the first one reversed. At t = 0.25,
// bounceOut(0.5) is 0.765625, which gives (1 - 0.765625) * 0.5, about 0.117.
double bounceInOut(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    if (t < 0.5)
        return (1 - bounceOut(1 - 2 * t)) * 0.5;
    return bounceOut(2 * t - 1) * 0.5 + 0.5;
}

// The tests for the two ends are needed for exact values: at t = 0 the formula alone would give
// 0.5 * 2^-10, about 0.0005, and at 1 it would fall short by as much.
double exponentialInOut(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    if (t < 0.5)
        return 0.5 * std::pow(2.0, 10 * (2 * t - 1));
    return 0.5 * (2 - std::pow(2.0, -10 * (2 * t - 1)));
}

double cubicIn(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return t * t * t;
}

double cubicOut(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    double u = t - 1;
    return u * u * u + 1;
}

// Both halves give 0.5 at the middle, so the curve has no jump: 4 * 0.125 on the left, and 0.5 *
// (-1 + 2) on the right.
double cubicInOut(double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    if (t < 0.5)
        return 4 * t * t * t;
    double u = 2 * t - 2;
    return 0.5 * (u * u * u + 2);
}

}  // namespace ease

bool ActionEase::init(ActionInterval* inner) {
    if (!inner) {
        log("Ease: no action to ease");
        return false;
    }
    inner_ = inner;
    // Easing keeps the inner action's length; only the progress within it is bent.
    return initWithDuration(inner->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    if (innerRunning_)
        inner_->stop();
    ActionInterval::startWithTarget(target);
    // Set before the inner action starts, so a stop() from inside that start is passed on to it.
    innerRunning_ = true;
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

void ActionEase::update(double t) {
    // The ends bypass the curve, so the inner action gets exactly 1.0 at the end, which composites
    // need in order to finish all their parts.
    if (target_)
        inner_->update(t <= 0 ? 0.0 : t >= 1 ? 1.0 : ease(t));
}

}  // namespace engine
