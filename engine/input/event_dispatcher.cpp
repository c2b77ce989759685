/*
 * Decides which listeners hear each touch, key, accelerometer sample and physics contact, and in
 * what order. Host input opens a HostCall, which drops listeners of destroyed nodes and, once the
 * outermost call ends, has the director flush its pending work. A dispatch walks a snapshot from
 * ordered() and asks canHear() again just before each callback, so handlers may add and remove
 * listeners freely. A touch claimed at its start is stored in touches_ by finger id, and its later
 * phases go to those claimers alone.
 */
#include "engine/input/event_dispatcher.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/physics.h"
#include "engine/core/scene.h"
#include "engine/input/device.h"

namespace engine {

// The physics world's hook into the dispatcher: contacts are decided by the contact listeners.
class DispatcherContactDelegate final : public PhysicsContactDelegate {
  public:
    explicit DispatcherContactDelegate(EventDispatcher& dispatcher) : dispatcher_(dispatcher) {}
    bool contactBegin(PhysicsWorld& world, PhysicsContact& contact) override {
        return dispatcher_.decideContact(world, contact, EventDispatcher::ContactPhase::BEGIN);
    }
    bool contactPreSolve(PhysicsWorld& world, PhysicsContact& contact) override {
        return dispatcher_.decideContact(world, contact, EventDispatcher::ContactPhase::PRE_SOLVE);
    }
    void contactPostSolve(PhysicsWorld& world, PhysicsContact& contact) override {
        // Callbacks of this phase and of separation return nothing, so there is no decision to
        // pass back.
        dispatcher_.decideContact(world, contact, EventDispatcher::ContactPhase::POST_SOLVE);
    }
    void contactSeparate(PhysicsWorld& world, PhysicsContact& contact) override {
        dispatcher_.decideContact(world, contact, EventDispatcher::ContactPhase::SEPARATE);
    }

  private:
    EventDispatcher& dispatcher_;
};

namespace {

// Where each node of a tree comes in the drawing order.
struct DrawRank {
    float globalZ = 0;
    size_t index = 0;
    // Stays false for a node that the walk from the stage does not reach; ordered() then leaves
    // its listeners out.
    bool found = false;
};

// Numbers the tree in drawing order: children with negative local z, then the node itself, then
// the other children. It relies on getChildren() being sorted by local z, since the first loop
// stops at the first child that is not negative. With leaf children at z -1, 0 and 2, the node
// gets 1 and the children get 0, 2 and 3.
void rankInDrawingOrder(const Node* node, std::unordered_map<const Node*, DrawRank>& wanted, size_t& next) {
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        rankInDrawingOrder(children[i], wanted, next);
    if (auto it = wanted.find(node); it != wanted.end())
        it->second = {node->getGlobalZOrder(), next, true};
    // Advances for nodes nobody asked about too, so an index is a place in the whole tree.
    ++next;
    for (; i < children.size(); ++i)
        rankInDrawingOrder(children[i], wanted, next);
}

// Climbs the parents from node, so a node counts as part of its own subtree.
bool isInSubtree(Node* root, Node* node) {
    for (Node* n = node; n; n = n->getParent())
        if (n == root)
            return true;
    return false;
}

}  // namespace

EventDispatcher& EventDispatcher::instance() {
    // Never destroyed: listeners' callbacks may touch other singletons at exit.
    static EventDispatcher* dispatcher = new EventDispatcher();
    return *dispatcher;
}

EventDispatcher::EventDispatcher() {
    // Static, because PhysicsWorld keeps using the pointer after this constructor returns.
    static DispatcherContactDelegate contactDelegate(*this);
    PhysicsWorld::setContactDelegate(&contactDelegate);
}

EventDispatcher::HostCall::HostCall(EventDispatcher& dispatcher) : dispatcher_(dispatcher) {
    // Counts nesting: a handler may feed another event to the dispatcher while one is being
    // delivered.
    ++dispatcher_.depth_;
    dispatcher_.pruneDeadNodes();
}

EventDispatcher::HostCall::~HostCall() {
    // Waits for the outermost call, so the flush does not run under a handler of an outer
    // dispatch. As a destructor it also covers the early returns.
    if (--dispatcher_.depth_ == 0)
        Director::instance().flushPending();
}

// --- registration

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!node) {
        log("EventDispatcher: a scene-graph listener needs a node; ignored");
        return;
    }
    // Priority 0 marks a scene-graph listener everywhere in the dispatcher, which is why the
    // fixed-priority entry refuses it.
    add(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority, Node* owner) {
    if (priority == 0) {
        log("EventDispatcher: fixed priority 0 is the scene graph's; listener ignored");
        return;
    }
    // The owner is optional. With one, the listener goes when the owner is destroyed; without one,
    // it stays until removed.
    add(listener, owner, priority);
}

