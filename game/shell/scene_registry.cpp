#include "shell/scene_registry.h"

#include <utility>

#include "menus/main_menu.h"
#include "menus/splash.h"
#include "shell/policy.h"

namespace {
const std::pair<const char*, SceneFactory> kScenes[] = {
    {"Policy", &Policy::createScene},
    {"Splash", &Splash::createScene},
    {"MainMenu", &MainMenu::createScene},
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
