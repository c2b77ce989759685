#pragma once
// loadAd: the base of every scene layer. Adds the interstitial loading overlay to Animations and carries
// the scene's sound manager as its second base.
#include "engine/core.h"
#include "shell/animations.h"
#include "shell/music.h"

class loadAd : public Animations, public Music {
public:
    loadAd();

    void loadInterAd(engine::Node* layer, engine::Menu* menu);
    void showImage();
    void returnFromAD(engine::Node* sender, engine::Ref* params);
    void onCloseReturn(engine::Node* sender, engine::Ref* params);

protected:
    engine::Node* sceneLayer_ = nullptr;
    engine::Menu* adMenu_ = nullptr;
    engine::Sprite* overlay_ = nullptr;
    engine::Sprite* strip_ = nullptr;
    engine::Vec2 barPosition_;
    engine::ProgressTimer* progressBar_ = nullptr;
};
