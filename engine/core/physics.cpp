/*
 * Keeps a world's list of static boxes and runs a contact between two of them through one
 * process-wide delegate. addBody links a body to its node and world, and testContact and
 * separateContact need that link. A contact goes through begin, then pre-solve, then post-solve,
 * and a refusal skips the later calls. The touching set holds plain pointers, so it relies on
 * bodies_ to keep its bodies alive.
 */
#include "engine/core/physics.h"

#include <algorithm>

#include "engine/core/node.h"

namespace engine {
namespace {
PhysicsContactDelegate* delegate = nullptr;
}  // namespace

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
    PhysicsBody* body = makeRef<PhysicsBody>();
    if (!body)
        return nullptr;
    body->size_ = size;
    body->material_ = material;
    body->border_ = border;
    body->offset_ = offset;
    return body;
}

Node* PhysicsBody::getNode() const {
    return node_.get();
}

Rect PhysicsBody::worldBox() const {
    Node* node = node_.get();
    // The node's own rotation and scale do not change the box's size. A 100 by 40 box centred at
    // (50, 50) gives the rect (0, 30, 100, 40).
    Vec2 centre = node ? node->convertToWorldSpaceAR({}) + offset_ : offset_;
    return {centre.x - size_.width / 2, centre.y - size_.height / 2, size_.width, size_.height};
}

PhysicsWorld* PhysicsWorld::create() {
    return makeRef<PhysicsWorld>();
}

PhysicsWorld::~PhysicsWorld() {
    // A body held elsewhere can outlive the world, so its plain back pointer must be cleared here.
    for (auto& body : bodies_)
        body->world_ = nullptr;
}

void PhysicsWorld::addBody(Node* node, PhysicsBody* body) {
    if (!body || body->world_)
        return;
    body->node_ = node;
    body->world_ = this;
    bodies_.push_back(body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->world_ != this)
        return;
    // The pairs go before the body is released, since erasing it from bodies_ may destroy it.
    std::erase_if(touching_, [body](const auto& pair) { return pair.first == body || pair.second == body; });
    body->world_ = nullptr;
    std::erase_if(bodies_, [body](const RefPtr<PhysicsBody>& held) { return held.get() == body; });
}

std::pair<PhysicsBody*, PhysicsBody*> PhysicsWorld::ordered(PhysicsBody* a, PhysicsBody* b) {
    // Sorting gives (a, b) and (b, a) the same key; std::less orders even unrelated pointers.
    return std::less<PhysicsBody*>()(a, b) ? std::pair{a, b} : std::pair{b, a};
}

bool PhysicsWorld::testContact(PhysicsBody* a, PhysicsBody* b) {
    if (!a || !b || a->world_ != this || b->world_ != this)
        return false;
    // Listeners may remove bodies or end the scene while answering: keep all three alive until done.
    RefPtr<PhysicsWorld> keepWorld(this);
    RefPtr<PhysicsBody> keepA(a), keepB(b);
    // Recorded before anyone is asked, so a refused pair still counts as touching.
    touching_.insert(ordered(a, b));
    if (!delegate)
        return true;
    PhysicsContact contact{a, b, this};
    bool accepted = delegate->contactBegin(*this, contact);
    if (accepted)
        accepted = delegate->contactPreSolve(*this, contact);
    if (accepted)
        delegate->contactPostSolve(*this, contact);
    return accepted;
}

void PhysicsWorld::separateContact(PhysicsBody* a, PhysicsBody* b) {
    if (!a || !b || touching_.erase(ordered(a, b)) == 0)
        return;
    RefPtr<PhysicsWorld> keepWorld(this);
    RefPtr<PhysicsBody> keepA(a), keepB(b);
    PhysicsContact contact{a, b, this};
    if (delegate)
        delegate->contactSeparate(*this, contact);
}

bool PhysicsWorld::isTouching(PhysicsBody* a, PhysicsBody* b) const {
    return touching_.contains(ordered(a, b));
}

void PhysicsWorld::setContactDelegate(PhysicsContactDelegate* d) {
    delegate = d;
}

PhysicsContactDelegate* PhysicsWorld::contactDelegate() {
    return delegate;
}

}  // namespace engine
