#pragma once
// EventDispatcher: delivers touches, keys, accelerometer samples and physics contacts to listeners.
//
// Order, for every kind of event: fixed priorities below 0 (lowest first), then scene-graph listeners
// with the node drawn on top first, then fixed priorities above 0 (lowest first). "Drawn on top" is the
// reverse of the drawing order: the running scene's tree walked as it is drawn (children by local z, those
// with z < 0 before their parent), then stably sorted by global z. Listeners of one node, or of one fixed
// priority, keep the order they were registered in.
//
// Who hears: a registered, enabled listener whose node is alive, running and under the running scene
// (fixed-priority listeners always). Physics contacts go to the listeners whose node is in the scene of
// the world that asks, running or not, and to every fixed-priority contact listener.
//
// Touches: no touch is dispatched while the director is in a transition; a claimed touch still down when
// one starts is cancelled (its claimers that are still on stage hear onTouchCancelled) and its later events
// are dropped. Keys and samples are dispatched during transitions (only listeners on stage hear them).
//
// Removing listeners from inside a handler is safe: the rest of that dispatch skips them, and nothing is
// freed while it runs (the dispatch holds the listeners and the node being called).
//
// After each host call the director's pending work is flushed, so a scene switch or an action started in
// a handler begins in the same frame.
//
// Ownership: process-wide, never destroyed. It keeps registered listeners and the touches that are down.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/input/event.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"

namespace engine {

class Node;
class Scene;
class PhysicsWorld;

class EventDispatcher {
  public:
    static EventDispatcher& instance();

    // --- registration (each logs and does nothing for a null listener, a null node, a fixed priority of 0
    // or a listener already registered)
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // With an owner, the listener is dropped when the owner is destroyed (it still hears events while the
    // owner is off stage); without one it stays until removed, so remove it before what its callbacks use.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner = nullptr);
    void removeEventListener(EventListener* listener);
    // The listeners registered on the node or owned by it (and, when recursive, by its descendants).
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeEventListenersForType(EventListener::Type type);
    void removeAllEventListeners();
    size_t listenerCount();
    // The listeners of a type that would hear an event now, in dispatch order (tools and tests).
    std::vector<EventListener*> listenersInDispatchOrder(EventListener::Type type);

    // --- the host's entry points; view points are window pixels, origin top-left
    void handleTouchBegan(int id, Vec2 viewPoint);
    void handleTouchMoved(int id, Vec2 viewPoint);
    void handleTouchEnded(int id, Vec2 viewPoint);
    void handleTouchCancelled(int id, Vec2 viewPoint);
    void dispatchKeyPressed(KeyCode code);
    void dispatchKeyReleased(KeyCode code);
    // Dropped while the Device accelerometer is off.
    void dispatchAcceleration(const Acceleration& sample);

    // Touches down and claimed by at least one listener.
    size_t activeTouchCount() const { return touches_.size(); }
    // More fingers than this at once: further touches are ignored until one lifts.
    static constexpr size_t kMaxTouches = 10;

    // Back to a new process's state (tests): no listener, no touch.
    void reset();

  private:
    friend class DispatcherContactDelegate;
    EventDispatcher();

    // One listener as a dispatch saw it: the registration it had then.
    struct Target {
        RefPtr<EventListener> listener;
        uint64_t registration = 0;
    };
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<Target> claimers;  // in dispatch order
    };
    enum class TouchPhase { MOVED, ENDED, CANCELLED };
    enum class ContactPhase { BEGIN, PRE_SOLVE, POST_SOLVE, SEPARATE };

    void add(EventListener* listener, Node* node, int priority);
    void unregister(EventListener* listener);
    void pruneDeadNodes();
    // The listeners of a type in dispatch order; scene-graph ones only for nodes under `stage`.
    std::vector<Target> ordered(EventListener::Type type, Scene* stage);
    // Still registered as in the snapshot, enabled, and (for a node) alive under `stage`.
    static bool canHear(const Target& target, Scene* stage, bool mustBeRunning);
    // Keys and samples: every listener of the type on stage, until one stops the event.
    template <class L, class Invoke>
    void dispatchToAll(EventListener::Type type, Event::Type eventType, Invoke invoke);
    using KeyCallback = std::function<void(KeyCode, Event*)>;
    void dispatchKey(KeyCode code, KeyCallback EventListenerKeyboard::*which);
    Scene* runningStage() const;

    void followTouch(int id, Vec2 viewPoint, TouchPhase phase);
    void deliverTouch(ActiveTouch& active, TouchPhase phase);
    void cancelTouchesForTransition();
    bool touchesBlocked();
    bool decideContact(PhysicsWorld& world, PhysicsContact& contact, ContactPhase phase);

    // Counts nested host calls so the director is flushed once, when the outermost returns.
    class HostCall {
      public:
        explicit HostCall(EventDispatcher& dispatcher);
        ~HostCall();

      private:
        EventDispatcher& dispatcher_;
    };

    std::vector<RefPtr<EventListener>> listeners_;  // in registration order
    std::map<int, ActiveTouch> touches_;
    uint64_t nextRegistration_ = 1;
    int depth_ = 0;
};

}  // namespace engine
