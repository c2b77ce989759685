#pragma once
// exitMenu: the exit-confirmation dialog of every scene after the main menu; the Back key opens it.
#include "shell/scene_base.h"

class exitMenu : public loadAd {
public:
    // `menu` (may be null) is disabled while the dialog is open; `sceneLayer` is the scene that owns it.
    static exitMenu* createExitMenu(engine::Menu* menu, engine::Node* sceneLayer);
    bool init(engine::Menu* menu, engine::Node* sceneLayer);
    using loadAd::init;

private:
    engine::Node* sceneLayer_ = nullptr;
    engine::Menu* menu_ = nullptr;
};
