/*
 * Hosts the layer in a physics scene; its init ignores the world and just runs loadAd::init.
 */
#include "activities/game_play_scene_item_finding.h"

#include "activities/activity_scaffold.h"

engine::Scene* GamePlaySceneitemFinding::createScene() {
    return createPhysicsSceneWith<GamePlaySceneitemFinding>();
}

bool GamePlaySceneitemFinding::init(engine::PhysicsWorld*) {
    return loadAd::init();
}
