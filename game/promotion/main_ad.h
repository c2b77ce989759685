#pragma once
// mainAd: the main menu's new-apps popup, with the promotion picture, the new-apps tiles, the privacy
// modal and the main menu's own exit dialog; it answers the main menu's Back key.
#include "shell/scene_base.h"

class mainAd : public loadAd {
public:
    static mainAd* createmainAd(engine::Menu* menu, engine::Node* parentLayer);
    bool init(engine::Menu* menu, engine::Node* parentLayer);
    using loadAd::init;

private:
    engine::Node* parentLayer_ = nullptr;
    engine::Menu* menu_ = nullptr;
};
