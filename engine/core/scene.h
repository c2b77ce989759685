#pragma once
// Layer, LayerColor and Scene: the containers of a screen.
//
// A scene is the root the director runs; it may own a physics world. Layers and scenes fill the visible
// area and ignore the anchor point for their position.
#include "engine/core/node.h"
#include "engine/core/physics.h"

namespace engine {

class Layer : public Node {
  public:
    static Layer* create();
    bool init() override;
};

// A layer filled with one colour (the fade transition draws one in black).
class LayerColor : public Layer {
  public:
    static LayerColor* create(const Color4B& color);
    bool init(const Color4B& color);
    using Layer::init;
    void draw(Renderer& renderer, const AffineTransform& world) override;

  private:
    Quad quad_;
};

class Scene : public Node {
  public:
    static Scene* create();
    // A scene that owns a physics world (the world lives as long as the scene).
    static Scene* createWithPhysics();
    bool init() override;
    bool initWithPhysics();
    PhysicsWorld* getPhysicsWorld() const { return physicsWorld_.get(); }

  private:
    RefPtr<PhysicsWorld> physicsWorld_;
};

}  // namespace engine
