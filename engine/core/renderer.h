#pragma once
// The seam between the scene graph and whatever draws it.
//
// Nodes describe what they draw as commands (textured quads, custom functions) while the director visits
// the scene; the renderer orders them by global z (stable, so equal z keeps scene-graph order) and draws.
// The render module supplies the OpenGL ES 2 renderer; NullRenderer keeps the frame loop headless and
// GPU-free (engine core tests).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Texture2D;

// OpenGL blend factors by value, so the core needs no GL headers.
struct BlendFunc {
    uint32_t src = 1, dst = 0x0303;  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
    bool operator==(const BlendFunc&) const = default;
    static constexpr BlendFunc premultipliedAlpha() { return {1, 0x0303}; }
    static constexpr BlendFunc straightAlpha() { return {0x0302, 0x0303}; }  // GL_SRC_ALPHA
    static constexpr BlendFunc additive() { return {0x0302, 1}; }            // GL_SRC_ALPHA, GL_ONE
    static constexpr BlendFunc disabled() { return {1, 0}; }
};

// A shader program with uniform values, shared by the nodes that use it. Made by the render module.
class ProgramState : public Ref {
  public:
    virtual void setUniformInt(const std::string& name, int value) = 0;
    virtual void setUniformFloat(const std::string& name, float value) = 0;
    virtual void setUniformVec2(const std::string& name, Vec2 value) = 0;
};

struct Vertex {
    Vec2 position;  // world (design) coordinates
    Color4B color;  // premultiplied by opacity
    float u = 0, v = 0;
};

// Four corners: bottom-left, bottom-right, top-left, top-right.
struct Quad {
    Vertex bl, br, tl, tr;
};

struct QuadCommand {
    float globalZ = 0;
    Texture2D* texture = nullptr;     // null draws the plain colour
    ProgramState* program = nullptr;  // null: the standard position-texture-colour program
    BlendFunc blend = BlendFunc::premultipliedAlpha();
    const Quad* quads = nullptr;
    size_t count = 0;
};

class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void beginFrame() {}
    virtual void addQuads(const QuadCommand& command) = 0;
    // Runs at its place in the sorted queue, with the GL state of that moment.
    virtual void addCustom(float globalZ, std::function<void()> function) = 0;
    // Draws everything queued so far and empties the queue.
    virtual void flush() = 0;
    virtual void endFrame() { flush(); }
    // Draw calls made by the last flushed frame (batching statistics).
    virtual int drawCalls() const { return 0; }
};

class NullRenderer : public Renderer {
  public:
    void addQuads(const QuadCommand&) override {}
    void addCustom(float, std::function<void()> function) override { queued_.push_back(std::move(function)); }
    void flush() override;

  private:
    std::vector<std::function<void()>> queued_;
};

}  // namespace engine
