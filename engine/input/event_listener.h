#pragma once
// Event listeners: bundles of callbacks registered with the EventDispatcher.
//
// A listener is registered once, either at a node's scene-graph priority (it hears events while the node
// is on stage, in the order the nodes are drawn, top first) or at a fixed priority (always, before or after
// every scene-graph listener). Callbacks left empty are skipped.
//
// Ownership: the dispatcher keeps a registered listener alive; the listener refers to its node weakly and
// is dropped when the node is destroyed. Callbacks usually capture the node (`this` of a layer): they are
// never called once the node is gone.
#include <cstdint>
#include <functional>

#include "engine/core/physics.h"
#include "engine/core/ref.h"
#include "engine/input/event.h"
#include "engine/input/touch.h"

namespace engine {

class Node;

class EventListener : public Ref {
  public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, ACCELERATION, PHYSICS_CONTACT };

    Type getType() const { return type_; }
    // A disabled listener stays registered and hears nothing.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isRegistered() const { return registration_ != 0; }
    // The node of a scene-graph registration, or the owner of a fixed-priority one; null without one, when
    // unregistered, or once the node is gone.
    Node* getAssociatedNode() const;
    bool hasSceneGraphPriority() const { return isRegistered() && fixedPriority_ == 0; }
    int getFixedPriority() const { return fixedPriority_; }  // 0 for scene-graph priority

  protected:
    explicit EventListener(Type type) : type_(type) {}

  private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    uint64_t registration_ = 0;  // which registration this is; 0 while unregistered
    WeakRef<Node> node_;
    bool hasNode_ = false;  // registered with a node (or an owner): dropped once it is gone
    int fixedPriority_ = 0;
};

// Touches one at a time. onTouchBegan answers whether the listener claims the touch: only a claimer hears
// that touch's moves, end and cancel. A swallowing listener that claims keeps the touch from every listener
// after it.
class EventListenerTouchOneByOne : public EventListener {
  public:
    static EventListenerTouchOneByOne* create();
    bool init() { return true; }
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

  private:
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
  public:
    static EventListenerKeyboard* create();
    bool init() { return true; }
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

// Hears accelerometer samples while the Device accelerometer is on.
class EventListenerAcceleration : public EventListener {
  public:
    static EventListenerAcceleration* create(std::function<void(Acceleration*, Event*)> callback);
    bool init(std::function<void(Acceleration*, Event*)> callback);
    EventListenerAcceleration() : EventListener(Type::ACCELERATION) {}

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

// Decides the contacts of the physics world of its node's scene (a fixed-priority one: of every world).
// Begin and pre-solve answer whether the contact is processed; every listener is asked and all must agree.
// Empty begin and pre-solve callbacks accept.
class EventListenerPhysicsContact : public EventListener {
  public:
    static EventListenerPhysicsContact* create();
    bool init() { return true; }
    EventListenerPhysicsContact() : EventListener(Type::PHYSICS_CONTACT) {}

    std::function<bool(PhysicsContact&)> onContactBegin;
    std::function<bool(PhysicsContact&)> onContactPreSolve;
    std::function<void(PhysicsContact&)> onContactPostSolve;
    std::function<void(PhysicsContact&)> onContactSeparate;
};

}  // namespace engine
