#include "promotion/exit_menu.h"

exitMenu* exitMenu::createExitMenu(engine::Menu* menu, engine::Node* sceneLayer) {
    return createLayer<exitMenu>(menu, sceneLayer);
}

bool exitMenu::init(engine::Menu* menu, engine::Node* sceneLayer) {
    if (!loadAd::init()) return false;
    menu_ = menu;
    sceneLayer_ = sceneLayer;
    return true;
}