void EventDispatcher::add(EventListener* listener, Node* node, int priority) {
    if (!listener) {
        log("EventDispatcher: null listener ignored");
        return;
    }
    // Must precede the check below: a listener whose node has died is unregistered here and can
    // then be added again for another node.
    pruneDeadNodes();
    if (listener->isRegistered()) {
        log("EventDispatcher: listener already registered; ignored");
        return;
    }
    // Each registration gets a new number. A listener removed and added again during a dispatch no
    // longer matches the snapshot entry made earlier, so it is not called through it.
    listener->registration_ = nextRegistration_++;
    listener->fixedPriority_ = priority;
    listener->node_ = node;
    // Remembers that a node was given. node_ turns null when the node is destroyed, and this flag
    // tells that apart from a listener that had none.
    listener->hasNode_ = node != nullptr;
    listeners_.push_back(listener);
}

// Clears only the listener's own side; callers take it out of listeners_ first and hold a
// reference meanwhile. Registration 0 makes running dispatches skip it.
void EventDispatcher::unregister(EventListener* listener) {
    listener->registration_ = 0;
    listener->node_ = nullptr;
    listener->hasNode_ = false;
    listener->fixedPriority_ = 0;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->isRegistered())
        return;
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [listener](const RefPtr<EventListener>& held) { return held.get() == listener; });
    if (it == listeners_.end())
        return;
    RefPtr<EventListener> keep = *it;  // the caller may hold no reference of its own
    listeners_.erase(it);
    unregister(listener);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node)
        return;
    // Both lists hold references until the function returns, so listeners_ is complete again
    // before a dropped listener, and whatever its callbacks captured, can be destroyed.
    std::vector<RefPtr<EventListener>> kept, dropped;
    for (auto& listener : listeners_) {
        Node* target = listener->node_.get();
        // A fixed-priority listener matches through its owner; one without an owner is never
        // matched.
        bool match = target && (target == node || (recursive && isInSubtree(node, target)));
        (match ? dropped : kept).push_back(listener);
    }
    listeners_.swap(kept);
    for (auto& listener : dropped)
        unregister(listener.get());
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    std::vector<RefPtr<EventListener>> kept, dropped;
    for (auto& listener : listeners_)
        (listener->type_ == type ? dropped : kept).push_back(listener);
    listeners_.swap(kept);
    for (auto& listener : dropped)
        unregister(listener.get());
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<RefPtr<EventListener>> dropped;
    // Emptied in one step, so code triggered by the release of a listener already sees an empty
    // list.
    dropped.swap(listeners_);
    for (auto& listener : dropped)
        unregister(listener.get());
}

size_t EventDispatcher::listenerCount() {
    pruneDeadNodes();
    return listeners_.size();
}

void EventDispatcher::pruneDeadNodes() {
    // A scene-graph listener whose node is destroyed goes with it.
    std::vector<RefPtr<EventListener>> dropped;
    // The extra reference in dropped puts off destruction until the erase is over; a listener's
    // destructor must not run while the vector is being compacted.
    std::erase_if(listeners_, [&dropped](const RefPtr<EventListener>& listener) {
        if (!listener->hasNode_ || listener->node_)
            return false;
        dropped.push_back(listener);
        return true;
    });
    for (auto& listener : dropped)
        unregister(listener.get());
}

void EventDispatcher::reset() {
    removeAllEventListeners();
    // Forgets touches in progress without calling onTouchCancelled.
    touches_.clear();
}

// --- order

Scene* EventDispatcher::runningStage() const {
    return Director::instance().getRunningScene();
}

