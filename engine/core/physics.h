#pragma once
// Physics: a world of static bodies whose contacts are decided by contact listeners.
//
// Nothing in the game moves a body, so there is no solver: bodies are static edge boxes. The world can
// still be asked to decide a contact between two bodies (`testContact`): the contact listeners of the
// world's scene answer. Those listeners live in the input module's event dispatcher (registered like touch
// listeners, at a node's scene-graph priority, and removed with the others); the core cannot see them, so
// the dispatcher installs itself as the process-wide `PhysicsContactDelegate`. Without a delegate (no
// listener was ever registered) every contact is accepted.
//
// Ownership: a scene made with physics keeps its world; the world keeps its bodies. A body refers to its
// node weakly: the node may die first, and the body then has no node.
#include <set>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Node;
class PhysicsWorld;

// The engine's default material.
struct PhysicsMaterial {
    float density = 0.1f, restitution = 0.5f, friction = 0.5f;
    bool operator==(const PhysicsMaterial&) const = default;
};

class PhysicsBody : public Ref {
  public:
    // A closed edge box of the given size centred on its node (plus offset).
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = {},
                                      float border = 1, const Vec2& offset = {});
    bool init() { return true; }
    const Size& size() const { return size_; }
    const PhysicsMaterial& material() const { return material_; }
    float borderWidth() const { return border_; }
    const Vec2& offset() const { return offset_; }
    bool isDynamic() const { return false; }
    // The node the body sits on; null before it is added to a world or once the node is gone.
    Node* getNode() const;
    PhysicsWorld* getWorld() const { return world_; }
    // The box in world space, centred on the node's anchor point (plus offset).
    Rect worldBox() const;

  private:
    friend class PhysicsWorld;
    Size size_;
    PhysicsMaterial material_;
    float border_ = 1;
    Vec2 offset_;
    WeakRef<Node> node_;
    PhysicsWorld* world_ = nullptr;  // the world keeps the body, never the other way round
};

// One contact between two bodies, handed to every listener that is asked about it.
struct PhysicsContact {
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
    PhysicsWorld* world = nullptr;
};

// Answers for a world's contact listeners. Begin and pre-solve decide (true: the contact is processed);
// post-solve runs after an accepted contact; separate when two bodies that touched part.
class PhysicsContactDelegate {
  public:
    virtual ~PhysicsContactDelegate() = default;
    virtual bool contactBegin(PhysicsWorld& world, PhysicsContact& contact) = 0;
    virtual bool contactPreSolve(PhysicsWorld& world, PhysicsContact& contact) = 0;
    virtual void contactPostSolve(PhysicsWorld& world, PhysicsContact& contact) = 0;
    virtual void contactSeparate(PhysicsWorld& world, PhysicsContact& contact) = 0;
};

class PhysicsWorld : public Ref {
  public:
    static PhysicsWorld* create();
    bool init() { return true; }
    ~PhysicsWorld() override;

    // The world keeps the body; the body refers to the node weakly. A body belongs to one world.
    void addBody(Node* node, PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    const std::vector<RefPtr<PhysicsBody>>& bodies() const { return bodies_; }

    // Asks the contact listeners about a contact between two of this world's bodies: true when every begin
    // and pre-solve answer accepts it (post-solve then runs). The pair counts as touching until
    // separateContact. Bodies of another world are refused without asking anyone.
    bool testContact(PhysicsBody* a, PhysicsBody* b);
    // Two touching bodies part: the listeners hear onContactSeparate. Does nothing for a pair not touching.
    void separateContact(PhysicsBody* a, PhysicsBody* b);
    bool isTouching(PhysicsBody* a, PhysicsBody* b) const;

    // The process-wide delegate (the input module's dispatcher); not owned. Null restores "accept all".
    static void setContactDelegate(PhysicsContactDelegate* delegate);
    static PhysicsContactDelegate* contactDelegate();

  private:
    static std::pair<PhysicsBody*, PhysicsBody*> ordered(PhysicsBody* a, PhysicsBody* b);
    std::vector<RefPtr<PhysicsBody>> bodies_;
    std::set<std::pair<PhysicsBody*, PhysicsBody*>> touching_;
};

}  // namespace engine
