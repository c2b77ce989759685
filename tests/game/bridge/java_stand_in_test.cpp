// The desktop's stand-in of the Java layer: what it answers, when, and that it never answers inside a send.
#include <gmock/gmock.h>

#include "bridge_fixture.h"
#include "desktop/java_stand_in.h"
#include "engine/storage.h"
#include "shell/scene_base.h"

namespace bridgetest {
namespace {

using ::testing::ElementsAre;

class PlainScene : public loadAd {};

class StandIn : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        layer = createLayer<PlainScene>();
        stage(layer);
    }
    std::vector<std::pair<double, std::string>> received() const {
        std::vector<std::pair<double, std::string>> in;
        // Rounded to milliseconds, so floating-point noise in the game time does not break the
        // comparisons with expected times.
        for (const auto& e : eventsNamed("bridge_in"))
            in.emplace_back(std::round(e.time * 1000) / 1000, e.str("json"));
        return in;
    }
    PlainScene* layer = nullptr;
};

TEST_F(StandIn, SimulatedAnswersABannerRequestWithTheBannerSize) {
    desktop::JavaStandIn java(true);
    java.install();
    engine::Settings::instance().setBoolForKey("bannerAllowed", true);
    double sentAt = now();
    layer->setSceneScale(layer);  // registers "returnFromBanner" and asks
    // The request is already out, but the answer must not come inside the send.
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(eventsNamed("bridge_out").size(), 1u);
    frames(30);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_DOUBLE_EQ(received()[0].first, std::round((sentAt + 0.5) * 1000) / 1000);
    EXPECT_EQ(received()[0].second,
              R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})");
    EXPECT_EQ(engine::Settings::instance().getIntegerForKey("adData", 0), 100);
    EXPECT_TRUE(engine::Settings::instance().getBoolForKey("scaleY", false));
}

TEST_F(StandIn, SimulatedClosesAnInterstitialAFewSecondsLater) {
    desktop::JavaStandIn java(true);
    java.install();
    double sentAt = now();
    SendMessageWithParams("requestAdMobInterstitial", nullptr);
    SendMessageWithParams("hideAd", nullptr);
    frames(120);
    // Exactly one answer is expected, so hideAd gets none.
    EXPECT_THAT(received(),
                ElementsAre(std::pair{std::round((sentAt + 3) * 1000) / 1000,
                                      std::string(R"({"calling_method_name":"onCloseReturn"})")}));
}

TEST_F(StandIn, SilentAnswersNothingAndEveryoneElseIsNotFound) {
    desktop::JavaStandIn java(false);
    java.install();
    EXPECT_FALSE(java.isSimulated());
    SendMessageWithParams("loadAdMobBanner", nullptr);
    SendMessageWithParams("requestAdMobInterstitial", nullptr);
    frames(150);
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(eventsNamed("bridge_out").size(), 2u);
    EXPECT_FALSE(engine::JavaCalls::callStaticVoidMethod("com/other/Helper", "RecieveCppMessage",
                                                         "(Ljava/lang/String;)V", "{}"));
    EXPECT_FALSE(engine::JavaCalls::callStaticVoidMethod("com/Velkoro/LullabyLane/AndroidNDKHelper", "Other",
                                                         "(Ljava/lang/String;)V", "{}"));
}

TEST_F(StandIn, GoingAwayPutsTheDefaultSideBackAndDropsPendingAnswers) {
    {
        desktop::JavaStandIn java(true);
        java.install();
        SendMessageWithParams("requestAdMobInterstitial", nullptr);
    }
    EXPECT_NE(std::dynamic_pointer_cast<engine::RecordingJavaSide>(engine::JavaCalls::side()), nullptr);
    // The same 120 frames are enough for an interstitial answer in the test above, so silence here
    // means it was dropped, not that it is still due.
    frames(120);
    EXPECT_TRUE(received().empty());
}

}  // namespace
}  // namespace bridgetest
