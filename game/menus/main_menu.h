#pragma once
// MainMenu: the title screen.
#include "shell/scene_base.h"

class MainMenu : public loadAd {
public:
    static engine::Scene* createScene();
    bool init() override;
};