// Returns negative priorities ascending, then the scene graph from the top down, then positive
// priorities ascending. Fixed priorities 3, -1 and 1 are heard as -1, scene graph, 1, 3. A null
// stage leaves out the scene-graph group only.
std::vector<EventDispatcher::Target> EventDispatcher::ordered(EventListener::Type type, Scene* stage) {
    std::vector<EventListener*> below, graph, above;
    std::unordered_map<const Node*, DrawRank> ranks;
    for (auto& listener : listeners_) {
        if (listener->type_ != type)
            continue;
        if (listener->fixedPriority_ < 0) {
            below.push_back(listener.get());
        } else if (listener->fixedPriority_ > 0) {
            above.push_back(listener.get());
        } else if (Node* node = listener->node_.get(); node && stage && node->getScene() == stage) {
            graph.push_back(listener.get());
            // Seeds the map with the nodes the walk should rank. Two listeners on one node share
            // the entry, as emplace ignores the second.
            ranks.emplace(node, DrawRank{});
        }
    }
    if (!graph.empty()) {
        size_t next = 0;
        rankInDrawingOrder(stage, ranks, next);
        std::erase_if(graph, [&ranks](EventListener* l) { return !ranks[l->node_.get()].found; });
        // Drawn on top first: global z, then drawing order, both descending; one node's listeners in the
        // order they came.
        std::stable_sort(graph.begin(), graph.end(), [&ranks](EventListener* a, EventListener* b) {
            const DrawRank& ra = ranks[a->node_.get()];
            const DrawRank& rb = ranks[b->node_.get()];
            // Global z outranks the tree: a node with global z 1 and index 0 hears before one with
            // global z 0 and index 9.
            if (ra.globalZ != rb.globalZ)
                return ra.globalZ > rb.globalZ;
            return ra.index > rb.index;
        });
    }
    auto byPriority = [](EventListener* a, EventListener* b) {
        return a->fixedPriority_ < b->fixedPriority_;
    };
    // Stable, so listeners of equal priority keep their registration order.
    std::stable_sort(below.begin(), below.end(), byPriority);
    std::stable_sort(above.begin(), above.end(), byPriority);

    std::vector<Target> order;
    // Each entry records the registration number of this moment for canHear() to compare later.
    order.reserve(below.size() + graph.size() + above.size());
    for (auto* group : {&below, &graph, &above})
        for (EventListener* listener : *group)
            order.push_back({listener, listener->registration_});
    return order;
}

bool EventDispatcher::canHear(const Target& target, Scene* stage, bool mustBeRunning) {
    EventListener* listener = target.listener.get();
    // Fails for a listener removed, added again or disabled since the snapshot was taken.
    if (listener->registration_ != target.registration || !listener->enabled_)
        return false;
    Node* node = listener->node_.get();
    // Fixed-priority listeners are not tied to a scene: only a destroyed owner silences them, not
    // one that is off stage.
    if (listener->fixedPriority_ != 0)
        return !listener->hasNode_ || node;
    // mustBeRunning is false for physics contacts alone.
    return node && stage && (!mustBeRunning || node->isRunning()) && node->getScene() == stage;
}

template <class L, class Invoke>
void EventDispatcher::dispatchToAll(EventListener::Type type, Event::Type eventType, Invoke invoke) {
    Scene* stage = runningStage();
    Event event(eventType);
    for (const Target& target : ordered(type, stage)) {
        // Asked right before the call, because the handlers before this one may have changed the
        // answer.
        if (!canHear(target, stage, true))
            continue;
        auto& listener = static_cast<L&>(*target.listener);
        // Keeps the node alive through the callback, which may remove it from its parent and drop
        // the last other reference.
        RefPtr<Node> keepNode(listener.node_.get());
        event.currentTarget_ = keepNode.get();
        invoke(listener, event);
        if (event.isStopped())
            break;
    }
}

// The returned pointers carry no reference, so use them before the registrations change.
std::vector<EventListener*> EventDispatcher::listenersInDispatchOrder(EventListener::Type type) {
    pruneDeadNodes();
    Scene* stage = runningStage();
    std::vector<EventListener*> result;
    for (const Target& target : ordered(type, stage))
        if (canHear(target, stage, true))
            result.push_back(target.listener.get());
    return result;
}

// --- touches

bool EventDispatcher::touchesBlocked() {
    if (!Director::instance().isInTransition())
        return false;
    // The first touch input during a transition cancels everything still held; later input finds
    // touches_ empty and is just dropped.
    cancelTouchesForTransition();
    return true;
}

void EventDispatcher::cancelTouchesForTransition() {
    // Delivery walks a local map, since a cancel handler may call back into the dispatcher and
    // change touches_. The clear() is needed because a moved-from map has no guaranteed content.
    auto cancelled = std::move(touches_);
    touches_.clear();
    for (auto& [id, active] : cancelled)
        deliverTouch(active, TouchPhase::CANCELLED);
}

