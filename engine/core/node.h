#pragma once
// Node: the scene-graph element. Everything on screen is a node in a tree under the running scene.
//
// Ownership: a parent keeps its children alive (one reference each). Removing a node with cleanup stops
// its actions and schedules and releases it. Game classes keep plain pointers to nodes of their own scene.
//
// Drawing order: children are kept sorted by local z order (stable: equal z keeps the order of arrival);
// a node's children with negative z are drawn before it, the others after. Global z order (default 0)
// reorders whole commands in the renderer.
//
// Transform: position is where the anchor point sits in the parent's space; the anchor is a fraction of
// the content size; rotation is in degrees, clockwise; scale x and y are separate. Layers and scenes ignore
// the anchor for their position (their corner sits at the position).
//
// Life on stage, the hook order (every scene class may override these; call the base):
//   init()                      built
//   onEnter()                   entered the stage (parents before children); paused actions start
//   onEnterTransitionDidFinish()  the scene's entry fade has ended (right after onEnter for a first scene;
//                               a node added during the fade gets it when the fade ends, once)
//   onExitTransitionDidStart()  a fade away from this scene has begun
//   onExit()                    left the stage (children before parents); actions pause
// Actions run on a node that is not on stage wait and start when it enters.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/core/renderer.h"

namespace engine {

class Action;
class Scene;

class Node : public Ref {
  public:
    static Node* create();
    virtual bool init() { return true; }
    ~Node() override;

    // --- tree
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getParent() const { return parent_; }
    const std::vector<Node*>& getChildren() const;  // sorted by local z
    size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByName(const std::string& name) const;  // direct children only
    Node* getChildByTag(int tag) const;
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    Scene* getScene() const;  // the scene at the top of this node's tree, if any

    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    int getLocalZOrder() const { return localZOrder_; }
    void setLocalZOrder(int z);
    float getGlobalZOrder() const { return globalZOrder_; }
    void setGlobalZOrder(float z) { globalZOrder_ = z; }
    uint64_t getOrderOfArrival() const { return orderOfArrival_; }

    // --- geometry
    const Vec2& getPosition() const { return position_; }
    void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(x, position_.y); }
    void setPositionY(float y) { setPosition(position_.x, y); }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual void setAnchorPoint(const Vec2& anchor);
    Vec2 getAnchorPointInPoints() const;
    const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& size);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorPointForPosition(bool ignore);

    float getScale() const { return scaleX_; }  // the x scale when they differ
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setScale(float s) { setScaleXY(s, s); }
    virtual void setScaleX(float s) { setScaleXY(s, scaleY_); }
    virtual void setScaleY(float s) { setScaleXY(scaleX_, s); }
    void setScale(float sx, float sy) { setScaleXY(sx, sy); }
    float getRotation() const { return rotation_; }
    virtual void setRotation(float degrees);

    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible) { visible_ = visible; }

    // --- colour and opacity, cascading to children (a child's displayed opacity is its own times its
    // parent's displayed one / 255).
    uint8_t getOpacity() const { return opacity_; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    const Color3B& getColor() const { return color_; }
    virtual void setColor(const Color3B& color);
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeColorEnabled(bool enabled);

    // --- transforms and spaces
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    // The content rectangle carried into the parent's space (axis-aligned box).
    Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point rather than the corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // --- actions (the action manager keeps a reference to each running action and to its target)
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    void pause();  // actions and schedules of this node only
    void resume();

    // --- per-frame updates
    void scheduleUpdate();  // update(dt) each frame while on stage
    void unscheduleUpdate();
    virtual void update(float) {}
    // A repeating callback: every `interval` seconds (0 = each frame), `repeat` extra times after the first
    // (UINT32_MAX = for ever), first after `delay` (after one interval when the delay is 0). Keyed per node;
    // scheduling a key again replaces the timer.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, uint32_t repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    // --- life on stage
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and schedules here and in every child (what removal with cleanup does).
    virtual void cleanup();

    // --- drawing
    // A shader for this node (render module); null means the standard program.
    ProgramState* getProgramState() const { return programState_.get(); }
    void setProgramState(ProgramState* state) { programState_ = state; }
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform);
    virtual void draw(Renderer&, const AffineTransform& /*worldTransform*/) {}

    // Free slot for the game or tools (not retained).
    void* getUserData() const { return userData_; }
    void setUserData(void* data) { userData_ = data; }

    Node();  // public for makeRef; use create()

  protected:
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    void setScaleXY(float sx, float sy);
    void sortChildren() const;

    std::string name_;
    int tag_ = -1;
    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenDirty_ = false;
    int localZOrder_ = 0;
    float globalZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;
    bool visible_ = true;

    uint8_t opacity_ = 255, displayedOpacity_ = 255;
    Color3B color_, displayedColor_;
    bool cascadeOpacity_ = true, cascadeColor_ = true;

    bool running_ = false;
    bool transitionFinished_ = false;  // onEnterTransitionDidFinish came since the last onEnter
    RefPtr<ProgramState> programState_;
    void* userData_ = nullptr;
};

}  // namespace engine
