/*
 * Turns a percentage into textured quads cut from a sprite's picture, and animates that percentage
 * over time. Each draw empties the quad list, lets the bar or the radial builder refill it, and
 * hands the result to the renderer as one command. Both builders pass fractions of the content to
 * vertexAt, which makes a position and a matching texture coordinate from them. The actions reach
 * the picture through setPercentage alone, so their values are clamped too.
 */
#include "engine/core/progress_timer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    return makeRef<ProgressTimer>(sprite);
}

bool ProgressTimer::init(Sprite* sprite) {
    setAnchorPoint({0.5f, 0.5f});
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    // The size is taken once, here; without a sprite it becomes zero.
    setContentSize(sprite ? sprite->getContentSize() : Size{});
}

void ProgressTimer::setMidpoint(Vec2 midpoint) {
    midpoint_ = {clamp01(midpoint.x), clamp01(midpoint.y)};
}

void ProgressTimer::setBarChangeRate(Vec2 rate) {
    barChangeRate_ = {clamp01(rate.x), clamp01(rate.y)};
}

void ProgressTimer::setPercentage(float percentage) {
    // std::clamp would let a NaN through, so non-finite input is replaced first; infinity
    // therefore gives 0, not 100.
    percentage_ = std::isfinite(percentage) ? std::clamp(percentage, 0.0f, 100.0f) : 0.0f;
}

Rect ProgressTimer::visibleBarFraction() const {
    float alpha = percentage_ / 100.0f;
    float sx = (1 - barChangeRate_.x) + barChangeRate_.x * alpha;
    float sy = (1 - barChangeRate_.y) + barChangeRate_.y * alpha;
    // The hidden part is split in the midpoint's proportion. At 25 percent with rate 1 and
    // midpoint 0.5, sx is 0.25 and x is 0.375, so 0.375 to 0.625 shows.
    return {midpoint_.x * (1 - sx), midpoint_.y * (1 - sy), sx, sy};
}

Vertex ProgressTimer::vertexAt(Vec2 fraction, const AffineTransform& world, Color4B color) const {
    Vec2 uv = sprite_->textureCoordAt(fraction);
    Vec2 local{fraction.x * contentSize_.width, fraction.y * contentSize_.height};
    return {world.apply(local), color, uv.x, uv.y};
}

void ProgressTimer::buildBar(const AffineTransform& world, Color4B color) {
    Rect r = visibleBarFraction();
    // An axis with rate 1 has no extent at 0 percent.
    if (r.size.width <= 0 || r.size.height <= 0)
        return;
    quads_.push_back(
        {vertexAt({r.minX(), r.minY()}, world, color), vertexAt({r.maxX(), r.minY()}, world, color),
         vertexAt({r.minX(), r.maxY()}, world, color), vertexAt({r.maxX(), r.maxY()}, world, color)});
}