void EventDispatcher::handleTouchBegan(int id, Vec2 viewPoint) {
    HostCall call(*this);
    if (touchesBlocked())
        return;
    if (auto stale = touches_.find(id); stale != touches_.end()) {
        // The host lost this finger's end: close it before the new one starts.
        ActiveTouch active = std::move(stale->second);
        // Erased before delivery, so the cancel handler already sees this finger as free.
        touches_.erase(stale);
        deliverTouch(active, TouchPhase::CANCELLED);
    }
    // touches_ holds claimed touches only, so fingers that nobody claimed do not count towards the
    // limit.
    if (touches_.size() >= kMaxTouches) {
        log("EventDispatcher: touch %d ignored, %zu touches already down", id, touches_.size());
        return;
    }
    // The nothrow form gives null when memory runs out, and the touch is then dropped.
    RefPtr<Touch> touch(new (std::nothrow) Touch());
    if (!touch)
        return;
    touch->release();  // the RefPtr holds the only reference
    touch->begin(id, viewPoint, Director::instance().convertToGL(viewPoint));

    Scene* stage = runningStage();
    std::vector<Target> claimers;
    Event event(Event::Type::TOUCH);
    for (const Target& target : ordered(EventListener::Type::TOUCH_ONE_BY_ONE, stage)) {
        if (!canHear(target, stage, true))
            continue;
        auto* listener = static_cast<EventListenerTouchOneByOne*>(target.listener.get());
        // Without this callback a listener cannot claim, and so hears no later phase either.
        if (!listener->onTouchBegan)
            continue;
        auto began = listener->onTouchBegan;  // the handler may replace its own callback
        RefPtr<Node> keepNode(listener->node_.get());
        event.currentTarget_ = keepNode.get();
        bool claimed = began(touch.get(), &event);
        // A listener removed by its own handler claims nothing.
        if (claimed && listener->registration_ == target.registration)
            claimers.push_back(target);
        // Swallowing needs a claim, while stopPropagation() ends the walk even without one. This
        // follows the recording above, so the listener that ends the walk still gets the later
        // phases. With two overlapping buttons, a claim by the upper, swallowing one means the
        // lower is not asked.
        if ((claimed && listener->isSwallowTouches()) || event.isStopped())
            break;
    }
    // A handler may have fed in a new start for the same id; that newer entry is kept. A touch
    // without claimers is not stored, and its later phases are ignored.
    if (!claimers.empty() && !touches_.contains(id))
        touches_[id] = ActiveTouch{touch, std::move(claimers)};
}

void EventDispatcher::handleTouchMoved(int id, Vec2 viewPoint) {
    followTouch(id, viewPoint, TouchPhase::MOVED);
}

void EventDispatcher::handleTouchEnded(int id, Vec2 viewPoint) {
    followTouch(id, viewPoint, TouchPhase::ENDED);
}

void EventDispatcher::handleTouchCancelled(int id, Vec2 viewPoint) {
    followTouch(id, viewPoint, TouchPhase::CANCELLED);
}

void EventDispatcher::followTouch(int id, Vec2 viewPoint, TouchPhase phase) {
    HostCall call(*this);
    if (touchesBlocked())
        return;
    auto it = touches_.find(id);
    if (it == touches_.end())
        return;  // claimed by nobody, or cancelled by a transition
    // Updated before delivery so handlers read the new position. Copies of the entry share this
    // Touch.
    it->second.touch->moveTo(viewPoint, Director::instance().convertToGL(viewPoint));
    if (phase == TouchPhase::MOVED) {
        ActiveTouch active = it->second;  // a handler may end this touch or start another
        deliverTouch(active, phase);
        return;
    }
    ActiveTouch active = std::move(it->second);
    // Erased first, so a handler that starts a new touch with the same id does not lose its entry
    // when this one ends.
    touches_.erase(it);
    deliverTouch(active, phase);
}

// Calls the claimers in the order they claimed. One that was removed, disabled or has left the
// running scene is passed over without ending the touch for the others.
void EventDispatcher::deliverTouch(ActiveTouch& active, TouchPhase phase) {
    Scene* stage = runningStage();
    Event event(Event::Type::TOUCH);
    for (const Target& target : active.claimers) {
        if (!canHear(target, stage, true))
            continue;
        auto* listener = static_cast<EventListenerTouchOneByOne*>(target.listener.get());
        // Copies the callback, so a handler can replace its own while it runs.
        auto callback = phase == TouchPhase::MOVED   ? listener->onTouchMoved
                        : phase == TouchPhase::ENDED ? listener->onTouchEnded
                                                     : listener->onTouchCancelled;
        if (!callback)
            continue;
        RefPtr<Node> keepNode(listener->node_.get());
        event.currentTarget_ = keepNode.get();
        callback(active.touch.get(), &event);
        // Stops this phase only: each delivery makes a new Event and the claimer list stays whole,
        // so the next phase reaches all claimers again.
        if (event.isStopped())
            break;
    }
}

