/*
 * Puts its layer into a physics scene; setup is the base class's alone.
 */
#include "activities/game_play_scene_eating.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlaySceneEating::createScene() {
    return createPhysicsSceneWith<GamePlaySceneEating>();
}

bool GamePlaySceneEating::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
