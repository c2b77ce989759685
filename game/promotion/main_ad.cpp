#include "promotion/main_ad.h"

mainAd* mainAd::createmainAd(engine::Menu* menu, engine::Node* parentLayer) {
    return createLayer<mainAd>(menu, parentLayer);
}

bool mainAd::init(engine::Menu* menu, engine::Node* parentLayer) {
    if (!loadAd::init()) return false;
    menu_ = menu;
    parentLayer_ = parentLayer;
    return true;
}
