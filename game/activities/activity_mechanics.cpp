/*
 * Provides the parts that activity tasks are built from: hit tests, timed steps, celebrations, and
 * pieces to carry, rub with or tap. StepChain gathers actions and runs them on a layer as one
 * sequence; Celebration and CarriedPiece do their timing through it. A piece goes from waiting to
 * ready and held, then either to done or through returning back to ready, and releases_ lets a
 * late settle step see that it is out of date. RubTool works only while held and finishes itself
 * when its first overlay reaches the limit.
 */
#include "activities/activity_mechanics.h"

#include <algorithm>

// Tests the whole bounding rectangle and ignores visibility, so callers check isVisible where it
// matters.
bool nodeContains(const engine::Node* node, engine::Vec2 p) {
    return node && node->getBoundingBox().containsPoint(p);
}

bool nodesMeet(const engine::Node* a, const engine::Node* b) {
    return a && b && a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

void showNode(engine::Node* node) {
    if (node)
        node->setVisible(true);
}

void hideNode(engine::Node* node) {
    if (node)
        node->setVisible(false);
}

void restartParticles(engine::ParticleSystem* particles) {
    if (particles)
        particles->resetSystem();
}

void restartParticlesAt(engine::ParticleSystem* particles, engine::Vec2 p) {
    if (!particles)
        return;
    particles->setPosition(p);
    particles->resetSystem();
}

// --- StepChain

StepChain& StepChain::then(std::function<void()> step) {
    parts_.emplace_back(engine::CallFunc::create(layer_, std::move(step)));
    return *this;
}

StepChain& StepChain::wait(float seconds) {
    parts_.emplace_back(engine::DelayTime::create(seconds));
    return *this;
}

engine::Action* StepChain::run() {
    if (!layer_ || parts_.empty())
        return nullptr;
    std::vector<engine::FiniteTimeAction*> parts;
    for (const auto& part : parts_)
        parts.push_back(part.get());
    engine::Action* sequence = engine::Sequence::create(parts);
    // Cleared only after the sequence is made, because parts holds bare pointers into it. A second
    // run without new steps returns null.
    parts_.clear();
    return sequence ? layer_->runAction(sequence) : nullptr;
}

// --- Celebration

void Celebration::setup(Music* music, const char* sound, engine::ParticleSystem* first,
                        engine::ParticleSystem* second) {
    music_ = music;
    // Only the pointer is kept, so the text has to outlive this object.
    sound_ = sound;
    first_ = first;
    second_ = second;
}

StepChain& Celebration::appendTo(StepChain& chain, int firstRestarts) const {
    // The steps capture `this`, so the celebration has to outlive the chain's run. Nothing plays
    // until the caller runs the chain, and a firstRestarts of 0 gives the sound alone.
    chain.then([this, firstRestarts] {
        if (music_ && sound_)
            music_->playEffect(sound_, false);
        for (int i = 0; i < firstRestarts; ++i)
            restartParticles(first_);
    });
    if (second_)
        chain.wait(kSecondBurstDelay).then([this] { restartParticles(second_); });
    return chain;
}

// --- CarriedPiece

void CarriedPiece::setup(engine::Node* layer, engine::Node* node, engine::Vec2 home) {
    layer_ = layer;
    node_ = node;
    home_ = home;
    state_ = State::waiting;
}

void CarriedPiece::enable() {
    // A finished piece stays finished; setup puts it back to waiting.
    if (state_ != State::done)
        state_ = State::ready;
}

bool CarriedPiece::pick(engine::Vec2 p) {
    if (!isReady() || !nodeContains(node_, p))
        return false;
    if (state_ == State::returning) {
        node_->stopActionByTag(kFlightTag);
        // Makes the pending settle step void. If release 5 is caught, the count goes to 6 and the
        // next release is 7; the step of 5 then finds the state returning again, but not its own
        // number.
        ++releases_;
    }
    state_ = State::held;
    return true;
}

void CarriedPiece::follow(engine::Vec2 p) {
    if (isHeld() && node_)
        node_->setPosition(p);
}

void CarriedPiece::finish() {
    state_ = State::done;
    ++releases_;
}

void CarriedPiece::release(float flight, float settle, std::function<void()> settled) {
    if (!isHeld())
        return;
    state_ = State::returning;
    flyHome(flight);
    unsigned release = ++releases_;
    StepChain(layer_)
        .wait(settle)
        .then([this, release, settled = std::move(settled)] {
            if (state_ != State::returning || releases_ != release)
                return;
            state_ = State::ready;
            if (settled)
                settled();
        })
        .run();
}

void CarriedPiece::flyHome(float seconds) {
    if (!node_)
        return;
    // Stopping by tag ends an earlier flight and leaves the node's other actions running. A time
    // of zero or less puts the piece home at once.
    node_->stopActionByTag(kFlightTag);
    if (seconds <= 0) {
        node_->setPosition(home_);
        return;
    }
    engine::Action* flight = engine::MoveTo::create(seconds, home_);
    flight->setTag(kFlightTag);
    node_->runAction(flight);
}

// --- RubTool

void RubTool::setArea(Music* music, engine::Node* area, std::vector<RubOverlay> overlays, RubRule rule,
                      int* counter) {
    music_ = music;
    area_ = area;
    overlays_ = std::move(overlays);
    rule_ = rule;
    counter_ = counter;
}

bool RubTool::goesOn() const {
    if (overlays_.empty() || !overlays_.front().node)
        return false;
    int opacity = overlays_.front().node->getOpacity();
    // The sign of the first overlay's step gives the direction: fading goes on while opacity is
    // above the limit, appearing while it is below. Without a first node the answer is false, so
    // the first rub finishes.
    return overlays_.front().step < 0 ? opacity > rule_.limit : opacity < rule_.limit;
}

void RubTool::count() {
    if (!counter_)
        return;
    ++*counter_;
    // With soundEvery at 10 the sound comes at counts 10, 20 and so on; the test above zero also
    // prevents a division by zero.
    if (rule_.sound && rule_.soundEvery > 0 && *counter_ % rule_.soundEvery == 0 && music_)
        music_->playEffect(rule_.sound, false);
}

RubTool::Rub RubTool::rub() {
    if (!isHeld() || !meets(area_))
        return Rub::missed;
    // Taken before the opacities change, so the rub that reaches the limit still answers rubbed
    // and the next one finishes. With step -50, limit 0 and opacity 100, two rubs fade to 0 and
    // the third finishes; it is counted only if countsEndingMove is set.
    bool goingOn = goesOn();
    if (goingOn || rule_.countsEndingMove)
        count();
    if (!goingOn) {
        if (counter_)
            *counter_ = 0;
        finish();
        return Rub::finished;
    }
    for (const RubOverlay& overlay : overlays_) {
        if (!overlay.node)
            continue;
        // Clamped as an int before narrowing: 20 with step -50 gives 0, where a bare cast of -30
        // would wrap to 226.
        int opacity = std::clamp(overlay.node->getOpacity() + overlay.step, 0, 255);
        overlay.node->setOpacity(static_cast<uint8_t>(opacity));
    }
    return Rub::rubbed;
}

// --- TapStep

bool TapStep::tap(engine::Vec2 p) {
    if (!ready_ || !nodeContains(target_, p))
        return false;
    // One hit uses the step up, so a second tap is not taken; a miss leaves it ready.
    ready_ = false;
    return true;
}
