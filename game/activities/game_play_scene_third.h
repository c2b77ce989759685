#pragma once
// GamePlaySceneThird: activity 3, the morning routine. Until its tasks are built this is an empty physics
// scene of its class, so the chooser, the level-complete popup and the next button of the activity before it
// can start it.
#include "engine/core.h"
#include "shell/scene_base.h"

class GamePlaySceneThird : public loadAd {
  public:
    static engine::Scene* createScene();
    // The physics activities' build step takes their scene's world.
    bool init(engine::PhysicsWorld* world);
    using loadAd::init;
};
