/*
 * Sets up the screen-sized containers and turns a colour layer into one untextured quad per draw.
 * Each init reads the window size from the director once, so nothing here resizes a layer or scene
 * afterwards. A colour layer stores its colour and opacity on the node and reads back the
 * displayed values when it draws.
 */
#include "engine/core/scene.h"

#include "engine/core/director.h"

namespace engine {

Layer* Layer::create() {
    return makeRef<Layer>();
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::instance().getWinSize());
    return true;
}

LayerColor* LayerColor::create(const Color4B& color) {
    return makeRef<LayerColor>(color);
}

bool LayerColor::init(const Color4B& color) {
    if (!Layer::init())
        return false;
    // Alpha goes to the opacity rather than the colour, and draw multiplies it back in.
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& world) {
    uint8_t a = getDisplayedOpacity();
    const Color3B& c = getDisplayedColor();
    // Premultiplied to suit the command's default blend: red 200 at opacity 128 gives 200 * 128 /
    // 255 = 100.
    Color4B color{static_cast<uint8_t>(c.r * a / 255), static_cast<uint8_t>(c.g * a / 255),
                  static_cast<uint8_t>(c.b * a / 255), a};
    float w = contentSize_.width, h = contentSize_.height;
    quad_.bl = {world.apply(Vec2{0, 0}), color, 0, 1};
    quad_.br = {world.apply(Vec2{w, 0}), color, 1, 1};
    quad_.tl = {world.apply(Vec2{0, h}), color, 0, 0};
    quad_.tr = {world.apply(Vec2{w, h}), color, 1, 0};
    QuadCommand command;
    command.globalZ = globalZOrder_;
    // The command holds only a pointer, so the quad is a member that outlives this call.
    command.quads = &quad_;
    command.count = 1;
    renderer.addQuads(command);
}

Scene* Scene::create() {
    return makeRef<Scene>();
}

Scene* Scene::createWithPhysics() {
    Scene* scene = new (std::nothrow) Scene();
    if (!scene)
        return nullptr;
    // A scene whose physics setup fails is released here and never reaches autorelease; the caller
    // gets null.
    if (!scene->initWithPhysics()) {
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::instance().getWinSize());
    return true;
}

bool Scene::initWithPhysics() {
    if (!init())
        return false;
    physicsWorld_ = PhysicsWorld::create();
    return physicsWorld_.get() != nullptr;
}

}  // namespace engine
