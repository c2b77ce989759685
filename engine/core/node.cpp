/*
 * Keeps the scene tree and carries state through it. Adding a child retains it, pushes the
 * displayed opacity and colour down its subtree and, when the parent is on stage, runs its entry
 * hooks; removal runs the exit hooks before the link is cut. Children are sorted lazily, when
 * someone asks for the list after a change. Transforms are computed on demand by climbing the
 * parents, while drawing passes the world transform down. Actions and timers live in the
 * Director's scheduler, which the methods here call with the node as the key.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"

namespace engine {
namespace {
// Each addChild takes a fresh number, so a node that is removed and added again goes behind its
// siblings of equal z in the order.
uint64_t nextOrderOfArrival = 1;
Scheduler& scheduler() {
    return Director::instance().getScheduler();
}
}  // namespace

Node::Node() = default;

Node* Node::create() {
    return makeRef<Node>();
}

Node::~Node() {
    // Stop what still refers to this node; children lose their parent.
    scheduler().unscheduleAll(this);
    // A child may outlive this node when someone else holds a reference, so its parent pointer is
    // cleared before the release. No exit hooks run here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
}

void Node::addChild(Node* child) {
    // Null gets dummy values here because the three-argument form does the rejecting.
    addChild(child, child ? child->localZOrder_ : 0, child ? child->name_ : "");
}

void Node::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->name_ : "");
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // A node that already has a parent is ignored without a message; to move it, remove it from
    // the old parent first.
    if (!child || child == this || child->parent_)
        return;
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->name_ = name;
    child->orderOfArrival_ = nextOrderOfArrival++;
    children_.push_back(child);
    childrenDirty_ = true;
    // Displayed values are settled before onEnter, so the entry hooks already see them. A parent
    // that does not cascade passes 255 and white, which leave the child's own values unchanged.
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::WHITE);
    if (running_) {
        child->onEnter();
        // During the scene's entry fade the child gets this with the rest of the scene, at its end.
        if (transitionFinished_)
            child->onEnterTransitionDidFinish();
    }
}

void Node::sortChildren() const {
    if (!childrenDirty_)
        return;
    // Arrival numbers are unique among added nodes, so two siblings never compare as equal and the
    // order is fully determined.
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder_ != b->localZOrder_)
            return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

// The reference is to the live list: adding or removing a child while walking it invalidates the
// iterators, which is why the hooks below walk copies.
const std::vector<Node*>& Node::getChildren() const {
    sortChildren();
    return children_;
}

// The search runs in drawing order, so with duplicate names the child with the lowest z, then the
// earliest arrival, wins.
Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : getChildren())
        if (child->name_ == name)
            return child;
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : getChildren())
        if (child->tag_ == tag)
            return child;
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    localZOrder_ = z;
    if (parent_)
        parent_->childrenDirty_ = true;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    // Kept alive until this call returns: the caller may be one of the child's own actions.
    RefPtr<Node> keep(child);
    // Off the list before the hooks run, so a hook that removes the same child again finds
    // nothing. parent_ stays set until after cleanup, so the hooks can still reach the parent and
    // the scene.
    children_.erase(it);
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the actions and timers stay registered, paused by onExit if the node was on
    // stage, and go on when it enters again.
    if (cleanup)
        child->cleanup();
    child->parent_ = nullptr;
    child->release();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_)
        parent_->removeChild(this, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> old;
    // Emptying the list first means that hooks changing the children cannot disturb this walk. The
    // references are dropped in a second loop, so every sibling is still alive while the hooks
    // run.
    old.swap(children_);
    for (Node* child : old) {
        if (running_) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup)
            child->cleanup();
        child->parent_ = nullptr;
    }
    for (Node* child : old)
        child->release();
}

Scene* Node::getScene() const {
    const Node* top = this;
    while (top->parent_)
        top = top->parent_;
    // The topmost node need not be a scene: for a detached subtree the cast gives null.
    return dynamic_cast<Scene*>(const_cast<Node*>(top));
}

// --- geometry

void Node::setPosition(const Vec2& p) {
    position_ = p;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
}

Vec2 Node::getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
}

void Node::setScaleXY(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
}

AffineTransform Node::getNodeToParentTransform() const {
    // translate(position) * rotate(-rotation) * scale * translate(-anchor)
    Vec2 anchor = ignoreAnchor_ ? Vec2{} : getAnchorPointInPoints();
    float c = 1, s = 0;
    if (rotation_ != 0) {
        // Quarter turns exactly, so a turned button's box has no rounding dust.
        float quarter = rotation_ / 90.0f;
        if (quarter == std::floor(quarter)) {
            static constexpr float kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, -1, 0, 1};
            // fmod keeps the sign, so 4 is added before the final modulo to keep the index in
            // 0..3. A rotation of -90 gives quarter -1, index 3, cosine 0 and sine 1.
            int index = static_cast<int>(std::fmod(quarter, 4.0f) + 4) % 4;
            c = kCos[index], s = kSin[index];
        } else {
            double radians = -static_cast<double>(rotation_) * std::numbers::pi / 180.0;
            c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
        }
    }
    AffineTransform t;
    t.a = c * scaleX_;
    t.b = s * scaleX_;
    t.c = -s * scaleY_;
    t.d = c * scaleY_;
    // The translation is chosen so that the anchor lands exactly on the position. With size
    // 100x50, anchor (0.5, 0.5), scale 2 and position (200, 100), tx is 200 - 2 * 50 = 100 and ty
    // is 100 - 2 * 25 = 50.
    t.tx = position_.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = position_.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so a point passes through the nearest parent first
    // and the root last.
    for (const Node* p = parent_; p; p = p->parent_)
        t = p->getNodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect{0, 0, contentSize_.width, contentSize_.height});
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // The anchor offset is subtracted even when the node ignores its anchor for positioning.
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// --- colour

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    updateDisplayedOpacity(parent_ && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int, so it cannot overflow, and the division rounds down: 128
    // under a parent of 128 gives 64.
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    for (Node* child : children_)
        child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    updateDisplayedColor(parent_ && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::WHITE);
}

void Node::updateDisplayedColor(const Color3B& parent) {
    displayedColor_ = {static_cast<uint8_t>(color_.r * parent.r / 255),
                       static_cast<uint8_t>(color_.g * parent.g / 255),
                       static_cast<uint8_t>(color_.b * parent.b / 255)};
    for (Node* child : children_)
        child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::WHITE);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    // This node's own value comes out the same; the call is needed for its recursion, which hands
    // the children the new factor.
    updateDisplayedOpacity(parent_ && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255);
}

void Node::setCascadeColorEnabled(bool enabled) {
    cascadeColor_ = enabled;
    updateDisplayedColor(parent_ && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::WHITE);
}

// --- actions and schedules

Action* Node::runAction(Action* action) {
    if (!action)
        return nullptr;
    // Off stage the last argument is true, and the action waits for the resume() in onEnter.
    scheduler().actions().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() {
    scheduler().actions().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    scheduler().actions().removeAction(action);
}

void Node::stopActionByTag(int tag) {
    scheduler().actions().removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return scheduler().actions().getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return scheduler().actions().numberOfRunningActions(this);
}

void Node::pause() {
    scheduler().pauseTarget(this);
}

void Node::resume() {
    scheduler().resumeTarget(this);
}

void Node::scheduleUpdate() {
    scheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    scheduler().unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, UINT32_MAX, 0, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, uint32_t repeat, float delay,
                    const std::string& key) {
    scheduler().schedule(this, key, std::move(callback), interval, repeat, delay);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // No extra repeats, so it fires once. It shares its keys with schedule(), and reusing one
    // replaces that timer.
    scheduler().schedule(this, key, std::move(callback), 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
    scheduler().unschedule(this, key);
}

void Node::unscheduleAllCallbacks() {
    scheduler().unscheduleAll(this);
}

// --- life on stage

void Node::onEnter() {
    transitionFinished_ = false;
    // Set before the children's hooks: a child added by a hook enters at once through addChild and
    // is not in the copy below, so it enters only once.
    running_ = true;
    // Children may be added or removed by a child's hook: walk a retained copy.
    std::vector<RefPtr<Node>> copy(getChildren().begin(), getChildren().end());
    // The parent check skips a child that an earlier sibling's hook has removed or moved
    // elsewhere.
    for (auto& child : copy)
        if (child->parent_ == this)
            child->onEnter();
    resume();
}

void Node::onEnterTransitionDidFinish() {
    // Set before the walk, so a child added by one of these hooks gets its call from addChild
    // instead.
    transitionFinished_ = true;
    std::vector<RefPtr<Node>> copy(getChildren().begin(), getChildren().end());
    for (auto& child : copy)
        if (child->parent_ == this)
            child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    std::vector<RefPtr<Node>> copy(getChildren().begin(), getChildren().end());
    for (auto& child : copy)
        if (child->parent_ == this)
            child->onExitTransitionDidStart();
}

void Node::onExit() {
    pause();
    // Cleared before the children's hooks, so a node added during the exit does not enter the
    // stage.
    running_ = false;
    std::vector<RefPtr<Node>> copy(getChildren().begin(), getChildren().end());
    for (auto& child : copy)
        if (child->parent_ == this)
            child->onExit();
}

void Node::cleanup() {
    // The action manager holds a reference to its target, so leftover actions would keep a removed
    // node alive.
    stopAllActions();
    scheduler().unscheduleAll(this);
    std::vector<RefPtr<Node>> copy(children_.begin(), children_.end());
    for (auto& child : copy)
        child->cleanup();
}

// --- drawing

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    // An invisible node hides its whole subtree, though its actions and timers keep running.
    if (!visible_)
        return;
    AffineTransform world = parentTransform * getNodeToParentTransform();
    const auto& children = getChildren();
    size_t i = 0;
    // Both loops share i. With child z values -2, -1, 0 and 3, the first stops at index 2, this
    // node draws itself, and the second goes on with 0 and 3.
    for (; i < children.size() && children[i]->localZOrder_ < 0; ++i)
        children[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < children.size(); ++i)
        children[i]->visit(renderer, world);
}

}  // namespace engine
