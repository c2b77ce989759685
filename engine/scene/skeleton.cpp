/*
 * Finds bones by name at any depth below a skeleton and swaps their pictures through that search.
 */
#include "engine/scene/skeleton.h"

#include "engine/core/ref.h"
#include "engine/core/sprite.h"

namespace engine {
namespace {
Node* findBelow(const Node* parent, const std::string& name) {
    for (Node* child : parent->getChildren()) {
        if (child->getName() == name)
            return child;
        // A child's whole subtree is searched before its next sibling, so a deep match can win
        // over a later direct child.
        if (Node* found = findBelow(child, name))
            return found;
    }
    return nullptr;
}
}  // namespace

Skeleton* Skeleton::create() {
    return makeRef<Skeleton>();
}

Node* Skeleton::findBone(const std::string& name) const {
    return findBelow(this, name);
}

bool Skeleton::changeBonePicture(const std::string& name, const std::string& file) {
    // The cast also passes on a null from findBone.
    auto* bone = dynamic_cast<Sprite*>(findBone(name));
    if (!bone)
        return false;
    bone->setTexture(file);
    return true;
}

}  // namespace engine
