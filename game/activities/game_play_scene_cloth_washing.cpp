/*
 * Makes a physics scene for its layer, whose init only runs the base class's.
 */
#include "activities/game_play_scene_cloth_washing.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlaySceneClothWashing::createScene() {
    return createPhysicsSceneWith<GamePlaySceneClothWashing>();
}

bool GamePlaySceneClothWashing::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
