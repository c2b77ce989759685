#pragma once
// PixelCollision: pixel-exact hit tests, answered by the GPU.
//
//   PixelCollision* pixels = PixelCollision::getInstance();
//   bool onStar = pixels->collidesWithPoint(star, pointInStarsParent);   // an opaque pixel of the star
//   there? bool touching = pixels->collidesWithSprite(spoon, bowl);             // do their opaque pixels
//   meet? bool boxes = pixels->collidesWithSprite(spoon, bowl, false);         // world boxes only, nothing
//   drawn
//
// Each test draws into one off-screen target the size of the window (Director::getWinSize() points, RGBA
// 8888, engine::contentScaleFactor() pixels a point, as every render texture) and reads pixels back inside
// the same render pass: a render-now and a read-back each. Call them from game code between frames (touch
// handlers, actions, timers), never from inside a draw.
//
// Points and pixels: the point of the point test is in the space of the sprite's parent (design points);
// it is carried into world space and scaled by the content scale factor to find the target's pixel. Sprites
// are drawn exactly as on screen (their whole node-to-world transform: a moved, scaled or rotated parent
// counts), the sprite alone (not its children), and only when it is visible. Only the window can be
// tested: what lies outside it is never drawn into the target and reads as transparent.
//
// The point test draws the sprite with its own program and blending, colour writes limited to red and
// alpha; the pixel counts when its red or its alpha byte is non-zero, so an opaque part of any colour
// (black outlines too) is a hit and a fully transparent one is not.
//
// The sprite test (pixelPerfect true) draws sprite a in red and sprite b in blue with the solid-colour
// program ("shader/SolidColorShader.vsh" / ".fsh": red or blue from the integer uniforms "u_color_red" and
// "u_color_blue", alpha from the picture) and additive blending, then reads only the pixels of the overlap
// of the two world boxes. They collide at the first pixel with red, blue and an alpha byte above 50: faint
// pixels that meet do not count. Rectangles that do not overlap, or overlap by no pixel, give false without
// drawing. Without pixelPerfect the world boxes decide.
//
// Every test leaves the sprites as they were: position, program state and blend function.
//
// Without a GL renderer (GPU-free tests) nothing can be drawn: both pixel tests answer false, with one
// log line. Without the solid-colour program (a shader file missing or broken) the sprite test answers
// false, with the shader's log line once per renderer; the point test does not need it. The solid-colour
// program and the target are made again when the renderer or the window changes (a program belongs to the
// renderer that built it); in the game both are made once.
//
// Ownership: one process-wide instance, made by the first getInstance() (the first scene layer's
// construction) and kept until destroyInstance(). It keeps its program, target and reader alive.
#include <cstdint>
#include <vector>

#include "engine/core.h"

namespace engine {
class GLProgram;
class GLProgramState;
class GLRenderer;
class RenderTexture;
}  // namespace engine

class PixelCollision {
  public:
    // Reads a block of the target being drawn, at its place in the render queue (its global z, after what
    // was queued before it at that z). Visit it between the target's begin and end.
    //
    // Ownership: a Ref; PixelCollision keeps its reader. The buffer belongs to the node.
    class PixelReaderNode : public engine::Node {
      public:
        static PixelReaderNode* create(const engine::Vec2& readPosition);
        bool init() override;
        bool init(const engine::Vec2& readPosition);

        // Lower-left corner of the block, in the target's pixels (truncated to integers when read).
        void setReadPosition(const engine::Vec2& pixels) { readPosition_ = pixels; }
        const engine::Vec2& getReadPosition() const { return readPosition_; }
        // Width and height in pixels (truncated to integers when read). The buffer only grows: it is
        // reallocated to width x 4 x height bytes when that area is larger than any before.
        void setReadSize(const engine::Size& pixels);
        const engine::Size& getReadSize() const { return readSize_; }
        // Zeros over the read size, so that a read that does not happen finds nothing.
        void clearBuffer();

        // RGBA, 4 bytes a pixel, rows bottom row first, as the GPU returns them.
        const uint8_t* getBuffer() const { return buffer_.data(); }
        size_t getBufferBytes() const { return buffer_.size(); }

        void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override;
        // The read itself, run by the renderer at the reader's place: reads from the target bound then.
        void onRead();

        PixelReaderNode() = default;  // use create()

      private:
        engine::Vec2 readPosition_;
        engine::Size readSize_;
        std::vector<uint8_t> buffer_;
    };

    // How a sprite looked before the sprite test changed its program and blending.
    struct SpriteLook {
        engine::Vec2 position;
        engine::RefPtr<engine::ProgramState> program;
        engine::BlendFunc blend;
    };

    static PixelCollision* getInstance();
    // Deletes the instance (if any); the next getInstance() makes a new one.
    static void destroyInstance();
    virtual ~PixelCollision();
    PixelCollision(const PixelCollision&) = delete;
    PixelCollision& operator=(const PixelCollision&) = delete;

    // `point` is in the space of the sprite's parent (world space when it has none).
    bool collidesWithPoint(engine::Sprite* sprite, const engine::Vec2& point);
    bool collidesWithSprite(engine::Sprite* a, engine::Sprite* b, bool pixelPerfect);
    bool collidesWithSprite(engine::Sprite* a, engine::Sprite* b) { return collidesWithSprite(a, b, true); }

    // The overlap of two world rectangles, in the target's pixels (width or height 0 or less: none).
    engine::Rect getIntersection(const engine::Rect& r1, const engine::Rect& r2) const;

    // Steps of the sprite test, between the target's begin and end: queue the uniforms for red (sprite a)
    // or blue (sprite b) and the sprite's draw with the solid-colour program and additive blending.
    SpriteLook renderSprite(engine::Sprite* sprite, bool red);
    // Puts back the program state, blend function and position remembered by renderSprite.
    void resetSprite(engine::Sprite* sprite, const SpriteLook& look);

    // The window-sized target and the reader (null until a GL renderer was there to draw).
    engine::RenderTexture* getRenderTarget() const { return target_.get(); }
    PixelReaderNode* getPixelReader() const { return reader_.get(); }
    engine::GLProgram* getSolidColorProgram() const { return solidProgram_.get(); }

  private:
    PixelCollision();
    // The live GL renderer with a window-sized target ready (and the solid-colour program when asked
    // for); null when the test cannot draw.
    engine::GLRenderer* prepare(bool withSolidProgram);
    bool ensureSolidProgram();
    void ensureTarget();
    // The sprite alone, as on screen.
    static void drawAsOnScreen(engine::Sprite* sprite, engine::Renderer& renderer);

    static PixelCollision* s_instance;

    engine::RefPtr<engine::GLProgram> solidProgram_;
    engine::RefPtr<engine::GLProgramState> solidState_;
    engine::RefPtr<engine::RenderTexture> target_;
    engine::RefPtr<PixelReaderNode> reader_;
    uint64_t failedProgramGeneration_ = 0;  // the renderer for which the program could not be built
    bool loggedNoRenderer_ = false;
};
