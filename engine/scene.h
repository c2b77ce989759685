#pragma once
// Scene files: node trees drawn in the editor and the timelines that animate them.
//
//   // Build the tree and add it where the scene wants it.
//   engine::Node* root = engine::SceneReader::createNode("gamePalyScene1.csb");
//   if (!root) return false;                   // missing or broken file: already logged
//   layer->addChild(root, 0);
//
//   // The file's timeline, run on the root: its tracks name nodes relative to the root.
//   engine::ActionTimeline* timeline = engine::ActionTimeline::create("gamePalyScene1.csb");
//   root->runAction(timeline);                 // the root's action manager keeps it alive
//   timeline->play("handIndi", true);          // loop; traced as `timeline` {node, anim, loop}
//
//   // A character inside the tree driven by its skeleton file's timeline.
//   engine::Node* baby = root->getChildByName("baby");
//   engine::ActionTimeline* babyTimeline = engine::ActionTimeline::create("babySkeleton.csb");
//   baby->runAction(babyTimeline);
//   babyTimeline->play("happy", false);        // once: stays on its last frame
//   babyTimeline->setLastFrameCallFunc([=] { babyTimeline->play("breath", true); });
//
//   // Freeze on a frame; change pace.
//   timeline->gotoFrameAndPause(0);
//   timeline->setTimeSpeed(0.5f);
//
// Frames run at 60 per second times the speed: 2 frames per 1/30 s game frame. A node may run several
// timelines, each independent. Scene files are JSON text (docs/scene-files.md); each file is parsed once
// and shared by every tree and timeline made from it.
//
// scene_reader.h (trees), timeline.h (timelines), skeleton.h (characters and their bones),
// scene_file.h (the parsed form of a file).
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_reader.h"
#include "engine/scene/skeleton.h"
#include "engine/scene/timeline.h"
