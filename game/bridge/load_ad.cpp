/*
 * Covers a scene with a loading picture while an interstitial is requested, then uncovers it by
 * timed actions or on the Java layer's close report. showImage() builds the overlay, registers a
 * callback, sends the request and picks a plan; the plan's steps call askForNextInterstitial(),
 * waitOver(), refit() and closeOverlay(). The timed plan and onCloseReturn() both end in
 * closeOverlay(), which therefore tolerates a second call. The overlay pointers are set together
 * and cleared together, so overlay_ alone tells whether it is open.
 */
#include "bridge/load_ad.h"

#include <algorithm>

#include "bridge/ndk_helper.h"
#include "engine/storage.h"

namespace {
constexpr int kOverlayZ = 9;
// The strip's higher order draws it over the bar; both are children of the overlay.
constexpr int kStripZ = 3;
constexpr int kBarZ = 2;
constexpr float kPlanAFirstWait = 1.0f;
constexpr float kPlanACloseWait = 0.2f;
constexpr float kPlanBStep = 0.2f;
}  // namespace

loadAd::loadAd() = default;

void loadAd::loadInterAd(engine::Node* layer, engine::Menu* menu) {
    sceneLayer_ = layer;
    adMenu_ = menu;
    showImage();
}

void loadAd::showImage() {
    if (!sceneLayer_)
        return;
    if (overlay_) {
        // A second overlay on the same scene replaces the first, plan and all.
        sceneLayer_->stopActionByTag(kPlanActionTag);
        // The old plan is stopped before this, because its remaining steps would otherwise act on
        // the new overlay: plan B's last step would close it early.
        closeOverlay();
    }
    engine::Settings& settings = engine::Settings::instance();

    overlay_ = engine::Sprite::create("Adloading/bg.png");
    overlay_->setPosition(0, 0);
    overlay_->setAnchorPoint({0, 0});
    sceneLayer_->addChild(overlay_, kOverlayZ);
    engine::Trace::emit("ad_overlay", {{"shown", true}});
    if (adMenu_)
        adMenu_->setEnabled(false);

    engine::Size visible = engine::Director::instance().getVisibleSize();
    // Centred across, and 34% of the height below the middle: with a visible height of 1000, y is
    // 500 - 340 = 160.
    barPosition_ = {visible.width / 2, visible.height / 2 - visible.height * 34 / 100};

    settings.setBoolForKey("isOnLoading", true);
    SendMessageWithParams("hideAd", nullptr);
    // The overlay is a child of the layer and would inherit a banner squeeze, so the layer goes
    // back to full height; refit() applies the squeeze again later.
    sceneLayer_->setScaleY(1.0f);

    strip_ = engine::Sprite::create("Adloading/strip.png");
    strip_->setPosition(barPosition_);
    overlay_->addChild(strip_, kStripZ);

    progressBar_ = engine::ProgressTimer::create(engine::Sprite::create("Adloading/bar.png"));
    progressBar_->setType(engine::ProgressTimer::Type::BAR);
    progressBar_->setBarChangeRate({1, 0});
    progressBar_->setMidpoint({0, 0.5f});
    progressBar_->setPosition(barPosition_);
    progressBar_->setPercentage(0);
    overlay_->addChild(progressBar_, kBarZ);

    // The registry keeps duplicates and the first entry of a name answers, so an entry left by an
    // earlier scene would take this scene's message.
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", &loadAd::returnFromAD, sceneLayer_);
    SendMessageWithParams("requestAdMobInterstitial", adRequestParams());

    int useCase = settings.getIntegerForKey("useCase", 2);
    int loadSeconds = settings.getIntegerForKey("load", 5);
    int showSeconds = settings.getIntegerForKey("show", 1);
    switch (useCase) {
        case 1:
        case 2:
            runPlanA(loadSeconds, showSeconds);
            break;
        case 3:
            runPlanB();
            break;
        default:
            engine::log("ad use case %d unknown, the overlay follows use case 2", useCase);
            runPlanA(loadSeconds, showSeconds);
            break;
    }
}

void loadAd::runPlanA(int loadSeconds, int showSeconds) {
    // The times come from the promotion server: a negative one counts as no wait.
    auto fill = static_cast<float>(std::max(loadSeconds, 0));
    // The clamp at -1 comes before the added second: a "show" of 1 gives 2 s, while -1 and -5 both
    // give 0.
    auto untilNext = static_cast<float>(std::max(showSeconds, -1) + 1);
    progressBar_->runAction(engine::Sequence::create({
        engine::DelayTime::create(kPlanAFirstWait),
        engine::ProgressFromTo::create(fill, 0, 100),
        engine::CallFunc::create(this, [this] { waitOver(); }),
        engine::CallFunc::create(this, [this] { refit("i am back form hell"); }),
        engine::DelayTime::create(kPlanACloseWait),
        engine::CallFunc::create(this, [this] { closeOverlay(); }),
    }));
    // Runs on the scene layer, not the bar, so the request does not depend on the overlay: with
    // "load" 0 the overlay closes at 1.2 s, but a "show" of 1 still asks at 2 s.
    engine::Action* next = engine::Sequence::create({
        engine::DelayTime::create(untilNext),
        engine::CallFunc::create(this, [this] { askForNextInterstitial(); }),
    });
    next->setTag(kPlanActionTag);
    sceneLayer_->runAction(next);
}

void loadAd::runPlanB() {
    engine::Action* plan = engine::Sequence::create({
        engine::DelayTime::create(kPlanBStep),
        engine::CallFunc::create(this, [this] { askForNextInterstitial(); }),
        engine::DelayTime::create(kPlanBStep),
        engine::CallFunc::create(this, [this] { waitOver(); }),
        engine::CallFunc::create(this, [this] { refit("i am back form another hell"); }),
        engine::CallFunc::create(this, [this] { closeOverlay(); }),
    });
    plan->setTag(kPlanActionTag);
    sceneLayer_->runAction(plan);
}

void loadAd::askForNextInterstitial() {
    // Swaps the group's callback from returnFromAD to onCloseReturn; only from here on does this
    // group answer a close report.
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", &loadAd::onCloseReturn, sceneLayer_);
    SendMessageWithParams("loadAdMobInterstitial", adRequestParams());
}

void loadAd::waitOver() {
    engine::Settings::instance().setBoolForKey("isOnLoading", false);
    SendMessageWithParams("showAd", nullptr);
}

void loadAd::refit(const char* logLine) {
    setSceneScale(sceneLayer_);
    engine::log("%s", logLine);
}

void loadAd::closeOverlay() {
    if (!overlay_)
        return;
    // The members are cleared before the node leaves the scene, so none of them can point at a
    // destroyed node; strip and bar go with their parent.
    engine::Sprite* overlay = overlay_;
    overlay_ = nullptr;
    strip_ = nullptr;
    progressBar_ = nullptr;
    overlay->removeFromParent();
    engine::Trace::emit("ad_overlay", {{"shown", false}});
    if (adMenu_)
        adMenu_->setEnabled(true);
}

void loadAd::returnFromAD(engine::Node*, engine::Ref*) {
    engine::log("i am called returnFromAD");
}

void loadAd::onCloseReturn(engine::Node*, engine::Ref*) {
    engine::log("i am called onCloseReturn");
    // Ends what is left of plan A, so its waitOver() cannot send a further "showAd" after the
    // interstitial has closed.
    if (overlay_)
        progressBar_->stopAllActions();
    setSceneScale(sceneLayer_);
    engine::Settings::instance().setBoolForKey("isOnLoading", false);
    closeOverlay();
}
