#pragma once
// Script targets and tree dumps over the running scene.
//
// A target "X,Y" is a point in design coordinates. A node path "a/b/c" names the first node, from the top
// of the drawing order, called "c" whose named ancestors (unnamed ones left out) end with "a", "b"; its
// point is the centre of its bounding box in world coordinates. Drawn (visible) nodes are searched first,
// then hidden ones.
#include <optional>
#include <string>

#include "engine/core.h"

namespace desktop {

std::optional<engine::Vec2> resolveTarget(const std::string& target, engine::Node* root);
engine::Node* findNodeByPath(const std::string& path, engine::Node* root);
engine::Rect worldBoundingBox(const engine::Node* node);
// The names from the scene down to the node, joined by "/", unnamed nodes left out.
std::string nodePath(const engine::Node* node);
// A JSON array: every node under (and including) root with its path, kind, visibility, opacity, position,
// scale, rotation and world bounding box, in drawing order.
std::string dumpTree(engine::Node* root);

}  // namespace desktop
