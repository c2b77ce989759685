#pragma once
// Sprite: a node that shows a picture, or a part of one.
//
//   auto* home = engine::Sprite::create("home.png");  // anchor (0.5, 0.5), content size = the picture
//   home->setPosition(50, 550);
//   layer->addChild(home, 1);
//   home->setTexture("home_pressed.png");           // content size follows the new picture
//
// A missing or unreadable picture gives an EMPTY sprite: content size 0, nothing drawn, the texture cache's
// one log line. create() still returns the sprite, so a scene with a missing asset goes on.
//
// Ownership: the sprite keeps its texture alive (one reference), so purging the texture cache never pulls
// a picture from under a sprite on screen. The sprite itself belongs to its parent.
//
// Texture rectangle: in points, measured in the picture with its origin at the picture's TOP-LEFT corner and
// y growing downwards (the way atlas tools list frames). The content size follows the rectangle; the quad
// covers the content size, so setContentSize afterwards stretches the picture.
//
// Texture coordinates in the quads: u = 0 is the left column, v = 0 is the TOP row of the Image (Image rows
// are stored top first), v = 1 the bottom row. The GL renderer uploads rows in that order and samples with
// the same convention.
#include <string>

#include "engine/core/node.h"
#include "engine/core/texture.h"

namespace engine {

class Sprite : public Node {
  public:
    static Sprite* create();  // empty: no picture, size 0
    static Sprite* create(const std::string& file);
    static Sprite* createWithTexture(Texture2D* texture);
    bool init() override;
    bool init(const std::string& file);
    bool init(Texture2D* texture);

    // The whole picture becomes the texture rectangle; null (or a missing file) empties the sprite.
    void setTexture(Texture2D* texture);
    void setTexture(const std::string& file);
    Texture2D* getTexture() const { return texture_.get(); }

    void setTextureRect(const Rect& rectInPoints);
    const Rect& getTextureRect() const { return textureRect_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // Nothing to draw: no picture and no rectangle (an untextured sprite with a rectangle draws its colour).
    bool isEmpty() const;

    // The (u, v) of a point of the content given as a fraction of it (0..1 each way, y up from the bottom
    // edge), honouring the texture rectangle and the flips. Progress bars cut the quad with this.
    Vec2 textureCoordAt(Vec2 fraction) const;
    // The displayed colour times the displayed opacity, premultiplied, as quads carry it.
    Color4B quadColor() const;

    void draw(Renderer& renderer, const AffineTransform& world) override;

  private:
    RefPtr<Texture2D> texture_;
    Rect textureRect_;
    BlendFunc blend_ = BlendFunc::premultipliedAlpha();
    bool flippedX_ = false, flippedY_ = false;
    Quad quad_;  // the renderer reads it until the frame is flushed
};

}  // namespace engine
