/*
 * Lets a host create the application, choose its first scene by class name and supply the two
 * server base addresses. Scene names are resolved through the scene registry.
 */
#include "game_entry.h"

#include <map>

#include "shell/app_delegate.h"
#include "shell/policy.h"
#include "shell/scene_registry.h"

namespace game {
namespace {
std::string promotionBaseAddress, siteBaseAddress;
}

AppDelegate* createApplication() {
    // Must come first: it constructs the object that getInstance then returns.
    lullabyNativeInit();
    return static_cast<AppDelegate*>(engine::Application::getInstance());
}

bool overrideFirstScene(AppDelegate* app, const std::string& className) {
    if (!app || !findSceneFactory(className))
        return false;
    // The name is captured by value because the factory runs later, during launch.
    app->setFirstSceneOverride([className] { return createSceneByName(className); });
    return true;
}

engine::Scene* createSceneByName(const std::string& className) {
    SceneFactory factory = findSceneFactory(className);
    return factory ? factory() : nullptr;
}

std::vector<std::string> sceneClassNames() {
    return registeredSceneNames();
}

void setServerBases(const std::string& promotionBase, const std::string& siteBase) {
    promotionBaseAddress = promotionBase;
    siteBaseAddress = siteBase;
}

// Returns a reference to the stored text, so a later setServerBases changes what the holder sees.
const std::string& promotionBase() {
    return promotionBaseAddress;
}
const std::string& siteBase() {
    return siteBaseAddress;
}

}  // namespace game
