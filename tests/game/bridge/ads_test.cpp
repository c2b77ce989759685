// The interstitial overlay and banner scaling of every scene layer.
#include <gmock/gmock.h>

#include "bridge_fixture.h"
#include "engine/storage.h"
#include "shell/scene_base.h"

namespace bridgetest {
namespace {

using ::testing::ElementsAre;

// One frame of game time. Tests use it to stop on the frame just before an event.
constexpr double kFrame = 1.0 / 30;
// The parameters expected in both the interstitial and the banner request.
constexpr const char* kAdRequest = R"({"bundleid":"loadADMob"})";

// A scene layer that opens the overlay from its build step, as the physics activities do.
class AdScene : public loadAd {
  public:
    // The menu has to exist before the overlay opens, because the overlay is given it to disable
    // and later enable again. Without withMenu a null menu is passed.
    bool init() override {
        if (!loadAd::init())
            return false;
        if (withMenu) {
            menu = engine::Menu::create();
            addChild(menu, 5);
        }
        loadInterAd(this, menu);
        return true;
    }
    // Static because createLayer() builds the layer and runs init() in one go, so a test must
    // choose before open(). The value outlives a test, and SetUp() puts it back to false.
    static inline bool withMenu = false;
    engine::Menu* menu = nullptr;
    engine::Sprite* overlay() const { return overlay_; }
    engine::Sprite* strip() const { return strip_; }
    engine::ProgressTimer* bar() const { return progressBar_; }
};

// A scene layer without an overlay, for the banner hooks.
class PlainScene : public loadAd {};

// A test stores a plan, opens the overlay, runs frames to a moment counted from its opening, then
// compares the messages sent to Java, their times and the registered selectors. Reports from the
// Java side are played in with fromJava().
class Ads : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        AdScene::withMenu = false;
    }
    // Settings that the overlay reads on opening must be stored before this call, since init()
    // already opens it.
    AdScene* open() {
        AdScene* layer = createLayer<AdScene>();
        stage(layer);
        start = now();
        return layer;
    }
    // Runs frames until `seconds` after the overlay opened.
    void runUntil(double seconds) {
        // The half frame absorbs rounding in the summed time, so the loop stops on the frame
        // nearest to the moment. For 0.4 s it runs on while the time is below 0.383: frame 11
        // (0.367) is too early, frame 12 (0.4) ends it.
        while (now() < start + seconds - kFrame / 2)
            frames(1);
    }
    // `useCase` picks the plan. In plans 1 and 2 `load` is the time in seconds the bar takes to
    // fill, and the interstitial is requested at `show` + 1 s.
    static void setPlan(int useCase, int load, int show) {
        engine::Settings& s = engine::Settings::instance();
        s.setIntegerForKey("useCase", useCase);
        s.setIntegerForKey("load", load);
        s.setIntegerForKey("show", show);
    }
    static bool onLoading() { return engine::Settings::instance().getBoolForKey("isOnLoading", false); }
    std::vector<std::string> registered() const {
        std::vector<std::string> names;
        for (const auto& e : NDKHelper::getSelectorList())
            names.push_back(e.getGroup() + ":" + e.getName());
        return names;
    }
    std::vector<double> sinceStart(const std::vector<double>& times) const {
        std::vector<double> out;
        // Rounded to milliseconds so that the times can be compared exactly with literals such as
        // 6.2.
        for (double t : times)
            out.push_back(std::round((t - start) * 1000) / 1000);
        return out;
    }
    double start = 0;
};

