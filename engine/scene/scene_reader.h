#pragma once
// SceneReader: builds the node tree of a scene file.
//
//   engine::Node* root = engine::SceneReader::createNode("gamePalyScene1.csb");  // null when unusable
//   if (root) layer->addChild(root, 0);
//   engine::Node* curtain = root->getChildByName("curtainRect");
//
// The root comes back autoreleased, like every factory's result: the parent it is added to keeps it.
#include <string>

namespace engine {

class Node;
struct SceneNodeSpec;

class SceneReader {
  public:
    // The tree of a scene file found through the search paths. Null, with one log line naming the file,
    // when the file is missing, malformed or has no "root" node. Fields of the wrong type keep the node's
    // defaults; a missing picture gives an empty Sprite; a particle file that does not load gives a plain
    // Node of the same name, so paths through it still resolve.
    static Node* createNode(const std::string& file);
    // The tree of an already parsed description (tools and tests).
    static Node* createNode(const SceneNodeSpec& spec);
    // Forgets the parsed files (timelines share the same cache).
    static void purgeCache();
};

}  // namespace engine
