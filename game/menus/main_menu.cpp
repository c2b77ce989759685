#include "menus/main_menu.h"

engine::Scene* MainMenu::createScene() { return createSceneWith<MainMenu>(); }

bool MainMenu::init() { return loadAd::init(); }
