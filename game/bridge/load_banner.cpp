#include "bridge/load_banner.h"

// --- loadBanner: its advertising operations arrive with the bridge

loadBanner::loadBanner() = default;

loadBanner::~loadBanner() { bannerLayer_ = nullptr; }

void loadBanner::loadBannerAd(engine::Node* layer) { bannerLayer_ = layer; }

void loadBanner::setSceneScale(engine::Node*) {}

void loadBanner::setScale() {}

void loadBanner::stretchBack(engine::Node* layer) {
    if (layer) layer->setScaleY(1.0f);
}

void loadBanner::returnFromBanner(engine::Node*, engine::Ref*) {}

