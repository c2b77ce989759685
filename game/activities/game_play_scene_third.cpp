/*
 * Builds a physics scene whose init leaves the world unused and defers to loadAd.
 */
#include "activities/game_play_scene_third.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlaySceneThird::createScene() {
    return createPhysicsSceneWith<GamePlaySceneThird>();
}

bool GamePlaySceneThird::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
