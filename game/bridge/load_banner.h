#pragma once
// loadBanner: the first app class of every scene layer. Shrinks a scene vertically so that a banner
// advertisement of known height fits above it, and asks the Java layer for a banner while that height is
// not yet known.
//
// The height arrives from the Java layer as the bridge's banner-size report, which stores "adData" (pixels)
// and "scaleY" = true until the next launch. "bannerAllowed" (written by the main menu) says whether a
// scene may ask for a banner at all.
//
// The banner layer is a plain pointer to a layer of this scene (usually the scene layer itself), cleared
// at construction and destruction; the bridge entry that targets it holds it weakly.
#include "engine/core.h"

class loadBanner : public engine::Layer {
  public:
    loadBanner();
    ~loadBanner() override;

    // Asks for a banner for this layer: fits it when the banner height is known, otherwise requests one
    // (whatever "bannerAllowed" holds).
    void loadBannerAd(engine::Node* layer);
    // With a known banner: sends "showAd" and squeezes the layer towards the bottom edge (anchor (0, 0),
    // vertical scale 1 - banner / device height). Otherwise, when banners are allowed: requests one.
    void setSceneScale(engine::Node* layer);
    // Requests a banner: sends "loadAdMobBanner" and registers "returnFromBanner" (group "bannerSel") on the
    // remembered banner layer.
    void setScale();
    using engine::Layer::setScale;
    void stretchBack(engine::Node* layer);
    // The banner callback. The answer that carries the height is the banner-size report, handled by the
    // bridge itself, so this does nothing.
    void returnFromBanner(engine::Node* sender, engine::Ref* params);

  protected:
    // What every ad request carries: {"bundleid": "loadADMob"} (autoreleased).
    static engine::Dictionary* adRequestParams();

    engine::Node* bannerLayer_ = nullptr;
};
