#pragma once
// The scene classes by name, for the host's --start and for tests.
#include <string>
#include <vector>

#include "engine/core.h"

using SceneFactory = engine::Scene* (*)();

SceneFactory findSceneFactory(const std::string& className);
std::vector<std::string> registeredSceneNames();
