#pragma once
// The action family: waits, calls, sequences, spawns, repeats, moves, scales, rotations, fades, tints,
// instant changes and easing.
//
//   using namespace engine;
//   auto* upDown = Sequence::create({DelayTime::create(0.5f), ScaleTo::create(0.5f, 1.1f),
//                                    DelayTime::create(0.5f), ScaleTo::create(0.5f, 1)});
//   node->runAction(RepeatForever::create(EaseBounceInOut::create(upDown)));
//   node->runAction(Sequence::create({DelayTime::create(0.4f), CallFunc::create(node, [node] { ... })}));
//
// Every factory returns an autoreleased action, or null when an argument is unusable (a null part, a part
// used twice); a running action is kept by the action manager (see action.h for the timing rule).
// Composites keep their parts (one reference each); a part belongs to one composite.
//
// Parts of a sequence are driven by the sequence's own clock, so a part that ends mid-frame hands the rest
// of the frame to the next part. Parts are stopped when their composite stops. A call inside an action may
// remove the action's own node: the node stays valid until the call returns and the rest of the action is
// dropped.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Node;

// --- waits and calls

class DelayTime : public ActionInterval {
  public:
    static DelayTime* create(float seconds);
    bool init(float seconds) { return initWithDuration(seconds); }
    void update(double) override {}
};

// Calls a function at its place in a sequence. The form with an owner node drops the call when the owner
// is gone by then (held weakly, so a wait does not keep a node alive).
class CallFunc : public ActionInstant {
  public:
    static CallFunc* create(std::function<void()> function);
    static CallFunc* create(Node* owner, std::function<void()> function);
    bool init(std::function<void()> function);
    bool init(Node* owner, std::function<void()> function);

  protected:
    void fire() override;

  private:
    std::function<void()> function_;
    WeakRef<Node> owner_;
    bool hasOwner_ = false;
};

// Calls a function with the node the action runs on.
class CallFuncN : public ActionInstant {
  public:
    static CallFuncN* create(std::function<void(Node*)> function);
    bool init(std::function<void(Node*)> function);

  protected:
    void fire() override;

  private:
    std::function<void(Node*)> function_;
};

// --- composites

// The parts one after another; the duration is their sum.
class Sequence : public ActionInterval {
  public:
    static Sequence* create(std::initializer_list<FiniteTimeAction*> parts);
    static Sequence* create(const std::vector<FiniteTimeAction*>& parts);
    bool init(const std::vector<FiniteTimeAction*>& parts);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    bool isComplete() const override;
    size_t size() const { return parts_.size(); }

  private:
    enum class PartState : uint8_t { idle, started, finished };
    // Both answer false when the sequence must not go on in this update (stopped, or a part still busy).
    bool startPart(size_t index, uint32_t serial);
    bool finishPart(size_t index, uint32_t serial);
    std::vector<RefPtr<FiniteTimeAction>> parts_;
    std::vector<double> ends_;  // when each part ends on the sequence's clock
    std::vector<PartState> states_;
    size_t reached_ = 0;  // the furthest part started
};

// The parts at the same time; the duration is the longest part's.
class Spawn : public ActionInterval {
  public:
    static Spawn* create(std::initializer_list<FiniteTimeAction*> parts);
    static Spawn* create(const std::vector<FiniteTimeAction*>& parts);
    bool init(const std::vector<FiniteTimeAction*>& parts);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    bool isComplete() const override;

  private:
    std::vector<RefPtr<FiniteTimeAction>> parts_;
    std::vector<bool> finished_;
    bool started_ = false;
};

// At most this many bodies end in one step of a repeat; the rest waits for the next frame. Only a body that
// takes (almost) no time reaches it.
inline constexpr uint32_t kMaxRepeatsPerStep = 1000;

// The body `times` times (0 is allowed and does nothing); the duration is times x the body's.
class Repeat : public ActionInterval {
  public:
    static Repeat* create(FiniteTimeAction* body, uint32_t times);
    bool init(FiniteTimeAction* body, uint32_t times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    bool isComplete() const override { return completed_ >= times_; }
    uint32_t getTimes() const { return times_; }
    uint32_t getCompleted() const { return completed_; }

  private:
    bool finishBody(uint32_t serial);  // update(1), stop, restart if more are due; false to stop this update
    RefPtr<FiniteTimeAction> body_;
    uint32_t times_ = 0;
    uint32_t completed_ = 0;
    bool bodyRunning_ = false;
};

// The body again and again until stopped. A body that takes no time runs once per frame.
class RepeatForever : public Action {
  public:
    static RepeatForever* create(FiniteTimeAction* body);
    bool init(FiniteTimeAction* body);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(double dt) override;
    bool isDone() const override { return false; }
    uint64_t getCompleted() const { return completed_; }