// --- keys and samples

void EventDispatcher::dispatchKeyPressed(KeyCode code) {
    dispatchKey(code, &EventListenerKeyboard::onKeyPressed);
}

void EventDispatcher::dispatchKeyReleased(KeyCode code) {
    dispatchKey(code, &EventListenerKeyboard::onKeyReleased);
}

// The member pointer selects the pressed or released callback, so both directions share one path.
void EventDispatcher::dispatchKey(KeyCode code, KeyCallback EventListenerKeyboard::*which) {
    HostCall call(*this);
    dispatchToAll<EventListenerKeyboard>(EventListener::Type::KEYBOARD, Event::Type::KEYBOARD,
                                         [code, which](EventListenerKeyboard& listener, Event& event) {
                                             // A listener that lacks this callback is passed over
                                             // and the key goes on to the next.
                                             if (!(listener.*which))
                                                 return;
                                             auto callback = listener.*which;  // it may replace itself
                                             callback(code, &event);
                                         });
}

void EventDispatcher::dispatchAcceleration(const Acceleration& sample) {
    HostCall call(*this);
    // Tested after HostCall has opened, so even a dropped sample prunes dead listeners and lets
    // the director flush.
    if (!Device::isAccelerometerEnabled())
        return;
    dispatchToAll<EventListenerAcceleration>(EventListener::Type::ACCELERATION, Event::Type::ACCELERATION,
                                             [&sample](EventListenerAcceleration& listener, Event& event) {
                                                 if (!listener.onAccelerationEvent)
                                                     return;
                                                 auto callback = listener.onAccelerationEvent;
                                                 // The callback gets a mutable pointer; a copy for
                                                 // each listener keeps one handler's changes from the
                                                 // next.
                                                 Acceleration copy = sample;
                                                 callback(&copy, &event);
                                             });
}

// --- physics contacts

bool EventDispatcher::decideContact(PhysicsWorld& world, PhysicsContact& contact, ContactPhase phase) {
    // Contacts arrive from the physics world without a HostCall, so dead nodes are pruned here.
    pruneDeadNodes();
    // The world's scene: the one whose listeners' nodes sit in a scene owning this world.
    Scene* stage = nullptr;
    for (auto& listener : listeners_) {
        // Fixed-priority listeners do not help to find the scene; they are asked about contacts of
        // every world. If no scene-graph listener matches, the stage stays null and they are the
        // only ones asked.
        if (listener->type_ != EventListener::Type::PHYSICS_CONTACT || listener->fixedPriority_ != 0)
            continue;
        Node* node = listener->node_.get();
        Scene* scene = node ? node->getScene() : nullptr;
        if (scene && scene->getPhysicsWorld() == &world) {
            stage = scene;
            break;
        }
    }
    // With no listener to object, a contact is accepted.
    bool accepted = true;
    for (const Target& target : ordered(EventListener::Type::PHYSICS_CONTACT, stage)) {
        // Nodes need not be running here, only belong to the scene found above, which may differ
        // from the director's running scene.
        if (!canHear(target, stage, false))
            continue;
        auto* listener = static_cast<EventListenerPhysicsContact*>(target.listener.get());
        RefPtr<Node> keepNode(listener->node_.get());
        // Every listener is asked, even after a refusal: each one hears every contact of its world.
        switch (phase) {
            case ContactPhase::BEGIN:
                // The callback stands left of && so that it runs even when accepted is already
                // false. One refusal is final: false followed by true stays false.
                if (auto callback = listener->onContactBegin)
                    accepted = callback(contact) && accepted;
                break;
            case ContactPhase::PRE_SOLVE:
                if (auto callback = listener->onContactPreSolve)
                    accepted = callback(contact) && accepted;
                break;
            // Nothing is left to decide in this phase or the next, so accepted stays true.
            case ContactPhase::POST_SOLVE:
                if (auto callback = listener->onContactPostSolve)
                    callback(contact);
                break;
            case ContactPhase::SEPARATE:
                if (auto callback = listener->onContactSeparate)
                    callback(contact);
                break;
        }
    }
    return accepted;
}

}  // namespace engine
