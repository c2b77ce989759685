#include "shell/scene_registry.h"

#include <utility>

#include "activities/game_play_scene_baby_spa.h"
#include "activities/game_play_scene_cloth_washing.h"
#include "activities/game_play_scene_dinner_making.h"
#include "activities/game_play_scene_eating.h"
#include "activities/game_play_scene_first.h"
#include "activities/game_play_scene_item_finding.h"
#include "activities/game_play_scene_mommy_spa.h"
#include "activities/game_play_scene_playing.h"
#include "activities/game_play_scene_second.h"
#include "activities/game_play_scene_third.h"
#include "menus/game_play_scene_selection.h"
#include "menus/game_play_scene_snap_shot.h"
#include "menus/main_menu.h"
#include "menus/splash.h"
#include "shell/policy.h"

namespace {
const std::pair<const char*, SceneFactory> kScenes[] = {
    {"Policy", &Policy::createScene},
    {"Splash", &Splash::createScene},
    {"MainMenu", &MainMenu::createScene},
    {"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
    {"GamePlaySceneFirst", &GamePlaySceneFirst::createScene},
    {"GamePlaySceneSecond", &GamePlaySceneSecond::createScene},
    {"GamePlaySceneThird", &GamePlaySceneThird::createScene},
    {"GamePlaySceneEating", &GamePlaySceneEating::createScene},
    {"GamePlaySceneitemFinding", &GamePlaySceneitemFinding::createScene},
    {"GamePlaySceneMommySpa", &GamePlaySceneMommySpa::createScene},
    {"GamePlaySceneDinnerMaking", &GamePlaySceneDinnerMaking::createScene},
    {"GamePlayScenePlaying", &GamePlayScenePlaying::createScene},
    {"GamePlaySceneClothWashing", &GamePlaySceneClothWashing::createScene},
    {"GamePlaySceneBabySpa", &GamePlaySceneBabySpa::createScene},
    {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
};
}  // namespace

SceneFactory findSceneFactory(const std::string& className) {
    for (const auto& [name, factory] : kScenes)
        if (className == name)
            return factory;
    return nullptr;
}

std::vector<std::string> registeredSceneNames() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : kScenes)
        names.emplace_back(name);
    return names;
}
