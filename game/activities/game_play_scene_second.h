#pragma once
// GamePlaySceneSecond: activity 2, the diaper change and dress-up. Until its tasks are built this is an
// empty plain scene of its class, so the chooser, the level-complete popup and the next button of
// activity 1 can start it.
#include "shell/scene_base.h"

class GamePlaySceneSecond : public loadAd {
  public:
    static engine::Scene* createScene();
    bool init() override;
};