  private:
    RefPtr<FiniteTimeAction> body_;
    double bodyElapsed_ = 0;
    uint64_t completed_ = 0;
    bool bodyRunning_ = false;
};

// --- changes over time

// Moves by a distance. Moves made by others meanwhile (a drag, another move) add up with it.
class MoveBy : public ActionInterval {
  public:
    static MoveBy* create(float seconds, const Vec2& delta);
    bool init(float seconds, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  protected:
    Vec2 trackDrift();  // the sum of what moved the node besides this action
    void place(const Vec2& position);
    Vec2 delta_;
    Vec2 start_;
    Vec2 previous_;  // where this action last put the node
    Vec2 drift_;
};

// Moves to a point (ends exactly there unless something else moved the node meanwhile).
class MoveTo : public MoveBy {
  public:
    static MoveTo* create(float seconds, const Vec2& position);
    bool init(float seconds, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    bool init(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  protected:
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
  public:
    static ScaleBy* create(float seconds, float factor);
    static ScaleBy* create(float seconds, float factorX, float factorY);
    bool init(float seconds, float factorX, float factorY);
    void startWithTarget(Node* target) override;

  private:
    float factorX_ = 1, factorY_ = 1;
};

// Degrees, clockwise.
class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(float seconds, float degrees);
    bool init(float seconds, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    float delta_ = 0, start_ = 0;
};

// Turns to an angle the short way round (at most 180 degrees either way).
class RotateTo : public ActionInterval {
  public:
    static RotateTo* create(float seconds, float degrees);
    bool init(float seconds, float degrees);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    float goal_ = 0, start_ = 0, delta_ = 0;
};

// Opacity from the node's current value to a goal.
class FadeTo : public ActionInterval {
  public:
    static FadeTo* create(float seconds, uint8_t opacity);
    bool init(float seconds, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    uint8_t from_ = 255, to_ = 255;
};

// Fade to 255 from the current opacity.
class FadeIn : public FadeTo {
  public:
    static FadeIn* create(float seconds);
};

// Fade to 0 from the current opacity.
class FadeOut : public FadeTo {
  public:
    static FadeOut* create(float seconds);
};

// Colour from the node's current colour to a goal.
class TintTo : public ActionInterval {
  public:
    static TintTo* create(float seconds, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float seconds, const Color3B& color);
    bool init(float seconds, const Color3B& color);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  private:
    Color3B from_, to_;
};

// --- instant changes

class Show : public ActionInstant {
  public:
    static Show* create();
    bool init() { return true; }

  protected:
    void fire() override;
};

class Hide : public ActionInstant {
  public:
    static Hide* create();
    bool init() { return true; }

  protected:
    void fire() override;
};

class Place : public ActionInstant {
  public:
    static Place* create(const Vec2& position);
    bool init(const Vec2& position);

  protected:
    void fire() override;

  private:
    Vec2 position_;
};

// Removes the node from its parent, with cleanup (its actions stop, this one included).
class RemoveSelf : public ActionInstant {
  public:
    static RemoveSelf* create();
    bool init() { return true; }

  protected:
    void fire() override;
};

// --- easing

// The standard curves on progress 0 to 1; each gives exactly 0 at 0 and 1 at 1.
namespace ease {
double bounceOut(double t);
double bounceInOut(double t);
double exponentialInOut(double t);
double cubicIn(double t);
double cubicOut(double t);
double cubicInOut(double t);
}  // namespace ease

// Runs an interval action (a sequence too) on a curved clock. The bounce curve runs the clock backwards at
// times: a sequence then steps back into earlier parts (their calls do not run again).
class ActionEase : public ActionInterval {
  public:
    bool init(ActionInterval* inner);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    bool isComplete() const override { return inner_ && inner_->isComplete(); }
    ActionInterval* getInnerAction() const { return inner_.get(); }

  protected:
    virtual double ease(double t) const = 0;

  private:
    RefPtr<ActionInterval> inner_;
    bool innerRunning_ = false;
};

// One named wrapper per curve.
template <class Self, double (*Curve)(double)>
class EaseWith : public ActionEase {
  public:
    static Self* create(ActionInterval* inner) { return makeRef<Self>(inner); }

  protected:
    double ease(double t) const override { return Curve(t); }
};

class EaseBounceInOut : public EaseWith<EaseBounceInOut, ease::bounceInOut> {};
class EaseExponentialInOut : public EaseWith<EaseExponentialInOut, ease::exponentialInOut> {};
class EaseCubicActionIn : public EaseWith<EaseCubicActionIn, ease::cubicIn> {};
class EaseCubicActionOut : public EaseWith<EaseCubicActionOut, ease::cubicOut> {};
class EaseCubicActionInOut : public EaseWith<EaseCubicActionInOut, ease::cubicInOut> {};

}  // namespace engine
