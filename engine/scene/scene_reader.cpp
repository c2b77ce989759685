/*
 * Builds live nodes from a parsed scene description. The file overload of createNode fetches the
 * shared data through loadSceneFile and hands its root to the spec overload, which runs build()
 * with one PictureMemo for the whole tree. build() makes a node for the kind, applies the fields
 * the file gave, then recurses and attaches the finished children in file order.
 */
#include "engine/scene/scene_reader.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/particle.h"
#include "engine/core/scene.h"
#include "engine/core/sprite.h"
#include "engine/core/texture.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/skeleton.h"

namespace engine {
namespace {

// Pictures looked up once per tree: a scene repeats the same few pictures over many sprites, and each
// lookup walks the search paths on disk.
class PictureMemo {
  public:
    // A null result is stored too, so a picture that does not load is looked up once per tree, not
    // once per sprite.
    Texture2D* texture(const std::string& file) {
        auto found = textures_.find(file);
        if (found != textures_.end())
            return found->second.get();
        Texture2D* texture = TextureCache::instance().addImage(file);
        textures_.emplace(file, texture);
        return texture;
    }

  private:
    std::map<std::string, RefPtr<Texture2D>> textures_;
};

Node* makeNodeOfKind(const SceneNodeSpec& spec, PictureMemo& pictures) {
    switch (spec.kind) {
        case SceneNodeKind::Sprite: {
            Texture2D* texture = spec.picture.empty() ? nullptr : pictures.texture(spec.picture);
            // Without a texture the node is still a Sprite, so picture tracks and
            // Skeleton::changeBonePicture can give it one later.
            return texture ? Sprite::createWithTexture(texture) : Sprite::create();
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
    // Name and local Z are plain values in the spec, so they are set even when the file leaves
    // them out, as "" and 0.
    node->setLocalZOrder(spec.localZ);
}

Node* build(const SceneNodeSpec& spec, PictureMemo& pictures) {
    Node* node = makeNodeOfKind(spec, pictures);
    if (!node)
        return nullptr;
    applyProperties(node, spec);
    for (const SceneNodeSpec& childSpec : spec.children) {
        // A child that could not be made is left out with its whole subtree; its siblings are
        // still built.
        if (Node* child = build(childSpec, pictures))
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
    // The local shared pointer keeps the spec alive during the build, whatever happens to the
    // cache.
    return createNode(*data->root);
}

Node* SceneReader::createNode(const SceneNodeSpec& spec) {
    PictureMemo pictures;
    return build(spec, pictures);
}

void SceneReader::purgeCache() {
    purgeSceneFileCache();
}

}  // namespace engine
