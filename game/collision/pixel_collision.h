#pragma once
// PixelCollision: point-in-sprite and sprite-against-sprite tests. A process-wide singleton that is
// never destroyed by the game.
#include "engine/core.h"

namespace engine {
class Sprite;
}

class PixelCollision {
  public:
    static PixelCollision* getInstance();
    static void destroyInstance();

    // True when the point (world space) lies on an opaque part of the sprite.
    bool collidesWithPoint(engine::Sprite* sprite, const engine::Vec2& point);
    bool collidesWithSprite(engine::Sprite* a, engine::Sprite* b, bool pixelPerfect = true);

  private:
    PixelCollision() = default;
};
