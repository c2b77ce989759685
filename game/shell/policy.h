#pragma once
// Policy: the boot scene. Blank; it empties the texture cache, resets the launch settings, and 0.4 s after
// it is shown hands over to the publisher splash.
#include "shell/scene_base.h"

class Policy : public loadAd {
  public:
    static engine::Scene* createScene();
    bool init() override;
    void onEnterTransitionDidFinish() override;
};
