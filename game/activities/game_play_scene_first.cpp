#include "activities/game_play_scene_first.h"

engine::Scene* GamePlaySceneFirst::createScene() {
    return createSceneWith<GamePlaySceneFirst>();
}

bool GamePlaySceneFirst::init() {
    return loadAd::init();
}
