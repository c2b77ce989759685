/*
 * Has the shared template build scene and layer; init ignores the world it receives.
 */
#include "activities/game_play_scene_dinner_making.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlaySceneDinnerMaking::createScene() {
    return createPhysicsSceneWith<GamePlaySceneDinnerMaking>();
}

bool GamePlaySceneDinnerMaking::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
