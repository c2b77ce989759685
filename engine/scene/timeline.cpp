/*
 * Plays the keyframes of a parsed scene file on a target node and the named nodes below it. play()
 * and the goto calls go through jumpTo(), which shows the frame at once or, without a target,
 * leaves it for startWithTarget(). step() turns elapsed time into whole frames, advanceBy() moves
 * the current frame and gathers the events passed, and applyFrame() writes track values to the
 * nodes. Callbacks run last, after the nodes have moved, and may jump or stop the timeline; step()
 * notices this through the counters jumps_ and stops_.
 */
#include "engine/scene/timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/sprite.h"
#include "engine/core/trace.h"

namespace engine {
namespace {

// Markers for appliedKey_, below 0 so that neither equals a real key index. keyAt() produces -1 by
// arithmetic, so kBeforeFirstKey has to stay -1.
constexpr int kNeverApplied = -2;
constexpr int kBeforeFirstKey = -1;

// Walks one child name per step, anew at each use, so no node pointer is kept between frames. A
// track without steps means the start node itself; a missing name gives null.
Node* resolve(Node* from, const Track& track) {
    Node* node = from;
    for (const std::string& step : track.steps) {
        if (!node)
            break;
        node = node->getChildByName(step);
    }
    return node;
}

// The keyframe in force at `frame`: the last one at or before it, or kBeforeFirstKey.
int keyAt(const Track& track, int frame) {
    // With keys at 0, 10 and 20, frame 15 finds the key at 20, index 2, and returns 1. A frame
    // before the first key finds index 0 and returns -1.
    auto after = std::upper_bound(track.keys.begin(), track.keys.end(), frame,
                                  [](int f, const Keyframe& key) { return f < key.frame; });
    return static_cast<int>(after - track.keys.begin()) - 1;
}

bool blends(TrackProperty property) {
    return property != TrackProperty::Visible && property != TrackProperty::Picture &&
           property != TrackProperty::Event;
}

// Both values come from the same track, so they hold the same type. Rotation is blended as a plain
// number: 350 to 10 at t = 0.5 gives 180.
KeyValue blend(const KeyValue& from, const KeyValue& to, float t) {
    if (auto* a = std::get_if<Vec2>(&from)) {
        const Vec2& b = std::get<Vec2>(to);
        return Vec2{a->x + (b.x - a->x) * t, a->y + (b.y - a->y) * t};
    }
    if (auto* a = std::get_if<float>(&from))
        return *a + (std::get<float>(to) - *a) * t;
    return from;
}

// The parser's valueOf() fixes which type each property holds, and std::get relies on that. A
// picture for a node that is not a Sprite is ignored.
void setValue(Node* node, TrackProperty property, const KeyValue& value) {
    switch (property) {
        case TrackProperty::Position:
            node->setPosition(std::get<Vec2>(value));
            break;
        case TrackProperty::Scale: {
            const Vec2& s = std::get<Vec2>(value);
            node->setScale(s.x, s.y);
            break;
        }
        case TrackProperty::Rotation:
            node->setRotation(std::get<float>(value));
            break;
        case TrackProperty::Opacity:
            node->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(std::get<float>(value)), 0L, 255L)));
            break;
        case TrackProperty::Visible:
            node->setVisible(std::get<bool>(value));
            break;
        case TrackProperty::Picture:
            if (auto* sprite = dynamic_cast<Sprite*>(node))
                sprite->setTexture(std::get<std::string>(value));
            break;
        case TrackProperty::Event:
            break;
    }
}

}  // namespace

// Collects names from the node up to the root, then joins them in reverse. Unnamed nodes are left
// out, so "scene", an unnamed layer and "door" give "scene/door"; a null node gives an empty path.
std::string scenePathOf(const Node* node) {
    std::vector<const std::string*> names;
    for (const Node* n = node; n; n = n->getParent())
        if (!n->getName().empty())
            names.push_back(&n->getName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += **it;
    }
    return path;
}

ActionTimeline* ActionTimeline::create(const std::string& file) {
    return makeRef<ActionTimeline>(file);
}

bool ActionTimeline::init(const std::string& file) {
    // The shared pointer keeps this parse alive even if the cache is purged or the file changes.
    // Other methods use data_ without a null test, so a timeline whose init() failed must not be
    // played.
    data_ = loadSceneFile(file);
    if (!data_)
        return false;
    // One slot for each entry of timeline.tracks, matched by index.
    appliedKey_.assign(data_->timeline.tracks.size(), kNeverApplied);
    endFrame_ = data_->timeline.duration;
    return true;
}

int ActionTimeline::clampFrame(int frame) const {
    return std::clamp(frame, 0, getDuration());
}

