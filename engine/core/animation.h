#pragma once
// Frame animation: a sprite shows a list of pictures one after another.
//
//   std::vector<std::string> frames;
//   for (int i = 0; i < 13; ++i) frames.push_back("babyAni/" + std::to_string(i) + ".png");
//   auto* animation = engine::Animation::create(frames, 0.1f);
//   sprite->runAction(engine::Animate::create(animation));   // 1.3 s, then the last frame stays
//
// Timing: with n frames, delay d and l loops the Animate lasts n * d * l seconds; frame i (0-based) of each
// loop is shown from i * d after the loop starts. The first frame is set in the frame the action starts.
//
// Missing pictures: the pictures are loaded when the Animation is made. A frame whose picture is missing or
// unreadable keeps its place in the timing but is skipped: the sprite keeps showing the frame before it.
// Each such frame gives the texture cache's one log line, when the Animation is made.
//
// Ownership: an Animation keeps its frames' textures alive, so purging the texture cache does not break an
// animation that is running or kept for later. An Animate keeps its Animation.
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/ref.h"
#include "engine/core/texture.h"

namespace engine {

class Sprite;

class Animation : public Ref {
  public:
    struct Frame {
        std::string file;
        RefPtr<Texture2D> texture;  // null: the picture is missing, the frame is skipped
    };

    // Null when there is no frame or the delay is not positive.
    static Animation* create(std::vector<std::string> frameFiles, float delayPerUnit, unsigned loops = 1);
    bool init(std::vector<std::string> frameFiles, float delayPerUnit, unsigned loops);

    const std::vector<Frame>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delay_; }
    unsigned getLoops() const { return loops_; }
    double getDuration() const { return static_cast<double>(frames_.size()) * delay_ * loops_; }

    Animation() = default;

  private:
    std::vector<Frame> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
};

// Runs an Animation on a Sprite target; on any other node it does nothing (one log line).
class Animate : public ActionInterval {
  public:
    static Animate* create(Animation* animation);  // null for a null animation
    bool init(Animation* animation);
    Animation* getAnimation() const { return animation_.get(); }

    void startWithTarget(Node* target) override;
    void update(double t) override;
    // The frame index shown at progress t (0 to 1), counting within a loop.
    size_t frameIndexAt(double t) const;

  private:
    RefPtr<Animation> animation_;
    Sprite* sprite_ = nullptr;  // the target, kept alive by the action manager
    size_t shown_ = SIZE_MAX;   // the frame set last, so a frame is set once, not every step
};

}  // namespace engine
