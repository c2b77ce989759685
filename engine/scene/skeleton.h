#pragma once
// Skeleton: a character made of bones. Bones are named child nodes (Sprites, possibly without a picture of
// their own) that nest: "mainBone" / "headBone" / "capBone" / "cap". The game reaches them one level at a
// time with getChildByName, or by name at any depth with findBone, and replaces their pictures.
//
// Ownership: an ordinary node; its parent keeps it alive, and it keeps its bones.
#include <string>

#include "engine/core/node.h"

namespace engine {

class Sprite;

class Skeleton : public Node {
  public:
    static Skeleton* create();

    // The first node called `name` below the skeleton, depth first in drawing order; null when none.
    Node* findBone(const std::string& name) const;
    // The named bone shows `file` instead of its picture. False (and nothing changes) when there is no
    // such bone or it is not a Sprite.
    bool changeBonePicture(const std::string& name, const std::string& file);

    Skeleton() = default;
};

}  // namespace engine
