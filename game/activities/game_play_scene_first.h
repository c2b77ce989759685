#pragma once
// GamePlaySceneFirst: activity 1, the baby waking up.
#include "shell/scene_base.h"

class GamePlaySceneFirst : public loadAd {
  public:
    static engine::Scene* createScene();
    bool init() override;
};
