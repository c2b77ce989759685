/*
 * Wraps its layer in a physics scene; init leaves the world unused.
 */
#include "activities/game_play_scene_baby_spa.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlaySceneBabySpa::createScene() {
    return createPhysicsSceneWith<GamePlaySceneBabySpa>();
}

bool GamePlaySceneBabySpa::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
