// The scene graph: child order, hooks on adding and removing, cascading opacity and colour, bounding boxes
// and conversions between node and world space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.h"
#include "stage_fixture.h"

namespace engine {
namespace {

using testing::StageTest;

// Allows 1e-3 for float rounding in the transforms; the Rect version below compares its origin
// through this one.
void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << "y";
}

void expectNear(const Rect& actual, const Rect& expected) {
    expectNear(actual.origin, expected.origin);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3) << "width";
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3) << "height";
}

std::vector<std::string> names(const Node* parent) {
    std::vector<std::string> out;
    for (const Node* child : parent->getChildren())
        out.push_back(child->getName());
    return out;
}

TEST_F(StageTest, ChildrenAreOrderedByZThenArrival) {
    Node* parent = addNode("parent");
    parent->addChild(Node::create(), 1, "a");
    parent->addChild(Node::create(), -1, "b");
    parent->addChild(Node::create(), 1, "c");
    // a and c share z 1, so the earlier arrival a goes first; b at -1 precedes both although it
    // was added second.
    EXPECT_EQ(names(parent), (std::vector<std::string>{"b", "a", "c"}));
    // No frame passes before the list is read again, so a changed z must show at once: -5 puts c
    // ahead of b at -1.
    parent->getChildByName("c")->setLocalZOrder(-5);
    EXPECT_EQ(names(parent), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(parent->getChildByName("missing"), nullptr);
    EXPECT_EQ(parent->getChildByName("a")->getParent(), parent);
    EXPECT_EQ(parent->getChildByName("a")->getScene(), scene);
}

TEST_F(StageTest, AddingToAndRemovingFromTheStageRunsTheHooks) {
    auto* parent = testing::HookRecorder<Node>::create("parent", &hooks);
    parent->addChild(testing::HookRecorder<Node>::create("child", &hooks));
    EXPECT_TRUE(hooks.empty());  // not on stage yet
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    parent->removeFromParent();
    // The trailing number is the frame count, 0 since no frame is advanced. In each of the four
    // steps the parent hears the hook before its child, on leaving as well as on entering. With no
    // scene switch in progress, the end of the transition follows the entry at once.
    EXPECT_EQ(hooks, (std::vector<std::string>{
                         "parent onEnter 0", "child onEnter 0", "parent onEnterTransitionDidFinish 0",
                         "child onEnterTransitionDidFinish 0", "parent onExitTransitionDidStart 0",
                         "child onExitTransitionDidStart 0", "parent onExit 0", "child onExit 0"}));
}

TEST_F(StageTest, OpacityAndColourCascade) {
    Node* parent = addNode("parent");
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    // Displayed opacity is the node's own times its parent's displayed one, over 255: the child
    // gets 255 * 128 / 255 = 128, the grandchild 128 * 128 / 255 = 64.25, which shows as 64.
    parent->setOpacity(128);
    grandchild->setOpacity(128);
    EXPECT_EQ(child->getOpacity(), 255);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    // Cuts only the link from parent to child. The child shows its own 255, and the grandchild
    // still multiplies by that: 128 * 255 / 255 = 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(true);

    // A node added later takes its parent's displayed opacity at once.
    Node* late = Node::create();
    child->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 128);

    parent->setColor({255, 0, 128});
    child->setColor({128, 255, 255});
    // Worked out per channel: red 255 * 128 / 255 = 128, green 0 * 255 / 255 = 0, blue 128 * 255 /
    // 255 = 128.
    EXPECT_EQ(grandchild->getDisplayedColor(), (Color3B{128, 0, 128}));

    // A fade on the parent reaches the children frame by frame.
    parent->runAction(FadeOut::create(0.5f));
    // 15 frames at 30 a second cover the 0.5 s fade. The cascade changes displayed values only, so
    // the grandchild's own 128 survives.
    advance(15);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 0);
    EXPECT_EQ(grandchild->getOpacity(), 128);
}

TEST_F(StageTest, BoundingBoxWithScaleRotationAndAnchor) {
    Node* node = addNode();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(200, 100);
    node->setScale(2);
    // Scaled to 200 by 100 around the anchor at (200, 100), so the corner is (200 - 100, 100 -
    // 50).
    expectNear(node->getBoundingBox(), {100, 50, 200, 100});

    node->setScale(1);
    node->setRotation(90);
    // A quarter turn swaps the sides to 50 by 100 around the same anchor: the corner is (200 - 25,
    // 100 - 50).
    expectNear(node->getBoundingBox(), {175, 50, 50, 100});

    node->setRotation(0);
    node->setAnchorPoint({0, 0});
    node->setScale(2, 0.5f);
    expectNear(node->getBoundingBox(), {200, 100, 200, 25});

    // A layer keeps its corner at its position whatever its anchor.
    Layer* layer = Layer::create();
    layer->setContentSize({40, 30});
    layer->setPosition(10, 10);
    expectNear(layer->getBoundingBox(), {10, 10, 40, 30});
}

TEST_F(StageTest, NodeAndWorldSpaces) {
    Node* parent = addNode("parent");
    parent->setPosition(100, 100);
    parent->setScale(2);
    Node* child = Node::create();
    parent->addChild(child);
    child->setContentSize({20, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 20);
    child->setRotation(90);  // clockwise

    // The child's corner is (-10, -10) from its anchor. Turned clockwise that becomes (-10, 10),
    // the position makes it (0, 30), and the parent doubles and shifts it to (100, 160).
    expectNear(child->convertToWorldSpace({0, 0}), {100, 160});
    expectNear(child->convertToWorldSpace({20, 0}), {100, 120});
    expectNear(child->convertToNodeSpace({100, 160}), {0, 0});
    // The AR calls measure from the anchor and not the corner, so (0, 0) is the child's position
    // (10, 20) seen through the parent: (120, 140).
    expectNear(child->convertToWorldSpaceAR({0, 0}), {120, 140});
    expectNear(child->convertToNodeSpaceAR({120, 140}), {0, 0});
    expectNear(parent->convertToNodeSpace({120, 140}), child->getPosition());

    // A round trip through both transforms.
    for (Vec2 p : {Vec2{-3, 7}, Vec2{250, -40}, Vec2{0.5f, 0.25f}})
        expectNear(child->convertToNodeSpace(child->convertToWorldSpace(p)), p);
    // The node-to-world transform is the parents' transforms applied after the node's own.
    expectNear(child->getNodeToWorldTransform().apply(Vec2{5, 5}),
               parent->getNodeToParentTransform().apply(child->getNodeToParentTransform().apply(Vec2{5, 5})));
}

}  // namespace
}  // namespace engine
