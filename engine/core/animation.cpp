/*
 * Plays a list of pictures on a sprite by turning an action's progress into a frame number. An
 * Animation is built once with its textures already loaded, and an Animate holds it and sets
 * textures on the target. Each update converts progress to elapsed time, then to a count of
 * delays, then to an index within the loop, and touches the sprite when that index changes.
 */
#include "engine/core/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/sprite.h"

namespace engine {

Animation* Animation::create(std::vector<std::string> frameFiles, float delayPerUnit, unsigned loops) {
    return makeRef<Animation>(std::move(frameFiles), delayPerUnit, loops);
}

bool Animation::init(std::vector<std::string> frameFiles, float delayPerUnit, unsigned loops) {
    // Written as a negated comparison so that a NaN delay is refused along with zero and negative
    // ones.
    if (frameFiles.empty() || !(delayPerUnit > 0))
        return false;
    delay_ = delayPerUnit;
    loops_ = std::max(1u, loops);
    frames_.reserve(frameFiles.size());
    for (std::string& file : frameFiles) {
        // A missing picture is logged once, by the cache; its frame keeps its place in the timing.
        Texture2D* texture = TextureCache::instance().addImage(file);
        frames_.push_back({std::move(file), texture});
    }
    return true;
}

Animate* Animate::create(Animation* animation) {
    return animation ? makeRef<Animate>(animation) : nullptr;
}

bool Animate::init(Animation* animation) {
    animation_ = animation;
    return initWithDuration(animation->getDuration());
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    // No real index equals this value, so a restarted action sets its first frame again.
    shown_ = SIZE_MAX;
    if (!sprite_ && target)
        log("animation: the target is not a sprite");
}

size_t Animate::frameIndexAt(double t) const {
    size_t count = animation_->getFrames().size();
    double elapsed = std::clamp(t, 0.0, 1.0) * duration_;
    double unit = std::floor((elapsed + kTimeEpsilon) / animation_->getDelayPerUnit());
    size_t total = count * animation_->getLoops();
    // At t = 1 the unit reaches the total, and without the limit the modulo would wrap to frame 0.
    // With 3 frames and 2 loops, unit 4 gives index 1, and unit 6 is held at 5, which gives 2, the
    // last frame.
    size_t index = std::min(static_cast<size_t>(std::max(0.0, unit)), total - 1);
    return index % count;
}

void Animate::update(double t) {
    if (!sprite_)
        return;
    size_t index = frameIndexAt(t);
    if (index == shown_)
        return;
    shown_ = index;
    if (Texture2D* texture = animation_->getFrames()[index].texture.get())
        sprite_->setTexture(texture);
}

}  // namespace engine
