/*
 * Fits a scene under a banner once the banner's height is stored, and asks the Java layer for one
 * until then. The stored "scaleY" flag chooses between the two: setSceneScale() applies the
 * height, setScale() sends the request and registers for the answer. The bridge writes the height,
 * so a scene is squeezed only when setSceneScale() runs after that.
 */
#include "bridge/load_banner.h"

#include "bridge/banner_metrics.h"
#include "bridge/ndk_helper.h"
#include "engine/storage.h"

loadBanner::loadBanner() = default;

loadBanner::~loadBanner() {
    bannerLayer_ = nullptr;
}

void loadBanner::loadBannerAd(engine::Node* layer) {
    if (engine::Settings::instance().getBoolForKey("scaleY", false)) {
        setSceneScale(layer);
        return;
    }
    bannerLayer_ = layer;
    setScale();
}

void loadBanner::setSceneScale(engine::Node* layer) {
    if (!layer)
        return;
    engine::Settings& settings = engine::Settings::instance();
    bool bannerKnown = settings.getBoolForKey("scaleY", false);
    bool bannerAllowed = settings.getBoolForKey("bannerAllowed", false);
    if (bannerKnown) {
        SendMessageWithParams("showAd", nullptr);
        int deviceHeight = deviceSceneHeight();
        int bannerHeight = settings.getIntegerForKey("adData", 0);
        float factor = sceneScaleForBanner(bannerHeight, deviceHeight);
        engine::log("ad size form java %f", static_cast<double>(bannerHeight));
        engine::log("device scene height %d", deviceHeight);
        engine::log("scale of scene %f", static_cast<double>(factor));
        layer->setAnchorPoint({0, 0});
        // Sets the scale rather than multiplying it, so repeated calls do not shrink the layer
        // further.
        layer->setScaleY(factor);
    } else if (bannerAllowed) {
        bannerLayer_ = layer;
        setScale();
    }
}

void loadBanner::setScale() {
    SendMessageWithParams("loadAdMobBanner", adRequestParams());
    NDKHelper::RemoveSelectorsInGroup("bannerSel");
    // The callback is empty but its entry is needed: the bridge looks at a message's params only
    // after finding an entry of that name, so without it the size report would be dropped.
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", &loadBanner::returnFromBanner, bannerLayer_);
}

engine::Dictionary* loadBanner::adRequestParams() {
    auto* params = engine::Dictionary::create();
    params->setObject(engine::String::create("loadADMob"), "bundleid");
    return params;
}

void loadBanner::stretchBack(engine::Node* layer) {
    if (layer)
        layer->setScaleY(1.0f);
}

void loadBanner::returnFromBanner(engine::Node*, engine::Ref*) {}
