/*
 * Turns particle files into configs and back, and runs the effect they describe. init reads the
 * plist through ConfigReader into a ParticleConfig and picks the picture. While the node is on
 * stage, each frame's update ages and moves the living particles, then emits new ones within the
 * duration and the pool limit. draw turns the pool into premultiplied quads and sends them as one
 * command. Each system has its own random state, seeded from the file name when loaded from a
 * file, so the order of random draws is part of how an effect looks.
 */
#include "engine/core/particle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {

// --- the file format

namespace {

// Reads optional keys of a particle dict; the first wrong type is remembered and fails the whole file.
class ConfigReader {
  public:
    // Only a reference is kept, so the dict must outlive the reader.
    explicit ConfigReader(const PlistValue& dict) : dict_(dict) {}

    // A missing key leaves out untouched, so whatever default the caller put there survives. The
    // other readers follow the same rule.
    void number(const char* key, float& out) {
        const PlistValue* v = dict_.find(key);
        if (!v)
            return;
        if (!v->isNumber())
            return wrong(key, "a number");
        out = static_cast<float>(v->numberOr(out));
    }

    void vec2(const char* key, Vec2& out) {
        // Read into a scratch array, so an array that goes wrong halfway never leaves out partly
        // changed.
        float xy[2] = {out.x, out.y};
        if (numbers(key, xy, 2))
            out = {xy[0], xy[1]};
    }

    void color(const char* key, Color4F& out) {
        float rgba[4] = {out.r, out.g, out.b, out.a};
        if (numbers(key, rgba, 4))
            out = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    void string(const char* key, std::string& out) {
        const PlistValue* v = dict_.find(key);
        if (!v)
            return;
        if (v->type() != PlistValue::Type::String)
            return wrong(key, "a string");
        out = v->stringOr(out);
    }

    void blendFactor(const char* key, uint32_t& out) {
        const PlistValue* v = dict_.find(key);
        if (!v)
            return;
        // The fallback -1 is not an accepted factor, so it ends in the error below.
        int64_t factor = v->integerOr(-1);
        // GL_ZERO, GL_ONE, GL_SRC_COLOR .. GL_SRC_ALPHA_SATURATE
        if (factor != 0 && factor != 1 && (factor < 0x0300 || factor > 0x0308))
            return wrong(key, "a GL blend factor (integer)");
        out = static_cast<uint32_t>(factor);
    }

    const std::string& error() const { return error_; }
    void fail(std::string message) {
        if (error_.empty())
            error_ = std::move(message);
    }

  private:
    // False means either an absent key, which is no error, or a wrong value, which is recorded.
    // The length must match exactly: a colour of three numbers is refused rather than given a
    // default alpha.
    bool numbers(const char* key, float* out, size_t count) {
        const PlistValue* v = dict_.find(key);
        if (!v)
            return false;
        std::string expected = "an array of " + std::to_string(count) + " numbers";
        if (v->type() != PlistValue::Type::Array || v->size() != count) {
            wrong(key, expected.c_str());
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            if (!v->items()[i].isNumber()) {
                wrong(key, expected.c_str());
                return false;
            }
            out[i] = static_cast<float>(v->items()[i].numberOr(0));
        }
        return true;
    }

    void wrong(const char* key, const char* expected) {
        fail(std::string("'") + key + "' must be " + expected);
    }

    const PlistValue& dict_;
    std::string error_;
};

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

Color4F clamped(Color4F c) {
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a)};
}

PlistValue numberArray(std::initializer_list<float> values) {
    PlistValue array = PlistValue::array();
    for (float v : values)
        array.push(PlistValue::real(v));
    return array;
}

}  // namespace

