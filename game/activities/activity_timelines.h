#pragma once
// Null-safe steps on the timelines of scene files, as every activity drives them: a node or a timeline
// missing from a scene file leaves the step out and the activity goes on.
//
//   engine::ActionTimeline* baby = attachTimeline(root->getChildByName("baby"), "babySkeletonScene2.csb");
//   playTimeline(baby, "crying", true);
//   freezeTimeline(mainTimeline);           // on its first frame, paused
//   pauseTimeline(mainTimeline);            // where it is
//
// The node's action manager keeps an attached timeline alive; the pointers are plain.
#include "engine/core.h"
#include "engine/scene.h"

// Runs a new timeline of `file` on the node and returns it (null when either is missing).
inline engine::ActionTimeline* attachTimeline(engine::Node* node, const char* file) {
    if (!node)
        return nullptr;
    engine::ActionTimeline* timeline = engine::ActionTimeline::create(file);
    if (timeline)
        node->runAction(timeline);
    return timeline;
}

inline void playTimeline(engine::ActionTimeline* timeline, const char* animation, bool loop) {
    if (timeline)
        timeline->play(animation, loop);
}

inline void pauseTimeline(engine::ActionTimeline* timeline) {
    if (timeline)
        timeline->pause();
}

// Stops the timeline on `frame` (the first one unless given).
inline void freezeTimeline(engine::ActionTimeline* timeline, int frame = 0) {
    if (timeline)
        timeline->gotoFrameAndPause(frame);
}
