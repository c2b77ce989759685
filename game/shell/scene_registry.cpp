/*
 * Maps scene class names to the functions that create the scenes. Both lookups go through one
 * list, built on first use from the menus, the numbered activities and the photo scene, so names
 * and factories cannot drift apart.
 */
#include "shell/scene_registry.h"

#include <iterator>
#include <utility>
#include <vector>

#include "activities/activity_scaffold.h"
#include "menus/game_play_scene_selection.h"
#include "menus/game_play_scene_snap_shot.h"
#include "menus/main_menu.h"
#include "menus/splash.h"
#include "shell/policy.h"

namespace {
using Entry = std::pair<const char*, SceneFactory>;

// In play order: the menus before the activities, the activities (from the scaffold's table), the photo.
const Entry kBeforeActivities[] = {
    {"Policy", &Policy::createScene},
    {"Splash", &Splash::createScene},
    {"MainMenu", &MainMenu::createScene},
    {"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
};
const Entry kAfterActivities[] = {
    {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
};

const std::vector<Entry>& scenes() {
    // Built once, on the first call, and kept until exit. Entries hold plain name pointers, so the
    // activity names must last as long.
    static const std::vector<Entry> all = [] {
        std::vector<Entry> list(std::begin(kBeforeActivities), std::end(kBeforeActivities));
        // Both ends of the activity range are included.
        for (int number = kFirstActivity; number <= kLastActivity; ++number)
            list.emplace_back(activityClassName(number), activitySceneFactory(number));
        list.insert(list.end(), std::begin(kAfterActivities), std::end(kAfterActivities));
        return list;
    }();
    return all;
}
}  // namespace

// The match is exact, including case; an unknown name gives null, which callers must check before
// calling.
SceneFactory findSceneFactory(const std::string& className) {
    for (const auto& [name, factory] : scenes())
        if (className == name)
            return factory;
    return nullptr;
}

std::vector<std::string> registeredSceneNames() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : scenes())
        names.emplace_back(name);
    return names;
}
