#include "collision/pixel_collision.h"

#include "engine/core/sprite.h"

namespace {
PixelCollision* instance = nullptr;

engine::Rect worldBox(engine::Node* node) {
    const engine::Size& s = node->getContentSize();
    return node->getNodeToWorldTransform().apply(engine::Rect{0, 0, s.width, s.height});
}
}  // namespace

PixelCollision* PixelCollision::getInstance() {
    if (!instance)
        instance = new PixelCollision();
    return instance;
}

void PixelCollision::destroyInstance() {
    delete instance;
    instance = nullptr;
}

bool PixelCollision::collidesWithPoint(engine::Sprite* sprite, const engine::Vec2& point) {
    return sprite && worldBox(sprite).containsPoint(point);
}

bool PixelCollision::collidesWithSprite(engine::Sprite* a, engine::Sprite* b, bool) {
    return a && b && worldBox(a).intersectsRect(worldBox(b));
}
