#pragma once
// The task mechanics the activities share: timed step chains, the two-burst celebration, pieces that are
// dragged onto a target (or fly back when dropped elsewhere), tools rubbed over an area to fade or fill
// overlays, and targets that answer one tap.
//
//   StepChain(this).wait(1.25f).then([this] { endMini_->resetSystem(); }).wait(1).then(...).run();
//
//   CarriedPiece waste;                                   // a member of the activity
//   waste.setup(this, root->getChildByName("waste0"), {130.66f, 316.16f});
//   waste.enable();                                       // its step is on
//   if (waste.pick(p)) ...                                // touch down
//   waste.follow(p); if (waste.meets(bin)) { waste.finish(); ... }   // touch move
//   waste.release(0.5f, 0.5f, [this] { timeline->play("waste0Anim", true); });  // touch up
//
// Every delayed step runs as an action on the activity layer, so stopping the layer's actions (home, next)
// drops them all. Points are in the activity layer's space, and the pieces' parents must share it (the
// activities' root nodes cover the design area at the origin), as the touch point is used as a position.
//
// Who keeps what alive: the activity layer owns these objects as members; the nodes they point to belong to
// the layer's tree. A piece released flies home and replays its hint only if it was not picked up again or
// finished meanwhile (the return step used to fire anyway and spoil the next pick or the success).
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core.h"
#include "shell/music.h"

// p inside the node's bounding box (in its parent's space); false for a missing node.
bool nodeContains(const engine::Node* node, engine::Vec2 p);
// The two nodes' bounding boxes intersect; false when one is missing.
bool nodesMeet(const engine::Node* a, const engine::Node* b);
// Null-safe visibility switches for nodes looked up by name (a missing node is skipped).
void showNode(engine::Node* node);
void hideNode(engine::Node* node);
// Moves a stopped particle system to p and restarts it; restarts in place when p is not given.
void restartParticles(engine::ParticleSystem* particles);
void restartParticlesAt(engine::ParticleSystem* particles, engine::Vec2 p);

// Waits and calls run on the layer as one sequence, so the waits add up to the frame their sum gives.
// The calls are dropped with the layer. A chain is built and run in one go.
class StepChain {
  public:
    explicit StepChain(engine::Node* layer) : layer_(layer) {}
    StepChain& then(std::function<void()> step);
    StepChain& wait(float seconds);
    // Runs the chain on the layer; null when it is empty or there is no layer.
    engine::Action* run();

  private:
    engine::Node* layer_;
    std::vector<engine::RefPtr<engine::FiniteTimeAction>> parts_;
};

// The celebration after a group of tasks: a sound with the first burst, the second burst a second later.
class Celebration {
  public:
    static constexpr float kSecondBurstDelay = 1.0f;

    void setup(Music* music, const char* sound, engine::ParticleSystem* first,
               engine::ParticleSystem* second);
    // Appends the celebration to a chain: the sound and `firstRestarts` restarts of the first burst, a wait
    // of one second and the second burst (no wait when there is no second burst).
    StepChain& appendTo(StepChain& chain, int firstRestarts = 1) const;

  private:
    Music* music_ = nullptr;
    const char* sound_ = nullptr;
    engine::ParticleSystem* first_ = nullptr;
    engine::ParticleSystem* second_ = nullptr;
};

// A piece the player picks up and moves: an item for a target, or (as RubTool) a tool.
class CarriedPiece {
  public:
    // waiting: its step has not come; ready: may be picked up; held: follows the finger; returning: flying
    // home after a release (may be picked up again); done: its task is over.
    enum class State { waiting, ready, held, returning, done };

    // `layer` runs the pending return steps; `home` is where the piece returns to.
    void setup(engine::Node* layer, engine::Node* node, engine::Vec2 home);
    engine::Node* node() const { return node_; }
    engine::Vec2 home() const { return home_; }
    State state() const { return state_; }
    bool isHeld() const { return state_ == State::held; }
    // Its step is on: ready, or flying home after a release.
    bool isReady() const { return state_ == State::ready || state_ == State::returning; }

    // The piece's step begins (from waiting, or again after a release has settled).
    void enable();
    // Touch down: when ready and p is inside the piece, it is held (a flight home and its pending step
    // are dropped) and the answer is true.
    bool pick(engine::Vec2 p);
    // Touch move: a held piece goes to p.
    void follow(engine::Vec2 p);
    bool meets(const engine::Node* target) const { return nodesMeet(node_, target); }
    // The task is over: neither ready nor held; a pending return step is dropped.
    void finish();
    // Touch up away from the target: flies home over `flight` seconds (0: at once), and `settle` seconds
    // after the release, unless the piece was picked up again or finished by then, it is ready again and
    // `settled` runs (the hint again). Does nothing when the piece is not held.
    void release(float flight, float settle, std::function<void()> settled);
    // Flies home over `seconds` whatever the state (a finished tool goes back to its place).
    void flyHome(float seconds);

  private:
    static constexpr int kFlightTag = 0xF11;
    engine::Node* layer_ = nullptr;
    engine::Node* node_ = nullptr;
    engine::Vec2 home_;
    State state_ = State::waiting;
    unsigned releases_ = 0;  // a pending return step acts only while this is still the count it saw
};

// One overlay a rub changes: its 8-bit opacity moves by `step` per counted move (-1 fades, +1 fills).
struct RubOverlay {
    engine::Node* node = nullptr;
    int step = -1;
};

// How a rub counts and ends.
struct RubRule {
    // The first overlay is the tested one: the rub goes on while its opacity is beyond `limit` in its step's
    // direction (fading: above it; filling: below it), otherwise the move ends the rub.
    int limit = 20;
    int soundEvery = 20;  // the rub sound plays on every n-th counted move
    const char* sound = nullptr;
    bool countsEndingMove = true;  // the move that ends the rub is counted (and may sound) too
};

// A tool dragged over an area: each move whose box meets the area counts, sounds on every n-th count and
// changes the overlays by a step, until the tested overlay reaches its limit.
class RubTool : public CarriedPiece {
  public:
    enum class Rub { missed, rubbed, finished };

    // `counter` may be shared by several tools (one counter per activity); it is back at 0 when a rub ends.
    void setArea(Music* music, engine::Node* area, std::vector<RubOverlay> overlays, RubRule rule,
                 int* counter);
    // After follow(): missed when the tool does not meet the area (or is not held); finished when this
    // move ended the rub (the piece is done).
    Rub rub();
    engine::Node* area() const { return area_; }
    const std::vector<RubOverlay>& overlays() const { return overlays_; }

  private:
    bool goesOn() const;
    void count();
    Music* music_ = nullptr;
    engine::Node* area_ = nullptr;
    std::vector<RubOverlay> overlays_;
    RubRule rule_;
    int* counter_ = nullptr;
};

// A target that answers one tap while its step is on (a curtain, a toy, a character).
class TapStep {
  public:
    void setup(engine::Node* target) { target_ = target; }
    engine::Node* target() const { return target_; }
    void enable() { ready_ = true; }
    void disable() { ready_ = false; }
    bool isReady() const { return ready_; }
    // Ready and p inside the target: the step is used up and the answer is true.
    bool tap(engine::Vec2 p);

  private:
    engine::Node* target_ = nullptr;
    bool ready_ = false;
};
