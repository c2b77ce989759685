#include "activities/game_play_scene_second.h"

engine::Scene* GamePlaySceneSecond::createScene() {
    return createSceneWith<GamePlaySceneSecond>();
}

bool GamePlaySceneSecond::init() {
    return loadAd::init();
}