bool ActionTimeline::isAnimationInfoExists(const std::string& animationName) const {
    return getAnimationInfo(animationName) != nullptr;
}

const AnimationInfo* ActionTimeline::getAnimationInfo(const std::string& animationName) const {
    return data_->timeline.findAnimation(animationName);
}

void ActionTimeline::play(const std::string& animationName, bool loop) {
    const AnimationInfo* info = getAnimationInfo(animationName);
    if (!info) {
        log("timeline \"%s\" has no animation \"%s\"", getFileName().c_str(), animationName.c_str());
        return;
    }
    animationName_ = animationName;
    startFrame_ = clampFrame(info->startIndex);
    endFrame_ = clampFrame(info->endIndex);
    loop_ = loop;
    playing_ = true;
    // advanceBy() gathers events from the frame after the current one, so the start frame's own
    // events need this flag; the next step() fires them.
    eventsAtCurrent_ = true;
    jumpTo(startFrame_);
    // The trace contains the target's path, so without a target it waits here until
    // startWithTarget().
    pendingTraces_.emplace_back(animationName, loop);
    if (target_)
        emitPlayTraces();
}

void ActionTimeline::gotoFrameAndPause(int frame) {
    playing_ = false;
    // Cancels start-frame events still waiting from an earlier play, so that resume() does not
    // fire them.
    eventsAtCurrent_ = false;
    jumpTo(frame);
    // resume() goes on in the same animation, or to the end of the timeline from a frame outside it.
    if (currentFrame_ < startFrame_ || currentFrame_ > endFrame_) {
        startFrame_ = 0;
        endFrame_ = getDuration();
        loop_ = false;
    }
}

void ActionTimeline::gotoFrameAndPlay(int frame, bool loop) {
    gotoFrameAndPlay(frame, getDuration(), loop);
}

void ActionTimeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    animationName_.clear();
    startFrame_ = clampFrame(startFrame);
    // An end before the start shrinks the range to one frame: 30 to 10 plays as 30 to 30.
    endFrame_ = std::max(startFrame_, clampFrame(endFrame));
    loop_ = loop;
    playing_ = true;
    eventsAtCurrent_ = true;
    jumpTo(startFrame_);
}

void ActionTimeline::stop() {
    ++stops_;
    Action::stop();
}

void ActionTimeline::pause() {
    // frameClock_ is kept, so resume() goes on from the same fraction of a frame.
    playing_ = false;
}

void ActionTimeline::resume() {
    // Without this test the next whole frame would count as reaching the end again and repeat the
    // last-frame callback.
    if (!loop_ && currentFrame_ >= endFrame_)
        return;  // the animation is over; play it again instead
    playing_ = true;
}

void ActionTimeline::setTimeSpeed(float speed) {
    // A negative or NaN speed becomes 0, so the clock does not run backwards.
    speed_ = speed > 0 ? speed : 0;
}

void ActionTimeline::jumpTo(int frame) {
    currentFrame_ = clampFrame(frame);
    frameClock_ = 0;
    // Tells startWithTarget() that a frame has been chosen and must be applied.
    shown_ = true;
    ++jumps_;
    if (target_)
        applyFrame(true);
}

void ActionTimeline::applyFrame(bool everyTrack) {
    Node* target = target_;
    if (!target)
        return;
    const auto& tracks = data_->timeline.tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& track = tracks[i];
        int key = keyAt(track, currentFrame_);
        if (key == kBeforeFirstKey) {
            // Recorded so that a loop can apply the key again: a track whose only key is at frame
            // 5 drops from key 0 to -1 at the wrap, and reaching frame 5 then counts as a change.
            appliedKey_[i] = kBeforeFirstKey;
            continue;
        }
        const Keyframe& current = track.keys[static_cast<size_t>(key)];
        bool tweening =
            current.tween && blends(track.property) && static_cast<size_t>(key) + 1 < track.keys.size();
        // A held value is written once, when its key comes into force, so what other code sets on
        // the node lasts until the next key or jump.
        if (!everyTrack && !tweening && appliedKey_[i] == key)
            continue;
        appliedKey_[i] = key;
        Node* node = resolve(target, track);
        if (!node)
            continue;
        if (tweening) {
            const Keyframe& next = track.keys[static_cast<size_t>(key) + 1];
            // Keys at 10 and 20 give t = 0.5 on frame 15. The divisor is at least 1, because the
            // parser keeps one key per frame in rising order.
            float t = static_cast<float>(currentFrame_ - current.frame) /
                      static_cast<float>(next.frame - current.frame);
            setValue(node, track.property, blend(current.value, next.value, t));
        } else {
            setValue(node, track.property, current.value);
        }
    }
}

