#pragma once
// ActionTimeline: a scene file's timeline run as an action on a node.
//
// Who keeps it alive: like every action, the node's action manager while it runs on the node (it never
// finishes by itself, so that is until the node's actions are stopped or the node is cleaned up). Game
// classes keep a plain pointer, or a RefPtr when they must outlive a stopAllActions on the node.
// A timeline runs on one node at a time: make one per node (they share the parsed file).
//
// Frames: the play head moves at the file's fps (60) times the time speed, driven by the action steps the
// director gives, so a 1/30 s game frame moves it 2 frames at speed 1. Fractions carry over between steps.
// Only whole frames are shown. The play head changes the nodes only when it moves: while the timeline is
// paused or stopped, or after a non-looping animation has ended, the game may move the same nodes freely.
//
// Tracks resolve relative to the node the timeline runs on ("a/b" = child b of child a, "" = that node),
// looked up by name each time they apply, so a timeline made from a skeleton file drives a character node
// inside another tree, and a missing node is simply skipped.
//
// A keyframe with tween true blends linearly to the next keyframe (position, scale, rotation, opacity);
// otherwise its value holds until the next keyframe, and is set once when the play head enters it. Before
// a track's first keyframe the track leaves its node alone. A jump (play, goto) sets every track's value at
// the new frame; a loop's wrap to its first frame is an ordinary move. Pictures apply to Sprites only.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/action.h"
#include "engine/scene/scene_file.h"

namespace engine {

class Node;

// A keyframe of an "event" track reached by the play head.
struct FrameEvent {
    std::string name;  // the keyframe's value
    int frame = 0;
    Node* node = nullptr;  // the track's node, found from the timeline's node; null when it is missing
};

class ActionTimeline : public Action {
  public:
    // The timeline of a scene file (found through the search paths; the file is parsed once and shared).
    // Null, with one log line naming the file, when the file is missing or malformed. A file without a
    // "timeline" gives an empty timeline (no animations).
    static ActionTimeline* create(const std::string& file);
    bool init(const std::string& file);

    // --- named animations
    // Plays the named animation from its first frame; with loop false it stops on its last frame and the
    // last-frame callback fires. Replaces whatever played before. An unknown name logs a line and changes
    // nothing. Traced as `timeline` {node, anim, loop}, node being the names from the scene down to the
    // timeline's node joined by "/" (unnamed nodes left out).
    void play(const std::string& animationName, bool loop);
    bool isAnimationInfoExists(const std::string& animationName) const;
    // Null when there is no such animation.
    const AnimationInfo* getAnimationInfo(const std::string& animationName) const;
    const std::vector<AnimationInfo>& getAnimationInfos() const { return data_->timeline.animations; }
    // The animation play() started last ("" after gotoFrameAndPlay).
    const std::string& getCurrentAnimationName() const { return animationName_; }

    // --- frames (clamped to 0 .. getDuration())
    // Shows the frame and stops there.
    void gotoFrameAndPause(int frame);
    // Shows the frame and plays from it to the end of the timeline (looping back to `frame` when loop).
    void gotoFrameAndPlay(int frame, bool loop = true);
    // Shows `startFrame` and plays on to `endFrame` (looping back to `startFrame` when loop).
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);

    // Freeze where it is; resume() goes on from there (not after a non-looping animation has ended). After
    // gotoFrameAndPause to a frame outside the animation, resume() plays on to the end of the timeline.
    void pause();
    void resume();
    // Freezes where it is, like pause(); play() or a goto starts it again.
    void stopAnimation() { pause(); }
    bool isPlaying() const { return playing_; }
    bool isLooping() const { return loop_; }

    // Frames per second multiplier; 1 is the file's own pace. Negative speeds count as 0.
    void setTimeSpeed(float speed);
    float getTimeSpeed() const { return speed_; }

    int getCurrentFrame() const { return currentFrame_; }
    int getStartFrame() const { return startFrame_; }
    int getEndFrame() const { return endFrame_; }
    int getDuration() const { return data_->timeline.duration; }
    double getFps() const { return data_->timeline.fps; }
    const std::string& getFileName() const { return data_->name; }

    // --- callbacks (run on the main thread from the action step; they may play, goto or remove the node)
    // When a non-looping animation reaches its last frame.
    void setLastFrameCallFunc(std::function<void()> callback) { lastFrameCallback_ = std::move(callback); }
    void clearLastFrameCallFunc() { lastFrameCallback_ = nullptr; }
    // For each "event" keyframe the play head reaches while playing (including the frame play starts on).
    void setFrameEventCallFunc(std::function<void(const FrameEvent&)> callback) {
        frameEventCallback_ = std::move(callback);
    }
    void clearFrameEventCallFunc() { frameEventCallback_ = nullptr; }

    // --- the action
    void startWithTarget(Node* target) override;
    void step(double dt) override;
    bool isDone() const override { return false; }

    ActionTimeline() = default;

  private:
    // The action manager's detach hook (the node's actions were stopped). Private so that game code,
    // meaning "freeze", calls stopAnimation() instead: detaching a running timeline by hand would leave
    // it registered without a node.
    void stop() override;
    void jumpTo(int frame);
    void applyFrame(bool everyTrack);
    // Moves the play head on by whole frames; true when a non-looping animation has reached its end.
    bool advanceBy(double frames, std::vector<FrameEvent>& events);
    // The events of frames from..to (both included), in frame order.
    void collectEvents(int from, int to, std::vector<FrameEvent>& out) const;
    void emitPlayTraces();
    int clampFrame(int frame) const;

    std::shared_ptr<const SceneFileData> data_;
    std::vector<int> appliedKey_;  // per track: the keyframe last applied (-1 none)
    int currentFrame_ = 0;
    int startFrame_ = 0;
    int endFrame_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    bool shown_ = false;            // a play or goto happened: the target shows currentFrame_
    bool eventsAtCurrent_ = false;  // the frame play started on still has to fire its events
    float speed_ = 1;
    double frameClock_ = 0;  // frames owed to the play head, below one
    unsigned jumps_ = 0;     // lets a step notice that a callback played or jumped...
    unsigned stops_ = 0;     // ...or stopped it
    std::string animationName_;
    std::vector<std::pair<std::string, bool>> pendingTraces_;  // plays not traced yet: no node so far
    std::function<void()> lastFrameCallback_;
    std::function<void(const FrameEvent&)> frameEventCallback_;
};

// The names from the scene down to `node` joined by "/", unnamed nodes left out.
std::string scenePathOf(const Node* node);

}  // namespace engine
