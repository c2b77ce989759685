#pragma once
// ParticleSystem: sparkles, bursts and trails, simulated on the CPU and drawn as one batch of quads.
//
//   auto* burst = engine::ParticleSystem::create("particles/click.plist");  // null if missing or malformed
//   burst->setPosition(480, 320);
//   layer->addChild(burst, 6);
//   burst->stopSystem();          // made silent; fires on the next resetSystem()
//   ...
//   burst->setPosition(p);
//   burst->resetSystem();         // restart: clears live particles, emits again for `duration`
//
// The file format (an XML property list with the keys of ParticleConfig) is described, with an example, in
// docs/particles.md.
//
// Simulation: each frame (update, scheduled while on stage) live particles age and move, then new ones are
// born at `emissionRate` per second while the system is active, up to `maxParticles` alive. A system with
// a duration stops emitting once that much time has passed since it started; its last particles live on.
// Randomness comes from the system's own generator, seeded from the file name (or setRandomSeed), so the
// same file gives the same effect on every run, and the game's lrand48 sequence is never touched.
//
// Positions: with PositionType::FREE (the default) a particle stays where it was born in the world when the
// emitter moves (trails behind a finger); with GROUPED particles move with the emitter node.
// Angles: `angle` is the direction of travel in degrees counter-clockwise from +x (90 = up); spin is in
// degrees clockwise, as node rotation is.
//
// Restart and stop are traced as `particles` {file, action: "restart" | "stop"}.
//
// Ownership: the system belongs to its parent. With setAutoRemoveOnFinish(true) it removes itself from its
// parent once it has stopped and its last particle has died.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/plist.h"
#include "engine/core/texture.h"

namespace engine {

struct ParticleConfig {
    enum class PositionType { FREE, GROUPED };
    static constexpr unsigned kMaxParticlesLimit = 10000;  // a corrupt file cannot ask for more

    unsigned maxParticles = 50;
    float duration = -1;      // seconds of emission; -1 = for ever
    float emissionRate = -1;  // particles per second; negative: maxParticles / life (keeps the pool full)
    float life = 1, lifeVariance = 0;
    float startSize = 16, startSizeVariance = 0;
    float endSize = -1, endSizeVariance = 0;  // endSize < 0: the start size all life long
    Color4F startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
    Color4F endColor{1, 1, 1, 0}, endColorVariance{0, 0, 0, 0};
    float speed = 0, speedVariance = 0;
    float angle = 90, angleVariance = 0;
    Vec2 gravity;  // points per second squared
    float radialAcceleration = 0, radialAccelerationVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;
    Vec2 positionVariance;  // half extent of the birth area around the emitter
    float startSpin = 0, startSpinVariance = 0, endSpin = 0, endSpinVariance = 0;
    PositionType positionType = PositionType::FREE;
    std::string texture;  // a picture through the search paths; empty: a soft white dot
    BlendFunc blend = BlendFunc::premultipliedAlpha();

    // Reads the keys of a particle file. A key with a value of the wrong type makes the file malformed
    // (nullopt, `error` says which); unknown keys are ignored; numbers out of range are clamped.
    static std::optional<ParticleConfig> fromPlist(const PlistValue& root, std::string* error = nullptr);
    PlistValue toPlist() const;
};

class ParticleSystem : public Node {
  public:
    // Null, with one log line, when the file is missing or malformed. A missing texture falls back to the
    // soft dot (with the texture cache's log line).
    static ParticleSystem* create(const std::string& file);
    static ParticleSystem* createWithConfig(const ParticleConfig& config);
    bool init(const std::string& file);
    bool init(const ParticleConfig& config);
    using Node::init;

    void resetSystem();  // clears live particles and starts emitting again
    void stopSystem();   // stops emitting; live particles finish their lives
    bool isActive() const { return active_; }
    void setAutoRemoveOnFinish(bool autoRemove) { autoRemove_ = autoRemove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    size_t getParticleCount() const { return particles_.size(); }

    const ParticleConfig& getConfig() const { return config_; }
    void setConfig(const ParticleConfig& config);  // takes effect for particles born from now on
    const std::string& getFile() const { return file_; }
    Texture2D* getTexture() const { return texture_.get(); }
    void setRandomSeed(uint64_t seed) { random_ = seed ? seed : 1; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& world) override;

  private:
    struct Particle {
        Vec2 position;  // from the birth origin, in the node's units
        Vec2 origin;    // FREE: the emitter's world position at birth
        Vec2 velocity;
        float radialAcceleration = 0, tangentialAcceleration = 0;
        Color4F color, colorDelta;
        float size = 0, sizeDelta = 0;
        float spin = 0, spinDelta = 0;
        float timeToLive = 0;
    };

    void loadTexture(const std::string& baseDirectory);
    void emit(const AffineTransform& world);
    float randomUnit();       // 0 to 1
    float randomSymmetric();  // -1 to 1

    ParticleConfig config_;
    std::string file_;
    RefPtr<Texture2D> texture_;
    std::vector<Particle> particles_;
    std::vector<Quad> quads_;  // the renderer reads them until the frame is flushed
    bool active_ = true;
    bool autoRemove_ = false;
    double elapsed_ = 0;
    double emitCounter_ = 0;
    uint64_t random_ = 0x9E3779B97F4A7C15ull;
};

// The soft white dot used when a particle file names no picture (made once, kept for the process).
Texture2D* defaultParticleTexture();

}  // namespace engine
