/*
 * Wraps the layer in a physics scene and leaves all set-up to loadAd::init.
 */
#include "activities/game_play_scene_mommy_spa.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlaySceneMommySpa::createScene() {
    return createPhysicsSceneWith<GamePlaySceneMommySpa>();
}

bool GamePlaySceneMommySpa::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