// Returns nullopt with a message in *error, if given, when the root or a known key has the wrong
// form. Unknown keys are ignored, and out-of-range numbers are clamped or normalized rather than
// refused.
std::optional<ParticleConfig> ParticleConfig::fromPlist(const PlistValue& root, std::string* error) {
    if (root.type() != PlistValue::Type::Dict) {
        if (error)
            *error = "the root must be a dict";
        return std::nullopt;
    }
    ParticleConfig c;
    ConfigReader r(root);
    // The reader deals in floats, so the count goes through one and is converted back only after
    // clamping.
    float maxParticles = static_cast<float>(c.maxParticles);
    r.number("maxParticles", maxParticles);
    r.number("duration", c.duration);
    r.number("emissionRate", c.emissionRate);
    r.number("life", c.life);
    r.number("lifeVariance", c.lifeVariance);
    r.number("startSize", c.startSize);
    r.number("startSizeVariance", c.startSizeVariance);
    r.number("endSize", c.endSize);
    r.number("endSizeVariance", c.endSizeVariance);
    r.color("startColor", c.startColor);
    r.color("startColorVariance", c.startColorVariance);
    r.color("endColor", c.endColor);
    r.color("endColorVariance", c.endColorVariance);
    r.number("speed", c.speed);
    r.number("speedVariance", c.speedVariance);
    r.number("angle", c.angle);
    r.number("angleVariance", c.angleVariance);
    r.vec2("gravity", c.gravity);
    r.number("radialAcceleration", c.radialAcceleration);
    r.number("radialAccelerationVariance", c.radialAccelerationVariance);
    r.number("tangentialAcceleration", c.tangentialAcceleration);
    r.number("tangentialAccelerationVariance", c.tangentialAccelerationVariance);
    r.vec2("positionVariance", c.positionVariance);
    r.number("startSpin", c.startSpin);
    r.number("startSpinVariance", c.startSpinVariance);
    r.number("endSpin", c.endSpin);
    r.number("endSpinVariance", c.endSpinVariance);
    r.string("texture", c.texture);

    std::string positionType = "free";
    r.string("positionType", positionType);
    if (positionType == "grouped")
        c.positionType = PositionType::GROUPED;
    else if (positionType != "free")
        r.fail("'positionType' must be \"free\" or \"grouped\"");

    std::string blend = "normal";
    r.string("blend", blend);
    if (blend == "additive")
        c.blend = {1, 1};  // colours are premultiplied: add them as they are
    else if (blend == "opaque")
        c.blend = BlendFunc::disabled();
    else if (blend != "normal")
        r.fail("'blend' must be \"normal\", \"additive\" or \"opaque\"");
    // Read after the named blend, so either factor can override its half of the preset.
    r.blendFactor("blendSource", c.blend.src);
    r.blendFactor("blendDestination", c.blend.dst);

    // One check is enough for all the reads above, since the first error is kept and the
    // half-filled config is dropped.
    if (!r.error().empty()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    // Clamped before the cast because converting a negative or too large float to unsigned is
    // undefined; -5 becomes 0.
    c.maxParticles =
        static_cast<unsigned>(std::clamp(maxParticles, 0.0f, static_cast<float>(kMaxParticlesLimit)));
    c.life = std::max(0.0f, c.life);
    c.lifeVariance = std::max(0.0f, c.lifeVariance);
    // Any negative duration means no end, and they all fold to -1. A duration of 0 is kept and
    // ends the emission in the first update.
    if (c.duration < 0)
        c.duration = -1;
    // The variances are not clamped here; emit clamps each varied colour instead.
    c.startColor = clamped(c.startColor);
    c.endColor = clamped(c.endColor);
    return c;
}

// Defaults are written out too, so the result does not depend on them when read back.
PlistValue ParticleConfig::toPlist() const {
    PlistValue d = PlistValue::dict();
    d.set("maxParticles", PlistValue::integer(maxParticles));
    d.set("duration", PlistValue::real(duration));
    d.set("emissionRate", PlistValue::real(emissionRate));
    d.set("life", PlistValue::real(life));
    d.set("lifeVariance", PlistValue::real(lifeVariance));
    d.set("startSize", PlistValue::real(startSize));
    d.set("startSizeVariance", PlistValue::real(startSizeVariance));
    d.set("endSize", PlistValue::real(endSize));
    d.set("endSizeVariance", PlistValue::real(endSizeVariance));
    d.set("startColor", numberArray({startColor.r, startColor.g, startColor.b, startColor.a}));
    d.set("startColorVariance", numberArray({startColorVariance.r, startColorVariance.g, startColorVariance.b,
                                             startColorVariance.a}));
    d.set("endColor", numberArray({endColor.r, endColor.g, endColor.b, endColor.a}));
    d.set("endColorVariance",
          numberArray({endColorVariance.r, endColorVariance.g, endColorVariance.b, endColorVariance.a}));
    d.set("speed", PlistValue::real(speed));
    d.set("speedVariance", PlistValue::real(speedVariance));
    d.set("angle", PlistValue::real(angle));
    d.set("angleVariance", PlistValue::real(angleVariance));
    d.set("gravity", numberArray({gravity.x, gravity.y}));
    d.set("radialAcceleration", PlistValue::real(radialAcceleration));
    d.set("radialAccelerationVariance", PlistValue::real(radialAccelerationVariance));
    d.set("tangentialAcceleration", PlistValue::real(tangentialAcceleration));
    d.set("tangentialAccelerationVariance", PlistValue::real(tangentialAccelerationVariance));
    d.set("positionVariance", numberArray({positionVariance.x, positionVariance.y}));
    d.set("startSpin", PlistValue::real(startSpin));
    d.set("startSpinVariance", PlistValue::real(startSpinVariance));
    d.set("endSpin", PlistValue::real(endSpin));
    d.set("endSpinVariance", PlistValue::real(endSpinVariance));
    d.set("positionType", PlistValue::string(positionType == PositionType::GROUPED ? "grouped" : "free"));
    if (!texture.empty())
        d.set("texture", PlistValue::string(texture));
    // The raw factors are written instead of a blend name, because a pair set by hand may have no
    // name; fromPlist applies them over its preset.
    d.set("blendSource", PlistValue::integer(blend.src));
    d.set("blendDestination", PlistValue::integer(blend.dst));
    return d;
}

// --- the default picture

Texture2D* defaultParticleTexture() {
    // Built on the first call and shared by every system that has no picture of its own.
    static Texture2D* dot = [] {
        constexpr int kSize = 32;
        Image image;
        image.width = image.height = kSize;
        image.rgba.resize(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Sampling at pixel centres keeps the dot symmetric: x = 0 gives -0.96875 and x =
                // 31 gives +0.96875. At (15, 15) the distance is about 0.044, so the alpha comes
                // to 233.
                float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
                float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                float a = (1 - d) * (1 - d);  // bright centre, soft edge, 0 at the rim
                uint8_t* px = &image.rgba[(static_cast<size_t>(y) * kSize + x) * 4];
                // Colour stays white out to the rim and only alpha falls off; this is straight
                // alpha, matching the image's premultiplied flag, which stays false.
                px[0] = px[1] = px[2] = 255;
                px[3] = static_cast<uint8_t>(a * 255 + 0.5f);
            }
        }
        Texture2D* texture = Texture2D::createWithImage(std::move(image), "particle-dot");
        texture->retain();  // kept for the process
        return texture;
    }();
    return dot;
}

