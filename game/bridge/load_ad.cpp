#include "bridge/load_ad.h"

// --- loadAd: the overlay's operations arrive with the bridge

loadAd::loadAd() = default;

void loadAd::loadInterAd(engine::Node* layer, engine::Menu* menu) {
    sceneLayer_ = layer;
    adMenu_ = menu;
}

void loadAd::showImage() {}

void loadAd::returnFromAD(engine::Node*, engine::Ref*) { engine::log("i am called returnFromAD"); }

void loadAd::onCloseReturn(engine::Node*, engine::Ref*) { engine::log("i am called onCloseReturn"); }
