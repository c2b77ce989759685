#pragma once
// ProgressTimer: shows part of a sprite's picture by a percentage (loading bars, radial timers).
//
//   auto* bar = engine::ProgressTimer::create(engine::Sprite::create("Adloading/bar.png"));
//   bar->setType(engine::ProgressTimer::Type::BAR);
//   bar->setMidpoint({0, 0.5f});      // fills from the left edge...
//   bar->setBarChangeRate({1, 0});    // ...horizontally only
//   bar->setPercentage(0);
//   bar->runAction(engine::ProgressFromTo::create(5, 0, 100));
//
// BAR: the visible part is a rectangle that grows from the midpoint. Along each axis the visible fraction
// is (1 - rate) + rate * percentage / 100, placed so that the midpoint keeps its place: midpoint 0 fills
// from the left (bottom) edge, 1 from the right (top) edge, 0.5 from the centre outwards.
// RADIAL: a sweep clockwise from twelve o'clock around the midpoint, drawn as triangles (quads whose two top
// corners coincide).
//
// The timer draws the sprite's picture, texture rectangle, flips and blend function in its own place:
// the sprite's own position, scale and parent play no part. Colour and opacity are the timer's displayed
// ones times the sprite's own. Content size = the sprite's; anchor (0.5, 0.5).
//
// Ownership: the timer keeps its sprite alive (one reference); the sprite is not a child.
#include <vector>

#include "engine/core/action.h"
#include "engine/core/sprite.h"

namespace engine {

class ProgressTimer : public Node {
  public:
    enum class Type { RADIAL, BAR };

    // A null sprite gives a timer that draws nothing until setSprite.
    static ProgressTimer* create(Sprite* sprite);
    bool init(Sprite* sprite);
    using Node::init;

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }
    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }
    void setMidpoint(Vec2 midpoint);  // each coordinate clamped to 0..1
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 rate);  // each coordinate clamped to 0..1
    Vec2 getBarChangeRate() const { return barChangeRate_; }
    void setPercentage(float percentage);  // clamped to 0..100
    float getPercentage() const { return percentage_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }  // radial: counter-clockwise
    bool isReverseDirection() const { return reverse_; }

    // The visible rectangle of a bar as fractions of the content (x, y up from the bottom-left corner).
    Rect visibleBarFraction() const;

    void draw(Renderer& renderer, const AffineTransform& world) override;

  private:
    void buildBar(const AffineTransform& world, Color4B color);
    void buildRadial(const AffineTransform& world, Color4B color);
    Vertex vertexAt(Vec2 fraction, const AffineTransform& world, Color4B color) const;

    RefPtr<Sprite> sprite_;
    Type type_ = Type::RADIAL;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
    float percentage_ = 0;
    bool reverse_ = false;
    std::vector<Quad> quads_;  // the renderer reads them until the frame is flushed
};

// Fills a ProgressTimer target from its percentage when the action starts to `to` over the duration.
// On any other target it does nothing.
class ProgressTo : public ActionInterval {
  public:
    static ProgressTo* create(double duration, float percentage);
    bool init(double duration, float percentage);
    void startWithTarget(Node* target) override;
    void update(double t) override;

  protected:
    float from_ = 0, to_ = 0;
    ProgressTimer* timer_ = nullptr;  // the target, kept alive by the action manager
};

// As ProgressTo, starting from a given percentage instead of the current one.
class ProgressFromTo : public ProgressTo {
  public:
    static ProgressFromTo* create(double duration, float fromPercentage, float toPercentage);
    bool init(double duration, float fromPercentage, float toPercentage);
    void startWithTarget(Node* target) override;

  private:
    float start_ = 0;
};

}  // namespace engine