// --- the system

ParticleSystem* ParticleSystem::create(const std::string& file) {
    return makeRef<ParticleSystem>(file);
}

ParticleSystem* ParticleSystem::createWithConfig(const ParticleConfig& config) {
    return makeRef<ParticleSystem>(config);
}

// Both failure paths return before any member is changed.
bool ParticleSystem::init(const std::string& file) {
    auto root = loadPlistFile(file);  // logs its own line when missing or malformed
    if (!root)
        return false;
    std::string error;
    auto config = ParticleConfig::fromPlist(*root, &error);
    if (!config) {
        log("particle: %s: %s", file.c_str(), error.c_str());
        return false;
    }
    file_ = file;
    // FNV-1a of the name: the same file gives the same effect on every run.
    uint64_t seed = 0xcbf29ce484222325ull;
    // The unsigned char keeps bytes above 127 from being sign-extended into the hash.
    for (unsigned char c : file)
        seed = (seed ^ c) * 0x100000001b3ull;
    setRandomSeed(seed);
    config_ = *config;
    // The slash is kept: "fx/fire.plist" gives "fx/", ready to have the picture's name appended. A
    // bare file name gives an empty directory.
    size_t slash = file.rfind('/');
    loadTexture(slash == std::string::npos ? std::string() : file.substr(0, slash + 1));
    return true;
}