TEST_F(Ads, TheOverlayCoversTheSceneWithABarThatFillsFromTheLeft) {
    AdScene* layer = open();
    ASSERT_NE(layer->overlay(), nullptr);
    EXPECT_EQ(layer->overlay()->getParent(), layer);
    EXPECT_EQ(layer->overlay()->getLocalZOrder(), 9);
    EXPECT_EQ(layer->overlay()->getAnchorPoint(), (engine::Vec2{0, 0}));
    EXPECT_EQ(layer->overlay()->getPosition(), (engine::Vec2{0, 0}));
    // 320 - 217.6 = 102.4, measured from the bottom.
    const engine::Vec2 barAt{480, 320 - 640 * 34 / 100.0f};  // 0.16 of the visible height
    EXPECT_EQ(layer->strip()->getParent(), layer->overlay());
    EXPECT_EQ(layer->strip()->getLocalZOrder(), 3);
    EXPECT_EQ(layer->strip()->getPosition(), barAt);
    engine::ProgressTimer* bar = layer->bar();
    EXPECT_EQ(bar->getParent(), layer->overlay());
    EXPECT_EQ(bar->getLocalZOrder(), 2);
    EXPECT_EQ(bar->getPosition(), barAt);
    EXPECT_EQ(bar->getType(), engine::ProgressTimer::Type::BAR);
    // The bar changes in x only, and the midpoint at x = 0 keeps its left edge in place.
    EXPECT_EQ(bar->getBarChangeRate(), (engine::Vec2{1, 0}));
    EXPECT_EQ(bar->getMidpoint(), (engine::Vec2{0, 0.5f}));
    EXPECT_EQ(bar->getPercentage(), 0);
    EXPECT_TRUE(onLoading());
    EXPECT_THAT(sent(), ElementsAre(R"({"calling_method_name":"hideAd"})",
                                    std::string(R"({"calling_method_name":"requestAdMobInterstitial",)") +
                                        R"("calling_method_params":)" + kAdRequest + "}"));
    // At this point only returnFromAD can be called; onCloseReturn takes its place once the
    // interstitial has been requested.
    EXPECT_THAT(registered(), ElementsAre("AdSelectors:returnFromAD"));
}

TEST_F(Ads, PlanAWithTheLaunchDefaults) {
    // The bar waits 1 s, fills for 5 s, and the overlay leaves 0.2 s later, at 6.2 s. The request
    // goes out at 1 + 1 = 2 s.
    setPlan(2, 5, 1);
    AdScene* layer = open();
    runUntil(1.0);
    EXPECT_EQ(layer->bar()->getPercentage(), 0);
    runUntil(3.5);
    // 2.5 of the 5 s of filling have passed.
    EXPECT_NEAR(layer->bar()->getPercentage(), 50, 0.01);
    EXPECT_THAT(registered(), ElementsAre("AdSelectors:onCloseReturn"));
    runUntil(6.0);
    // The loading flag falls when the bar is full, 0.2 s before the overlay goes.
    EXPECT_FALSE(onLoading());
    EXPECT_NE(layer->overlay(), nullptr);
    runUntil(6.2 - kFrame);
    EXPECT_NE(layer->overlay(), nullptr);
    runUntil(6.2);
    EXPECT_EQ(layer->overlay(), nullptr);
    // The strip and the bar are children of the overlay and leave with it.
    EXPECT_EQ(layer->getChildrenCount(), 0u);

    EXPECT_THAT(sentNames(),
                ElementsAre("hideAd", "requestAdMobInterstitial", "loadAdMobInterstitial", "showAd"));
    EXPECT_THAT(sinceStart(sendTimes("loadAdMobInterstitial")), ElementsAre(2.0));
    EXPECT_THAT(sinceStart(sendTimes("showAd")), ElementsAre(6.0));
    EXPECT_TRUE(logged("i am back form hell"));
    EXPECT_THAT(registered(), ElementsAre("AdSelectors:onCloseReturn"));  // stays after the overlay
    std::vector<double> overlayTimes;
    for (const auto& e : eventsNamed("ad_overlay"))
        overlayTimes.push_back(e.time);
    EXPECT_THAT(sinceStart(overlayTimes), ElementsAre(0.0, 6.2));
}

TEST_F(Ads, PlanATimesComeFromTheSettings) {
    // The request at 4 s comes after the overlay has closed at 3.2 s: its step does not depend on
    // the overlay still being there.
    setPlan(1, 2, 3);
    AdScene* layer = open();
    runUntil(3.2);
    EXPECT_EQ(layer->overlay(), nullptr);  // 1 + 2 + 0.2
    runUntil(5);
    EXPECT_THAT(sinceStart(sendTimes("showAd")), ElementsAre(3.0));
    EXPECT_THAT(sinceStart(sendTimes("loadAdMobInterstitial")), ElementsAre(4.0));  // show + 1
}

