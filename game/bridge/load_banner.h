#pragma once
// loadBanner: the first app class of every scene layer. Shrinks a scene vertically so a banner
// advertisement of known height fits above it, and asks the Java layer for a banner while that height is
// not yet known.
#include "engine/core.h"

class loadBanner : public engine::Layer {
public:
    loadBanner();
    ~loadBanner() override;

    void loadBannerAd(engine::Node* layer);
    void setSceneScale(engine::Node* layer);
    void setScale();
    using engine::Layer::setScale;
    void stretchBack(engine::Node* layer);
    void returnFromBanner(engine::Node* sender, engine::Ref* params);

protected:
    engine::Node* bannerLayer_ = nullptr;
};

