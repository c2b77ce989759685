#include "engine/core/physics.h"

#include <algorithm>

#include "engine/core/node.h"

namespace engine {

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
    PhysicsBody* body = makeRef<PhysicsBody>();
    if (!body) return nullptr;
    body->size_ = size;
    body->material_ = material;
    body->border_ = border;
    body->offset_ = offset;
    return body;
}

Rect PhysicsBody::worldBox() const {
    Vec2 centre = node_ ? node_->convertToWorldSpaceAR({}) + offset_ : offset_;
    return {centre.x - size_.width / 2, centre.y - size_.height / 2, size_.width, size_.height};
}

PhysicsWorld* PhysicsWorld::create() { return makeRef<PhysicsWorld>(); }

void PhysicsWorld::addBody(Node* node, PhysicsBody* body) {
    if (!body) return;
    body->node_ = node;
    bodies_.push_back(body);
}

int PhysicsWorld::addContactListener(ContactListener listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    return nextId_++;
}

void PhysicsWorld::removeContactListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void PhysicsWorld::removeAllContactListeners() { listeners_.clear(); }

bool PhysicsWorld::testContact(PhysicsBody* a, PhysicsBody* b) {
    PhysicsContact contact{a, b};
    auto listeners = listeners_;
    for (auto& [id, l] : listeners)
        if (l.onContactBegin && !l.onContactBegin(contact)) return false;
    for (auto& [id, l] : listeners)
        if (l.onContactPreSolve && !l.onContactPreSolve(contact)) return false;
    for (auto& [id, l] : listeners)
        if (l.onContactPostSolve) l.onContactPostSolve(contact);
    return true;
}

}  // namespace engine