TEST_F(Ads, UseCase3ClosesAfterPointFourSecondsWhateverLoadHolds) {
    // The 99s would keep the overlay for over a minute if this plan read them; its steps are fixed
    // at 0.2 and 0.4 s.
    setPlan(3, 99, 99);
    AdScene* layer = open();
    runUntil(0.4 - kFrame);
    EXPECT_NE(layer->overlay(), nullptr);
    EXPECT_TRUE(onLoading());
    runUntil(0.4);
    EXPECT_EQ(layer->overlay(), nullptr);
    EXPECT_FALSE(onLoading());
    EXPECT_THAT(sinceStart(sendTimes("loadAdMobInterstitial")), ElementsAre(0.2));
    EXPECT_THAT(sinceStart(sendTimes("showAd")), ElementsAre(0.4));
    EXPECT_TRUE(logged("i am back form another hell"));
}

TEST_F(Ads, AnUnknownUseCaseFollowsTheDefaultPlanInsteadOfStayingForEver) {
    setPlan(7, 5, 1);
    AdScene* layer = open();
    EXPECT_TRUE(logged("ad use case 7 unknown, the overlay follows use case 2"));
    runUntil(6.2);
    EXPECT_EQ(layer->overlay(), nullptr);
    EXPECT_FALSE(onLoading());
}

TEST_F(Ads, NegativeTimesFromTheServerCountAsNoWait) {
    // The fill time of -4 counts as 0, which leaves 1 + 0 + 0.2 s. The request time of -9 + 1 = -8
    // s counts as 0 too, so it goes out at once.
    setPlan(2, -4, -9);
    AdScene* layer = open();
    runUntil(1.2);
    EXPECT_EQ(layer->overlay(), nullptr);
    EXPECT_THAT(sinceStart(sendTimes("loadAdMobInterstitial")), ElementsAre(0.0));
}

TEST_F(Ads, AnEarlyCloseReportFindsOnlyReturnFromAdAndIsIgnored) {
    AdScene* layer = open();
    // Before the request at 2 s, so onCloseReturn is not registered yet and its report finds no
    // receiver.
    runUntil(1.5);
    fromJava(R"({"calling_method_name":"onCloseReturn"})");
    frames(2);
    EXPECT_NE(layer->overlay(), nullptr);
    EXPECT_TRUE(onLoading());
    EXPECT_FALSE(logged("i am called onCloseReturn"));
    // This report does have a receiver, but it only logs: the overlay stays.
    fromJava(R"({"calling_method_name":"returnFromAD"})");
    frames(1);
    EXPECT_TRUE(logged("i am called returnFromAD"));
    EXPECT_NE(layer->overlay(), nullptr);
}

TEST_F(Ads, ACloseReportDuringTheWaitEndsTheOverlayAtOnce) {
    AdScene::withMenu = true;
    AdScene* layer = open();
    EXPECT_FALSE(layer->menu->isEnabled());
    // Past the request at 2 s, with the bar still filling.
    runUntil(3);
    fromJava(R"({"calling_method_name":"onCloseReturn"})");
    frames(1);
    EXPECT_EQ(layer->overlay(), nullptr);
    EXPECT_FALSE(onLoading());
    EXPECT_TRUE(layer->menu->isEnabled());
    EXPECT_TRUE(logged("i am called onCloseReturn"));
    // Runs beyond 6.2 s, where the plan would have ended by itself, to show that closing early
    // stopped its remaining steps.
    runUntil(8);
    // The bar's later steps never ran: no "showAd" (the banner height is unknown), no refit line.
    EXPECT_THAT(sentNames(), ElementsAre("hideAd", "requestAdMobInterstitial", "loadAdMobInterstitial"));
    EXPECT_FALSE(logged("i am back form hell"));
}

