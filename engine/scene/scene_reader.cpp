#include "engine/scene/scene_reader.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/particle.h"
#include "engine/core/scene.h"
#include "engine/core/sprite.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/skeleton.h"

namespace engine {
namespace {

Node* makeNodeOfKind(const SceneNodeSpec& spec) {
    switch (spec.kind) {
        case SceneNodeKind::Sprite: {
            Sprite* sprite = spec.picture.empty() ? Sprite::create() : Sprite::create(spec.picture);
            return sprite ? sprite : Sprite::create();
        }
        case SceneNodeKind::Particle: {
            Node* particles = spec.particle.empty() ? nullptr : ParticleSystem::create(spec.particle);
            return particles ? particles : Node::create();
        }
        case SceneNodeKind::Layer:
            return Layer::create();
        case SceneNodeKind::Skeleton:
            return Skeleton::create();
        case SceneNodeKind::Node:
            break;
    }
    return Node::create();
}

void applyProperties(Node* node, const SceneNodeSpec& spec) {
    node->setName(spec.name);
    if (spec.anchor)
        node->setAnchorPoint(*spec.anchor);
    // A sprite with a picture is as large as the picture; a size would stretch it.
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (spec.size && !(sprite && sprite->getTexture()))
        node->setContentSize(*spec.size);
    if (spec.position)
        node->setPosition(*spec.position);
    if (spec.scale)
        node->setScale(spec.scale->x, spec.scale->y);
    if (spec.rotation)
        node->setRotation(*spec.rotation);
    if (spec.visible)
        node->setVisible(*spec.visible);
    if (spec.color)
        node->setColor(*spec.color);
    if (spec.opacity)
        node->setOpacity(*spec.opacity);
    if (spec.tag)
        node->setTag(*spec.tag);
    node->setLocalZOrder(spec.localZ);
}

Node* build(const SceneNodeSpec& spec) {
    Node* node = makeNodeOfKind(spec);
    if (!node)
        return nullptr;
    applyProperties(node, spec);
    for (const SceneNodeSpec& childSpec : spec.children) {
        if (Node* child = build(childSpec))
            node->addChild(child, childSpec.localZ);
    }
    return node;
}

}  // namespace

Node* SceneReader::createNode(const std::string& file) {
    auto data = loadSceneFile(file);
    if (!data)
        return nullptr;
    if (!data->root) {
        log("scene file \"%s\" has no \"root\" node", file.c_str());
        return nullptr;
    }
    return build(*data->root);
}

Node* SceneReader::createNode(const SceneNodeSpec& spec) {
    return build(spec);
}

void SceneReader::purgeCache() {
    purgeSceneFileCache();
}

}  // namespace engine
