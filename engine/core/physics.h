#pragma once
// Physics: a world of static bodies and the contact listeners that decide contacts.
//
// Nothing in the game moves a body, so there is no solver: bodies are static edge boxes. The world can
// still be asked whether two shapes touch (`testContact`), and every registered listener's begin and
// pre-solve answers decide whether the contact is processed (all must agree).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Node;

struct PhysicsMaterial {
    float density = 0.1f, restitution = 0.5f, friction = 0.5f;
    bool operator==(const PhysicsMaterial&) const = default;
};

class PhysicsBody : public Ref {
public:
    // A closed edge box of the given size centred on its node (plus offset).
    static PhysicsBody* createEdgeBox(const Size& size, const PhysicsMaterial& material = {}, float border = 1,
                                      const Vec2& offset = {});
    bool init() { return true; }
    const Size& size() const { return size_; }
    const PhysicsMaterial& material() const { return material_; }
    float borderWidth() const { return border_; }
    const Vec2& offset() const { return offset_; }
    bool isDynamic() const { return false; }
    Node* getNode() const { return node_; }
    // The four edges in world space, from the node's position.
    Rect worldBox() const;

private:
    friend class PhysicsWorld;
    friend void attachBody(Node*, PhysicsBody*);
    Size size_;
    PhysicsMaterial material_;
    float border_ = 1;
    Vec2 offset_;
    Node* node_ = nullptr;
};

struct PhysicsContact {
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
};

// One registration of contact callbacks. Missing callbacks answer true / do nothing.
struct ContactListener {
    std::function<bool(PhysicsContact&)> onContactBegin;
    std::function<bool(PhysicsContact&)> onContactPreSolve;
    std::function<void(PhysicsContact&)> onContactPostSolve;
    std::function<void(PhysicsContact&)> onContactSeparate;
};

class PhysicsWorld : public Ref {
public:
    static PhysicsWorld* create();
    bool init() { return true; }

    // Bodies are kept by the world; the node does not own the body.
    void addBody(Node* node, PhysicsBody* body);
    const std::vector<RefPtr<PhysicsBody>>& bodies() const { return bodies_; }

    int addContactListener(ContactListener listener);
    void removeContactListener(int id);
    void removeAllContactListeners();
    size_t contactListenerCount() const { return listeners_.size(); }

    // Asks the listeners about a contact between two bodies: true when every begin and pre-solve answer
    // accepts it (post-solve then runs). The game refuses every contact.
    bool testContact(PhysicsBody* a, PhysicsBody* b);

private:
    std::vector<RefPtr<PhysicsBody>> bodies_;
    std::vector<std::pair<int, ContactListener>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
