#pragma once
// What a host needs from the game: the application object, the scene classes by name, and the server
// addresses it was given.
#include <string>
#include <vector>

#include "engine/core.h"

class AppDelegate;

namespace game {

// Runs the native start-up entry and returns the one application object.
AppDelegate* createApplication();
// Makes `className` the first scene of the launch; false when the game has no scene of that name.
bool overrideFirstScene(AppDelegate* app, const std::string& className);
// A new scene of the named class, or null.
engine::Scene* createSceneByName(const std::string& className);
std::vector<std::string> sceneClassNames();
// The promotion server's and the privacy site's base addresses ("" = none: every fetch fails at once).
void setServerBases(const std::string& promotionBase, const std::string& siteBase);
const std::string& promotionBase();
const std::string& siteBase();
// What the Java layer hands to the native entry point of the bridge (the host's `java` script command).
void deliverJavaMessage(const std::string& text);

}  // namespace game
