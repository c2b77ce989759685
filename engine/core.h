#pragma once
// The engine core: objects and their lifetime, the scene graph, actions, the scheduler and the director.
//
//   auto* scene = engine::Scene::create();           // autoreleased: lives to the end of the frame...
//   auto* sprite = engine::Sprite::create("home.png");
//   scene->addChild(sprite, 1);                       // ...unless a parent keeps it
//   sprite->runAction(engine::Sequence::create({engine::DelayTime::create(0.4f),
//                                               engine::CallFunc::create(sprite, f)}));
//   engine::Director::instance().runWithScene(scene);
//   for (;;) engine::Director::instance().mainLoop(); // the host's frame loop
//
// ref.h (lifetime), node.h (tree, transforms, hooks), actions.h (the action family), scheduler.h (frame
// order), director.h (scenes, view, clock), trace.h, log.h, random.h, files.h, image.h, texture.h.
// What is drawn: sprite.h (pictures), animation.h (frame animations), progress_timer.h (bars and their
// actions), particle.h (particle systems), plist.h (the property lists their files are written in).
// value.h: reference-counted text, numbers, arrays and dictionaries (the bridge's message parameters).
#include "engine/core/action.h"
#include "engine/core/actions.h"
#include "engine/core/animation.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/files.h"
#include "engine/core/geometry.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/particle.h"
#include "engine/core/physics.h"
#include "engine/core/plist.h"
#include "engine/core/progress_timer.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/renderer.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/core/sprite.h"
#include "engine/core/texture.h"
#include "engine/core/trace.h"
#include "engine/core/value.h"
