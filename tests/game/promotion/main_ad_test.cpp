// The main menu's promotion layer: the configuration answer, the new-apps cycle, the privacy modal, the
// Back rules and the touch block.
#include <gmock/gmock.h>

#include "promo_fixture.h"
#include "promotion/main_ad.h"

namespace promotest {
namespace {

using ::testing::ElementsAre;

// Nine fields parted by bars. The three left open are the two switches, a and b, and the promoted
// app's id, h. The list in f names one app for each tile of the new-apps picture.
constexpr const char* kMainText =
    "a=%s|b=%s|c=3|d=7|e=2|f=n0,n1,n2,n3|g=http://h/new.png|h=%s|i=http://h/ad.png";

std::string mainText(const char* switch1, const char* switch2, const char* promoted = "promo.app") {
    char text[256];
    std::snprintf(text, sizeof text, kMainText, switch1, switch2, promoted);
    return text;
}

class MainAdTest : public PromotionTest {
  public:
    mainAd* build() {
        menu = engine::Layer::create();
        // Some tests build more than once, so the count starts again with each new menu.
        heard = 0;
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++heard;
            // Returning false leaves the touch unclaimed. The listener counts what reaches the
            // menu and does not change who else hears it.
            return false;
        };
        engine::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, menu);
        popup = mainAd::createmainAd(nullptr, menu);
        stageWith(menu, popup);
        return popup;
    }
    // A node of "mainAd.csb" by its path below the root.
    engine::Node* node(const std::string& path) const {
        engine::Node* at = popup->getChildByName("mainAd");
        size_t start = 0;
        // Takes one name per round: "newImg/newAppImages" gives "newImg" first, then the rest from
        // position 7. A name that is not found turns the result into null and ends the walk.
        while (at && start <= path.size()) {
            size_t end = path.find('/', start);
            at = at->getChildByName(
                path.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return at;
    }
    engine::Sprite* newImg() const { return static_cast<engine::Sprite*>(node("newImg")); }
    // A key that was never written counts as open.
    bool gateOpen() const { return store().getBoolForKey("touchState", true); }
    // Waits for the answer to the popup's main configuration fetch.
    bool answered() {
        // Waits until no transfer at all is running, so the exit dialog's own fetch is over as
        // well and its kind can be checked next.
        return pumpUntil([] { return engine::net::transfersInFlight() == 0; });
    }
    // Collects each write in order rather than the final value, so a flag that was set and taken
    // back would still show.
    std::vector<bool> adShowingWrites() const {
        std::vector<bool> values;
        for (const auto& e : eventsNamed("store"))
            if (e.str("key") == "isAdShowing")
                values.push_back(std::get<bool>(*e.field("value")));
        return values;
    }

    engine::Layer* menu = nullptr;
    mainAd* popup = nullptr;
    int heard = 0;
};

TEST_F(MainAdTest, TheNewAppsCycleStartsOnTheThirdTileThenStepsEveryPointSevenSeconds) {
    picturesReady(false, false, true);
    store().setStringForKey("rulesMetaResponce", mainText("off", "off"));
    build();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(newImg()->isVisible());
    EXPECT_EQ(newImg()->getOpacity(), 255);
    EXPECT_EQ(node("newImg/newAppImages")->getPosition(), (engine::Vec2{75.9f, 85.76f}));
    // The frame number and the tile do not agree at the start: frame 0 shows the third tile of the
    // two-by-two grid. They agree from the first step on.
    EXPECT_EQ(popup->newAppsFrame(), 0);
    EXPECT_EQ(newImg()->getTextureRect(), (engine::Rect{0, 150, 150, 150}));
    // Half a step of delay puts the checks at 1.05, 1.75, 2.45 and 3.15 s, midway between the
    // changes at 0.7, 1.4, 2.1 and 2.8 s, so rounding to frames cannot tip them.
    runFor(0.35);
    const engine::Rect tiles[] = {
        {150, 0, 150, 150}, {0, 150, 150, 150}, {150, 150, 150, 150}, {0, 0, 150, 150}};
    for (int step = 0; step < 4; ++step) {
        runFor(0.7);
        EXPECT_EQ(popup->newAppsFrame(), (step + 1) % 4);
        EXPECT_EQ(newImg()->getTextureRect(), tiles[step]) << "step " << step;
        // The tile on show and the app it opens must go together: frame 2 opens the third id of
        // the list.
        if (popup->newAppsFrame() == 2) {
            tap(newImg());
            EXPECT_THAT(urls(), ElementsAre("market://details?id=n2"));
        }
    }
}

TEST_F(MainAdTest, WithBothSwitchesOnNoPromotionElementComes) {
    picturesReady(true, true, true);  // with the full exit dialog, which leaves the privacy button alone
    store().setStringForKey("rulesMetaResponce", mainText("on", "on"));
    store().setStringForKey("rulesExitMetaResponce", "<ids>e0,e1,e2,e3</ids><img>http://h/x.png</img>");
    build();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(popup->dialog().isFull());
    // The promotion and the modal begin to move about 0.1 s after the answer in the other tests,
    // so half a second is enough for an unwanted one to appear.
    runFor(0.5);
    EXPECT_FALSE(node("privacyBtn")->isVisible());
    EXPECT_THAT(adShowingWrites(), ElementsAre(false));  // only the build's
    EXPECT_THAT(played(), ElementsAre());
    EXPECT_TRUE(newImg()->isVisible());  // the new-apps cycle does not depend on the switches
}

TEST_F(MainAdTest, SwitchTwoAloneBringsThePrivacyModal) {
    picturesReady(false, true, false);
    store().setStringForKey("rulesMetaResponce", mainText("off", "on"));
    build();
    ASSERT_TRUE(answered());
    EXPECT_TRUE(popup->isModalOpen());
    // The modal counts as open from the answer on, but its animation starts a moment later. Both
    // halves are checked.
    EXPECT_THAT(played(), ElementsAre());
    runFor(0.1);
    EXPECT_THAT(played(), ElementsAre("policyInComing"));
    EXPECT_TRUE(node("privacyBtn")->isVisible());
}

TEST_F(MainAdTest, AMainTextOutOfFormatGivesTheBuiltInContent) {
    picturesReady(false, true, true);
    store().setStringForKey("rulesMetaResponce", "a=on|b=off|c=3");
    // An unset key would read as open anyway. Storing false first proves that the layer itself
    // opens the gate.
    store().setBoolForKey("touchState", false);
    build();
    ASSERT_TRUE(answered());
    EXPECT_EQ(newImg()->getOpacity(), 0);
    EXPECT_TRUE(node("privacyBtn")->isVisible());
    EXPECT_TRUE(gateOpen());
    EXPECT_FALSE(popup->isModalOpen());
    EXPECT_THAT(played(), ElementsAre());
    EXPECT_TRUE(loggedWith("main configuration out of format (fewer than nine fields)"));
}

TEST_F(MainAdTest, TheBasicDialogOpensTheGateAtOnceTheFullOneAfterTheAnswerOrFourSeconds) {
    build();
    EXPECT_TRUE(gateOpen());
    EXPECT_FALSE(popup->isTouchBlocked());

    engine::Director::instance().reset();
    picturesReady(true, false, false);
    store().setStringForKey("rulesMetaResponce", mainText("off", "off"));
    store().setStringForKey("rulesExitMetaResponce", "<ids>e0,e1,e2,e3</ids><img>http://h/x.png</img>");
    server.setFault(kMainPath, Fault::Silent);  // the main answer never comes
    build();
    EXPECT_FALSE(gateOpen());
    EXPECT_TRUE(popup->isTouchBlocked());
    ASSERT_TRUE(pumpUntil([&] { return popup->dialog().isBuilt(); }));
    EXPECT_TRUE(popup->dialog().isFull());
    // The layer's own touch block and the stored gate are separate. The finished full dialog lifts
    // the first, while the second still waits for the main answer or its time limit.
    EXPECT_FALSE(popup->isTouchBlocked());
    EXPECT_FALSE(gateOpen());
    // Waiting for the dialog has already used some game time. Subtracting it lands at 3.95 s:
    // after 0.3 s, for example, another 3.65 s run. The next 0.1 s crosses the limit.
    runFor(4 - engine::Director::instance().getGameTime() - 0.05);
    EXPECT_FALSE(gateOpen());
    runFor(0.1);
    EXPECT_TRUE(gateOpen());
    engine::HttpClient::destroyInstance();
}

TEST_F(MainAdTest, BackClosesThePrivacyModalByRulesTwoThreeAndFourUnderTheFullDialog) {
    picturesReady(true, false, false);
    store().setStringForKey("rulesMetaResponce",
                            "a=off|b=off|c=3|d=7|e=2|f=n0,n1,n2,n3|g=|h=promo.app|i=");  // no pictures
    store().setStringForKey("rulesExitMetaResponce", "<ids>e0,e1,e2,e3</ids><img>http://h/x.png</img>");
    build();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(popup->dialog().isFull());
    ASSERT_TRUE(node("privacyBtn")->isVisible());
    // Gets past the opening touch block, so that the taps on the privacy button count.
    runFor(4);
    // The steps are the same in each round. What changes is how often Back has already closed the
    // modal, and the label tells which round a failure belongs to.
    for (const char* expected : {"rule 2", "rule 3", "rule 4"}) {
        SCOPED_TRACE(expected);
        trace.clear();
        tap(node("privacyBtn"));
        ASSERT_TRUE(popup->isModalOpen());
        EXPECT_FALSE(node("privacyBtn")->isVisible());
        runFor(0.6);
        back();
        EXPECT_FALSE(popup->isModalOpen());
        EXPECT_TRUE(node("privacyBtn")->isVisible());
        EXPECT_FALSE(popup->isExitOpen());
        EXPECT_THAT(played(), ElementsAre("policyInComing", "policyOutGoing"));
        runFor(0.6);
    }
    trace.clear();
    back();
    EXPECT_TRUE(popup->isExitOpen());
    // Opening sends the modal away too, straight to its last frame since it is out of view.
    EXPECT_THAT(played(), ElementsAre("exitIn", "policyOutGoing"));
    // No frame has run since Back, so the modal can only be at this height if the animation was
    // put straight to its end.
    EXPECT_EQ(node("modal")->getPositionY(), -260);
}

TEST_F(MainAdTest, ThePromotionPictureOpensThePromotedAppsPageHalfASecondLater) {
    for (const char* promoted : {"promo.app", "promo app&x"}) {
        SCOPED_TRACE(promoted);
        engine::Director::instance().reset();
        // Links and log lines of the first round would otherwise satisfy or spoil the checks of
        // the second.
        trace.clear();
        logs.clear();
        picturesReady(false, true, false);
        store().setStringForKey("rulesMetaResponce", mainText("on", "off", promoted));
        build();
        ASSERT_TRUE(answered());
        runFor(0.1);
        ASSERT_THAT(played(), ElementsAre("adIncoming"));
        runFor(0.8);
        EXPECT_EQ(node("ad")->getOpacity(), 255);
        tap(node("ad"));
        EXPECT_THAT(played(), ElementsAre("adIncoming", "adOutGoing"));
        // The picture leaves first and the page opens later. The implausible id goes through the
        // same animation and is turned down only when the page is due.
        EXPECT_TRUE(urls().empty());
        runFor(0.5);
        if (std::string(promoted) == "promo.app") {
            EXPECT_THAT(urls(), ElementsAre("market://details?id=promo.app"));
        } else {
            EXPECT_TRUE(urls().empty());
            EXPECT_TRUE(loggedWith("is not a store id"));
        }
    }
}

TEST_F(MainAdTest, ATapOnAPanelThatIsUpDoesNotReachTheMenuUnderIt) {
    build();
    tap(engine::Vec2{480, 300});
    EXPECT_EQ(heard, 1);  // nothing is up: the menu hears it
    back();
    runFor(0.5);
    tap(popup->dialog().textNode());  // the open exit dialog keeps it
    EXPECT_EQ(heard, 1);
    // The button lies on the open dialog, so its tap closes the dialog and still does not reach
    // the menu.
    tap(popup->dialog().textNode()->getChildByName("no"));
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(popup->isExitOpen());
    // The dialog has to slide out first, or it could still cover the privacy button and keep the
    // next tap.
    runFor(0.6);
    tap(node("privacyBtn"));
    EXPECT_EQ(heard, 2);  // the button itself is no panel
    runFor(0.6);
    tap(node("modal"));
    EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace promotest
