/*
 * Keeps a picture, a rectangle within it and a content size in step, and turns them into one
 * textured quad per draw. Loading by file name goes through the texture cache, then follows the
 * same path as a texture passed in directly. Changing the texture resets the rectangle, which in
 * turn resets the content size, so a custom rectangle must be set after the texture and a
 * stretched size after both.
 */
#include "engine/core/sprite.h"

namespace engine {

Sprite* Sprite::create() {
    return makeRef<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
    return makeRef<Sprite>(file);
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return makeRef<Sprite>(texture);
}

bool Sprite::init() {
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

bool Sprite::init(const std::string& file) {
    init();
    setTexture(file);  // a missing picture leaves the sprite empty, not unmade
    return true;
}

bool Sprite::init(Texture2D* texture) {
    init();
    setTexture(texture);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    texture_ = texture;
    if (texture) {
        Size size = texture->contentSize();
        setTextureRect({0, 0, size.width, size.height});
    } else {
        // The empty rectangle also zeroes the content size, so draw returns early.
        setTextureRect({});
    }
}

void Sprite::setTexture(const std::string& file) {
    setTexture(TextureCache::instance().addImage(file));
}

void Sprite::setTextureRect(const Rect& rectInPoints) {
    textureRect_ = rectInPoints;
    setContentSize(rectInPoints.size);
}

bool Sprite::isEmpty() const {
    return !texture_ && (textureRect_.size.width <= 0 || textureRect_.size.height <= 0);
}

Vec2 Sprite::textureCoordAt(Vec2 fraction) const {
    // With no picture there is no pixel size to divide by; the fraction passes through and the
    // flips are ignored.
    if (!texture_)
        return fraction;
    float fx = flippedX_ ? 1 - fraction.x : fraction.x;
    float fy = flippedY_ ? 1 - fraction.y : fraction.y;
    // Rectangle points become pixels, then fractions of the picture. At scale 2, a 30 x 40
    // rectangle at (10, 20) in a 200 x 200 pixel picture has its bottom-left corner at u = 20 /
    // 200 = 0.1, v = (40 + 80) / 200 = 0.6; flipped in x, u becomes 80 / 200 = 0.4.
    Size pixels = texture_->pixelSize();
    float scale = contentScaleFactor();
    float left = textureRect_.origin.x * scale, top = textureRect_.origin.y * scale;
    float width = textureRect_.size.width * scale, height = textureRect_.size.height * scale;
    // The rectangle's top edge is at `top` pixels from the picture's top row; fraction y counts upwards.
    return {(left + fx * width) / pixels.width, (top + (1 - fy) * height) / pixels.height};
}

Color4B Sprite::quadColor() const {
    uint8_t a = getDisplayedOpacity();
    const Color3B& c = getDisplayedColor();
    return {static_cast<uint8_t>(c.r * a / 255), static_cast<uint8_t>(c.g * a / 255),
            static_cast<uint8_t>(c.b * a / 255), a};
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    // The content size is tested separately because it can be changed after the rectangle was set.
    if (isEmpty() || contentSize_.width <= 0 || contentSize_.height <= 0)
        return;
    Color4B color = quadColor();
    float w = contentSize_.width, h = contentSize_.height;
    auto corner = [&](Vec2 fraction) {
        Vec2 uv = textureCoordAt(fraction);
        return Vertex{world.apply(Vec2{fraction.x * w, fraction.y * h}), color, uv.x, uv.y};
    };
    // The corners follow the member order of Quad: bottom-left, bottom-right, top-left, top-right.
    quad_ = {corner({0, 0}), corner({1, 0}), corner({0, 1}), corner({1, 1})};
    QuadCommand command;
    command.globalZ = globalZOrder_;
    command.texture = texture_.get();
    command.program = getProgramState();
    command.blend = blend_;
    command.quads = &quad_;
    command.count = 1;
    renderer.addQuads(command);
}

}  // namespace engine