bool ParticleSystem::init(const ParticleConfig& config) {
    config_ = config;
    // A config built in code has not been through fromPlist's clamp, so the limit is applied again
    // here.
    config_.maxParticles = std::min(config_.maxParticles, ParticleConfig::kMaxParticlesLimit);
    loadTexture({});
    return true;
}

// Living particles keep the values they were born with, while gravity and blend are read every
// frame and change at once. The running time and the active state are left alone.
void ParticleSystem::setConfig(const ParticleConfig& config) {
    bool newPicture = config.texture != config_.texture;
    config_ = config;
    config_.maxParticles = std::min(config_.maxParticles, ParticleConfig::kMaxParticlesLimit);
    // This cuts the end of the pool, which is not the youngest or the oldest, as update reorders
    // particles when one dies.
    if (particles_.size() > config_.maxParticles)
        particles_.resize(config_.maxParticles);
    if (newPicture) {
        size_t slash = file_.rfind('/');
        loadTexture(slash == std::string::npos ? std::string() : file_.substr(0, slash + 1));
    }
}

// A picture beside the particle file wins over one of the same name elsewhere on the search paths.
void ParticleSystem::loadTexture(const std::string& baseDirectory) {
    texture_ = nullptr;
    if (!config_.texture.empty()) {
        std::string beside = baseDirectory + config_.texture;
        const std::string& name =
            !baseDirectory.empty() && Files::instance().exists(beside) ? beside : config_.texture;
        texture_ = TextureCache::instance().addImage(name);
    }
    // Covers both a config without a picture and one whose picture gave no texture, so texture_
    // falls back to the dot.
    if (!texture_)
        texture_ = defaultParticleTexture();
}

// Living particles vanish at once. The random state runs on, so a restarted effect differs in
// detail from its first run.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
    Trace::emit("particles", {{"file", file_}, {"op", "restart"}});
}

// Only births stop: living particles play out their time, and with autoRemove_ the node leaves
// once the last one is gone.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
    Trace::emit("particles", {{"file", file_}, {"op", "stop"}});
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

float ParticleSystem::randomUnit() {
    // xorshift64*: small, fast, and private to this system.
    random_ ^= random_ >> 12;
    random_ ^= random_ << 25;
    random_ ^= random_ >> 27;
    // A float holds 24 bits exactly, so the largest result is (2^24 - 1) / 2^24 and the range is
    // [0, 1), with 1 never reached through rounding.
    uint64_t bits = (random_ * 0x2545F4914F6CDD1Dull) >> 40;  // 24 bits
    return static_cast<float>(bits) / static_cast<float>(1u << 24);
}

float ParticleSystem::randomSymmetric() {
    return randomUnit() * 2 - 1;
}