// The sweep is measured in points (a true clock face), clockwise from straight up around the midpoint.
void ProgressTimer::buildRadial(const AffineTransform& world, Color4B color) {
    float w = contentSize_.width, h = contentSize_.height;
    float alpha = percentage_ / 100.0f;
    if (alpha <= 0 || w <= 0 || h <= 0)
        return;
    constexpr double kTurn = 2 * std::numbers::pi;
    double sweep = alpha * kTurn;
    // Counter-clockwise is clockwise in a mirrored picture.
    auto mirror = [&](Vec2 p) { return reverse_ ? Vec2{w - p.x, p.y} : p; };
    // A reversed sweep is built clockwise around the mirrored midpoint, and toFraction mirrors
    // each point back before it is drawn.
    Vec2 centre = mirror({midpoint_.x * w, midpoint_.y * h});
    // The walk starts and ends above the midpoint, so the top edge is split in two and the five
    // edges cover one full turn.
    Vec2 outline[6] = {{centre.x, h}, {w, h}, {w, 0}, {0, 0}, {0, h}, {centre.x, h}};
    double angles[6];
    for (int i = 0; i < 6; ++i) {
        // Swapping the usual atan2 arguments measures the angle clockwise from straight up.
        double a = std::atan2(outline[i].x - centre.x, outline[i].y - centre.y);
        if (a < 0)
            a += kTurn;
        if (i > 0 && a < angles[i - 1] - 1e-9)
            a += kTurn;
        // The ends are fixed at 0 and a full turn, since both are the same point; the rest may not
        // decrease, which the edge loop relies on.
        angles[i] = i == 0 ? 0 : (i == 5 ? kTurn : std::max(a, angles[i - 1]));
    }
    auto toFraction = [&](Vec2 p) {
        Vec2 q = mirror(p);
        return Vec2{q.x / w, q.y / h};
    };
    auto triangle = [&](Vec2 a, Vec2 b, Vec2 c) {
        Vertex va = vertexAt(toFraction(a), world, color), vb = vertexAt(toFraction(b), world, color),
               vc = vertexAt(toFraction(c), world, color);
        quads_.push_back({va, vb, vc, vc});
    };
    for (int i = 0; i < 5; ++i) {
        // The tolerance lets rounding at 100 percent still close the last edge.
        if (angles[i + 1] <= sweep + 1e-9) {
            triangle(centre, outline[i], outline[i + 1]);
            continue;
        }
        if (angles[i] < sweep) {
            // Where the ray at `sweep` leaves the outline on this edge.
            Vec2 d{static_cast<float>(std::sin(sweep)), static_cast<float>(std::cos(sweep))};
            Vec2 e = outline[i + 1] - outline[i];
            float denominator = d.x * e.y - d.y * e.x;
            Vec2 end = outline[i];
            if (std::fabs(denominator) > 1e-6f) {
                Vec2 f = outline[i] - centre;
                // Solves centre + k * d = outline[i] + s * e for s. In a 100 by 100 picture with a
                // central midpoint, 25 percent gives d = (1, 0); on the right edge s is 0.5, so
                // the cut is at (100, 50).
                float s = (d.y * f.x - d.x * f.y) / denominator;
                end = outline[i] + e * std::clamp(s, 0.0f, 1.0f);
            }
            triangle(centre, outline[i], end);
        }
        break;
    }
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& world) {
    // Cleared before the early return, so quads of an earlier draw don't linger.
    quads_.clear();
    if (!sprite_ || sprite_->isEmpty())
        return;
    Color4B timer = sprite_->quadColor();
    uint8_t a = getDisplayedOpacity();
    const Color3B& c = getDisplayedColor();
    // Red, green and blue are multiplied by the opacity as well as alpha, hence the second
    // division by 255.
    Color4B color{static_cast<uint8_t>(timer.r * c.r * a / (255 * 255)),
                  static_cast<uint8_t>(timer.g * c.g * a / (255 * 255)),
                  static_cast<uint8_t>(timer.b * c.b * a / (255 * 255)),
                  static_cast<uint8_t>(timer.a * a / 255)};
    if (type_ == Type::BAR)
        buildBar(world, color);
    else
        buildRadial(world, color);
    if (quads_.empty())
        return;
    QuadCommand command;
    command.globalZ = globalZOrder_;
    command.texture = sprite_->getTexture();
    command.program = getProgramState() ? getProgramState() : sprite_->getProgramState();
    command.blend = sprite_->getBlendFunc();
    // Taken after building ends, because push_back may move the storage.
    command.quads = quads_.data();
    command.count = quads_.size();
    renderer.addQuads(command);
}

// --- actions

ProgressTo* ProgressTo::create(double duration, float percentage) {
    return makeRef<ProgressTo>(duration, percentage);
}

bool ProgressTo::init(double duration, float percentage) {
    to_ = percentage;
    return initWithDuration(duration);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<ProgressTimer*>(target);
    // Read at start rather than at creation, so the fill continues from whatever the timer shows
    // by then.
    from_ = timer_ ? timer_->getPercentage() : 0;
}

void ProgressTo::update(double t) {
    if (timer_)
        timer_->setPercentage(static_cast<float>(from_ + (to_ - from_) * t));
}

ProgressFromTo* ProgressFromTo::create(double duration, float fromPercentage, float toPercentage) {
    return makeRef<ProgressFromTo>(duration, fromPercentage, toPercentage);
}

bool ProgressFromTo::init(double duration, float fromPercentage, float toPercentage) {
    start_ = fromPercentage;
    return ProgressTo::init(duration, toPercentage);
}

void ProgressFromTo::startWithTarget(Node* target) {
    ProgressTo::startWithTarget(target);
    // Must follow the base call, which sets from_ to the current percentage; start_ survives for
    // another run.
    from_ = start_;
}

}  // namespace engine