TEST_F(Ads, ACloseReportWithAKnownBannerRefitsTheSceneOnce) {
    engine::Settings::instance().setBoolForKey("scaleY", true);
    // A banner of 64 on a frame 640 high leaves 1 - 64 / 640 = 0.9 of the height.
    engine::Settings::instance().setIntegerForKey("adData", 64);
    AdScene* layer = open();
    EXPECT_EQ(layer->getScaleY(), 1);  // undone while the overlay shows
    runUntil(3);
    fromJava(R"({"calling_method_name":"onCloseReturn"})");
    runUntil(8);
    // The one showAd comes from the refit on closing. A second would mean that the bar's last step
    // still ran.
    EXPECT_THAT(sentNames(),
                ElementsAre("hideAd", "requestAdMobInterstitial", "loadAdMobInterstitial", "showAd"));
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.9f);
}

TEST_F(Ads, ALateCloseReportOnlyRefitsAndClearsTheLoadingFlag) {
    AdScene::withMenu = true;
    AdScene* layer = open();
    // The overlay has been gone since 6.2 s, but its selector is still registered and answers.
    runUntil(7);
    ASSERT_EQ(layer->overlay(), nullptr);
    engine::Settings::instance().setBoolForKey("isOnLoading", true);  // as an exit dialog might see it
    engine::Settings::instance().setBoolForKey("scaleY", true);
    java->clear();
    fromJava(R"({"calling_method_name":"onCloseReturn"})");
    frames(1);
    EXPECT_FALSE(onLoading());
    EXPECT_THAT(sent(), ElementsAre(R"({"calling_method_name":"showAd"})"));
    EXPECT_TRUE(layer->menu->isEnabled());
}

TEST_F(Ads, ASecondOverlayReplacesTheFirst) {
    setPlan(3, 5, 1);
    AdScene* layer = open();
    runUntil(0.1);
    layer->loadInterAd(layer, nullptr);
    // Times now count from the second opening. The first plan's request was due 0.1 s after this
    // moment, the second's is due after 0.2 s.
    start = now();
    runUntil(0.4);
    EXPECT_EQ(layer->overlay(), nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(sendTimes("loadAdMobInterstitial").size(), 1u);  // the first plan stopped before its step
}

// --- banner scaling

class Banner : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        layer = createLayer<PlainScene>();
        stage(layer);
    }
    // `scaleY` tells that the banner's height is known, `allowed` that one may be requested, and
    // `adData` is that height in pixels of the frame.
    static void store(bool scaleY, bool allowed, int adData) {
        engine::Settings& s = engine::Settings::instance();
        s.setBoolForKey("scaleY", scaleY);
        s.setBoolForKey("bannerAllowed", allowed);
        s.setIntegerForKey("adData", adData);
    }
    PlainScene* layer = nullptr;
};

TEST_F(Banner, WithoutAKnownOrAllowedBannerNothingHappens) {
    // The stored height of 120 must be ignored while the flag says that it is unknown.
    store(false, false, 120);
    layer->setSceneScale(layer);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(layer->getScaleY(), 1);
    EXPECT_TRUE(NDKHelper::getSelectorList().empty());
}

