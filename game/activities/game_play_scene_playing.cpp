/*
 * Puts the layer into a physics scene, with loadAd::init as its whole set-up.
 */
#include "activities/game_play_scene_playing.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlayScenePlaying::createScene() {
    return createPhysicsSceneWith<GamePlayScenePlaying>();
}

bool GamePlayScenePlaying::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