// Adds at most one particle. The random draws happen in a fixed order, so adding, dropping or
// moving one changes every later particle of a seeded effect.
void ParticleSystem::emit(const AffineTransform& world) {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(0.0f, c.life + c.lifeVariance * randomSymmetric());
    // The deltas below divide by the life, so a particle without any is not born. The caller still
    // counts it as a birth, which keeps its loop finite.
    if (p.timeToLive <= 0)
        return;
    p.position = {c.positionVariance.x * randomSymmetric(), c.positionVariance.y * randomSymmetric()};
    // A FREE particle remembers where the emitter stood in the world at its birth; a GROUPED one
    // stays relative to the node.
    p.origin = c.positionType == ParticleConfig::PositionType::FREE ? world.apply(Vec2{0, 0}) : Vec2{};
    auto vary = [&](float base, float variance) { return base + variance * randomSymmetric(); };
    // Clamped before the deltas are taken, so the fade runs between colours that can be shown: 0.9
    // varied by +0.3 starts at 1, not 1.2.
    Color4F start =
        clamped({vary(c.startColor.r, c.startColorVariance.r), vary(c.startColor.g, c.startColorVariance.g),
                 vary(c.startColor.b, c.startColorVariance.b), vary(c.startColor.a, c.startColorVariance.a)});
    Color4F end =
        clamped({vary(c.endColor.r, c.endColorVariance.r), vary(c.endColor.g, c.endColorVariance.g),
                 vary(c.endColor.b, c.endColorVariance.b), vary(c.endColor.a, c.endColorVariance.a)});
    float life = p.timeToLive;
    p.color = start;
    // Change per second: red going from 1 to 0 over a life of 2 seconds gives -0.5.
    p.colorDelta = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};
    p.size = std::max(0.0f, vary(c.startSize, c.startSizeVariance));
    // A negative end size means keeping the start size, so the delta is 0.
    float endSize = c.endSize < 0 ? p.size : std::max(0.0f, vary(c.endSize, c.endSizeVariance));
    p.sizeDelta = (endSize - p.size) / life;
    p.spin = vary(c.startSpin, c.startSpinVariance);
    p.spinDelta = (vary(c.endSpin, c.endSpinVariance) - p.spin) / life;
    float direction = vary(c.angle, c.angleVariance) * std::numbers::pi_v<float> / 180;
    float speed = vary(c.speed, c.speedVariance);
    // Angles run from +x towards +y: 0 moves along x, 90 along y.
    p.velocity = {std::cos(direction) * speed, std::sin(direction) * speed};
    p.radialAcceleration = vary(c.radialAcceleration, c.radialAccelerationVariance);
    p.tangentialAcceleration = vary(c.tangentialAcceleration, c.tangentialAccelerationVariance);
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // Written as a negation so that NaN is turned away too.
    if (!(dt > 0))
        return;
    // Age and move the living.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap and i stays put, so the moved one is still updated
            // in this pass. Removal is cheap, but the pool does not keep birth order.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        float length = p.position.length();
        // At the very centre there is no direction, so both the radial and the tangential pull are
        // zero there instead of dividing by zero.
        Vec2 radial = length > 1e-6f ? p.position * (1 / length) : Vec2{};
        // The radial direction turned by a quarter: (1, 0) becomes (0, 1), so a positive
        // tangential value swirls from +x towards +y.
        Vec2 tangential{-radial.y, radial.x};
        Vec2 acceleration =
            config_.gravity + radial * p.radialAcceleration + tangential * p.tangentialAcceleration;
        // Velocity first, then position with the new velocity; swapping the two would change every
        // path.
        p.velocity = p.velocity + acceleration * dt;
        p.position = p.position + p.velocity * dt;
        p.color = clamped({p.color.r + p.colorDelta.r * dt, p.color.g + p.colorDelta.g * dt,
                           p.color.b + p.colorDelta.b * dt, p.color.a + p.colorDelta.a * dt});
        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
        p.spin += p.spinDelta * dt;
        ++i;
    }
    // Give birth, only within what is left of the duration.
    if (active_) {
        double window = dt;
        // With duration 1, elapsed 0.95 and dt 0.1 the window is 0.05, so a rate of 100 adds 5
        // births instead of 10.
        if (config_.duration >= 0)
            window = std::clamp(config_.duration - elapsed_, 0.0, static_cast<double>(dt));
        // A negative rate is derived from the pool: 100 particles with a life of 2 seconds gives
        // 50 a second, enough to keep the pool about full.
        float rate = config_.emissionRate >= 0 ? config_.emissionRate
                                               : (config_.life > 0 ? config_.maxParticles / config_.life : 0);
        if (rate > 0 && window > 0 && config_.maxParticles > 0) {
            // Fractions carry over between frames: at 0.8 births a frame the first frame emits
            // none, and the second reaches 1.6, emits one and keeps 0.6.
            emitCounter_ += window * rate;
            AffineTransform world = getNodeToWorldTransform();
            // The small tolerance lets a sum such as ten times 0.1 count as a whole birth despite
            // rounding. Newborns come after the moving loop, so they are first drawn at their
            // birth place.
            while (emitCounter_ >= 1 - 1e-6 && particles_.size() < config_.maxParticles) {
                emit(world);
                emitCounter_ -= 1;
            }
            // A full pool does not bank births for later.
            if (particles_.size() >= config_.maxParticles)
                emitCounter_ = std::min(emitCounter_, 1.0);
        }
        elapsed_ += dt;
        if (config_.duration >= 0 && elapsed_ >= config_.duration - 1e-6)
            active_ = false;
    }
    if (!active_ && particles_.empty() && autoRemove_ && parent_) {
        // The extra reference pairs with the autorelease below, so the counts balance.
        retain();
        autorelease();  // removal may drop the last reference: let this frame's update return first
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& world) {
    quads_.clear();
    if (particles_.empty())
        return;
    quads_.reserve(particles_.size());
    bool free = config_.positionType == ParticleConfig::PositionType::FREE;
    // FREE particles keep their birth place but follow the emitter's current scale and rotation.
    AffineTransform linear = world;
    // The origin of a FREE particle is already a world position, so the emitter's translation must
    // not be applied again; moving the emitter leaves such particles behind.
    linear.tx = linear.ty = 0;
    for (const Particle& p : particles_) {
        if (p.size <= 0)
            continue;
        float half = p.size / 2;
        float radians = p.spin * std::numbers::pi_v<float> / 180;
        float cs = std::cos(radians), sn = std::sin(radians);
        // Spin is clockwise: rotate the corner offsets by -spin.
        auto place = [&](float x, float y) {
            // With a spin of 90, the offset (1, 0) becomes (0, -1): the right side turns
            // downwards.
            Vec2 local = p.position + Vec2{x * cs + y * sn, -x * sn + y * cs};
            return free ? p.origin + linear.apply(local) : world.apply(local);
        };
        float a = p.color.a;
        // Colour is multiplied by alpha and rounded to nearest: red 1 at alpha 0.5 gives 128. The
        // clamping in emit and update keeps each result within a byte.
        Color4B color{static_cast<uint8_t>(p.color.r * a * 255 + 0.5f),
                      static_cast<uint8_t>(p.color.g * a * 255 + 0.5f),
                      static_cast<uint8_t>(p.color.b * a * 255 + 0.5f), static_cast<uint8_t>(a * 255 + 0.5f)};
        if (getDisplayedOpacity() != 255 || getDisplayedColor() != Color3B::WHITE) {
            const Color3B& node = getDisplayedColor();
            uint8_t o = getDisplayedOpacity();
            // The colour is premultiplied, so the node's opacity must scale it as well as the
            // alpha. The largest product, 255 cubed, fits an int.
            color = {static_cast<uint8_t>(color.r * node.r * o / (255 * 255)),
                     static_cast<uint8_t>(color.g * node.g * o / (255 * 255)),
                     static_cast<uint8_t>(color.b * node.b * o / (255 * 255)),
                     static_cast<uint8_t>(color.a * o / 255)};
        }
        // v is 1 at the lower corners and 0 at the upper ones, because pictures are stored top row
        // first.
        quads_.push_back({{place(-half, -half), color, 0, 1},
                          {place(half, -half), color, 1, 1},
                          {place(-half, half), color, 0, 0},
                          {place(half, half), color, 1, 0}});
    }
    // Possible even with living particles, when all of them have shrunk to size 0.
    if (quads_.empty())
        return;
    QuadCommand command;
    command.globalZ = globalZOrder_;
    command.texture = texture_.get();
    command.program = getProgramState();
    command.blend = config_.blend;
    // Points into a member rather than a local, so the storage outlives this call; the next draw
    // of this system overwrites it.
    command.quads = quads_.data();
    command.count = quads_.size();
    renderer.addQuads(command);
}

}  // namespace engine