TEST_F(Banner, AKnownBannerSqueezesTheSceneTowardsTheBottom) {
    struct Case {
        float frameHeight;
        int adData;
        float factor;
        const char* deviceLine;
    };
    // The factor is 1 - adData / frameHeight, so 120 of 1920 gives 0.9375. It is used only when it
    // shrinks the scene and leaves some of it: 640 of 640 would give 0, and -50 would give more
    // than 1, so both keep the scale at 1.
    const Case cases[] = {
        {1920, 120, 0.9375f, "device scene height 1920"},
        {640, 0, 1.0f, "device scene height 640"},
        {1080, 90, 1 - 90 / 1080.0f, "device scene height 1080"},
        {832, 52, 0.9375f, "device scene height 832"},  // 832 / 640 is not exact in float
        {640, 640, 1.0f, "device scene height 640"},    // no room left: a bad report, ignored
        {640, -50, 1.0f, "device scene height 640"},
    };
    for (const Case& c : cases) {
        java->clear();
        logs.clear();
        // One layer serves all the cases, so the scale and the anchor of the case before have to
        // be undone, or a fit that did nothing would still pass.
        layer->setScale(1.0f);
        layer->setAnchorPoint({0.5f, 0.5f});
        engine::Director::instance().setFrameSize({c.frameHeight * 1.5f, c.frameHeight});
        store(true, false, c.adData);
        layer->setSceneScale(layer);
        EXPECT_THAT(sent(), ElementsAre(R"({"calling_method_name":"showAd"})")) << c.frameHeight;
        EXPECT_FLOAT_EQ(layer->getScaleY(), c.factor) << c.frameHeight << " " << c.adData;
        EXPECT_EQ(layer->getScaleX(), 1) << c.frameHeight;
        // With the anchor at the bottom left the scene shrinks downwards, which frees the strip at
        // the top.
        EXPECT_EQ(layer->getAnchorPoint(), (engine::Vec2{0, 0}));
        ASSERT_EQ(gameLogs().size(), 3u);
        EXPECT_EQ(gameLogs()[1], c.deviceLine);
    }
}

TEST_F(Banner, TheLogLinesOfAFit) {
    engine::Director::instance().setFrameSize({2880, 1920});
    store(true, true, 120);
    logs.clear();
    layer->setSceneScale(layer);
    EXPECT_THAT(gameLogs(), ElementsAre("ad size form java 120.000000", "device scene height 1920",
                                        "scale of scene 0.937500"));
}

TEST_F(Banner, AnAllowedBannerOfUnknownHeightIsRequested) {
    store(false, true, 0);
    layer->setSceneScale(layer);
    EXPECT_THAT(sent(), ElementsAre(std::string(R"({"calling_method_name":"loadAdMobBanner",)") +
                                    R"("calling_method_params":)" + kAdRequest + "}"));
    ASSERT_EQ(NDKHelper::getSelectorList().size(), 1u);
    // A reference into the list: it is read before the next setSceneScale() call registers the
    // selector anew.
    const NDKCallbackNode& entry = NDKHelper::getSelectorList()[0];
    EXPECT_EQ(entry.getGroup(), "bannerSel");
    EXPECT_EQ(entry.getName(), "returnFromBanner");
    EXPECT_EQ(entry.getTarget(), layer);
    layer->setSceneScale(layer);
    EXPECT_EQ(NDKHelper::getSelectorList().size(), 1u);  // the group holds one entry
    // The request itself is repeated on every call while the height is unknown.
    EXPECT_EQ(sent().size(), 2u);
}

TEST_F(Banner, LoadBannerAdRequestsEvenWhenBannersAreNotAllowed) {
    store(false, false, 0);
    // Unlike setSceneScale(), this asks for a banner although the setting forbids it. With a known
    // height, as below, it fits the scene instead of asking.
    layer->loadBannerAd(layer);
    EXPECT_THAT(sentNames(), ElementsAre("loadAdMobBanner"));
    store(true, false, 64);
    java->clear();
    layer->loadBannerAd(layer);
    EXPECT_THAT(sentNames(), ElementsAre("showAd"));
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.9f);
    layer->stretchBack(layer);
    EXPECT_EQ(layer->getScaleY(), 1);
}

TEST_F(Banner, TheReportThenTheFit) {
    engine::Director::instance().setFrameSize({2880, 1920});
    store(false, true, 0);
    layer->setSceneScale(layer);
    // The height arrives as text in `bundleid`. The report stores it and sends hideAd, so the next
    // setSceneScale() finds the height known and fits the scene: 1 - 120 / 1920 = 0.9375.
    fromJava(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"120"}})");
    layer->setSceneScale(layer);
    EXPECT_THAT(sentNames(), ElementsAre("loadAdMobBanner", "hideAd", "showAd"));
    EXPECT_FLOAT_EQ(layer->getScaleY(), 0.9375f);
    fromJava(R"({"calling_method_name":"returnFromBanner"})");  // an answer without the height: nothing
    frames(2);
    EXPECT_EQ(sent().size(), 3u);
}

}  // namespace
}  // namespace bridgetest
