/*
 * Creates the listeners and reports which node one belongs to. Callbacks start empty for the
 * caller to fill in, except the acceleration one, which is taken at creation.
 */
#include "engine/input/event_listener.h"

#include "engine/core/node.h"

namespace engine {

Node* EventListener::getAssociatedNode() const {
    // Whatever node_ holds counts only while registered; the weak reference gives null once the
    // node is destroyed.
    return isRegistered() ? node_.get() : nullptr;
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return makeRef<EventListenerTouchOneByOne>();
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    return makeRef<EventListenerKeyboard>();
}

EventListenerAcceleration* EventListenerAcceleration::create(
    std::function<void(Acceleration*, Event*)> callback) {
    return makeRef<EventListenerAcceleration>(std::move(callback));
}

bool EventListenerAcceleration::init(std::function<void(Acceleration*, Event*)> callback) {
    onAccelerationEvent = std::move(callback);
    return true;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    return makeRef<EventListenerPhysicsContact>();
}

}  // namespace engine