void ActionTimeline::collectEvents(int from, int to, std::vector<FrameEvent>& out) const {
    // Only the part added here is sorted, so events gathered before a loop's wrap stay ahead of
    // those after it. Both ends of the range are included, and a range with from above to adds
    // nothing.
    size_t first = out.size();
    for (const Track& track : data_->timeline.events) {
        auto begin = std::lower_bound(track.keys.begin(), track.keys.end(), from,
                                      [](const Keyframe& key, int f) { return key.frame < f; });
        for (auto key = begin; key != track.keys.end() && key->frame <= to; ++key)
            out.push_back(FrameEvent{std::get<std::string>(key->value), key->frame, resolve(target_, track)});
    }
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const FrameEvent& a, const FrameEvent& b) { return a.frame < b.frame; });
}

void ActionTimeline::emitPlayTraces() {
    std::string path = scenePathOf(target_);
    for (auto& [name, loop] : pendingTraces_)
        Trace::emit("timeline", {{"node", path}, {"anim", name}, {"loop", loop}});
    pendingTraces_.clear();
}

// Expects a whole number of frames, at least 1. Returns true when a run without looping is at its
// end; a looping one returns false.
bool ActionTimeline::advanceBy(double frames, std::vector<FrameEvent>& events) {
    int from = currentFrame_;
    if (!loop_) {
        double left = endFrame_ - from;
        // The comparison is done in double before the cast, so a very long step cannot overflow
        // int.
        currentFrame_ = frames >= left ? endFrame_ : from + static_cast<int>(frames);
        collectEvents(from + 1, currentFrame_, events);
        if (currentFrame_ != from)
            applyFrame(false);
        return currentFrame_ == endFrame_;
    }
    // Looping: the frame after the end is the start. However fast the pace, events fire for at most one
    // whole round in between. A wrap is an ordinary move: a second timeline on the node keeps what it set,
    // unless this one reaches a key of the same track.
    double round = endFrame_ - startFrame_ + 1;
    // In the range 10 to 19 a round is 10 frames. From frame 18, 4 more frames reach 12, whose
    // remainder 2 lands on frame 12, after the events of 19 and then of 10 to 12.
    double reached = (from - startFrame_) + frames;
    if (reached < round) {
        currentFrame_ = from + static_cast<int>(frames);
        collectEvents(from + 1, currentFrame_, events);
    } else {
        currentFrame_ = startFrame_ + static_cast<int>(std::fmod(reached, round));
        collectEvents(from + 1, endFrame_, events);
        if (reached >= 2 * round)
            collectEvents(startFrame_, endFrame_, events);
        collectEvents(startFrame_, currentFrame_, events);
    }
    applyFrame(false);
    return false;
}

void ActionTimeline::startWithTarget(Node* target) {
    // Comes first because the calls below work on target_.
    Action::startWithTarget(target);
    if (shown_)
        applyFrame(true);
    if (!pendingTraces_.empty())
        emitPlayTraces();
}

void ActionTimeline::step(double dt) {
    if (!target_ || !playing_)
        return;
    // A callback may drop the last other reference to this timeline.
    RefPtr<ActionTimeline> keepAlive(this);
    std::vector<FrameEvent> events;
    if (eventsAtCurrent_) {
        eventsAtCurrent_ = false;
        collectEvents(currentFrame_, currentFrame_, events);
    }
    // At 60 fps and speed 1, a dt of 0.02 adds 1.2 frames: one is played and 0.2 stays for the
    // next step.
    frameClock_ += dt * getFps() * speed_;
    double owed = std::floor(frameClock_ + kTimeEpsilon);
    bool ended = false;
    if (owed >= 1) {
        // kTimeEpsilon lets a clock just short of a whole frame count as full, which would
        // otherwise leave a tiny negative rest.
        frameClock_ = std::max(0.0, frameClock_ - owed);
        ended = advanceBy(owed, events);
        if (ended) {
            // Cleared before the callbacks run, so one that starts playback again is not
            // overridden.
            playing_ = false;
            frameClock_ = 0;
        }
    }
    // If a callback jumps, replays or stops, the remaining events and the last-frame call belong
    // to the old run and are dropped. pause() changes neither counter, so after it the rest still
    // fire.
    unsigned jumps = jumps_;
    unsigned stops = stops_;
    for (const FrameEvent& event : events) {
        if (!frameEventCallback_)
            break;
        auto callback = frameEventCallback_;  // the callback may replace itself
        callback(event);
        if (jumps_ != jumps || stops_ != stops)
            return;
    }
    if (ended && lastFrameCallback_) {
        auto callback = lastFrameCallback_;
        callback();
    }
}

}  // namespace engine
