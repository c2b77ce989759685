// The exit dialog of the later scenes: its banner messages, the touch block, the full dialog's tiles, and
// its fallbacks to the basic dialog.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "promo_fixture.h"
#include "promotion/exit_menu.h"

namespace promotest {
namespace {

using ::testing::ElementsAre;

// The members are public because the table of cases in the last test reaches them through an
// ExitMenuTest reference, which protected access would not allow from a test's own class.
class ExitMenuTest : public PromotionTest {
  public:
    // A scene layer with the dialog on top, as the chooser and the activities have it.
    exitMenu* build() {
        // Each call makes a new layer and a new dialog and overwrites both pointers. Stored
        // settings, pictures and server faults must be in place before it. The basic dialog is
        // there on return, while the full one has to be waited for.
        owner = engine::Layer::create();
        dialog = exitMenu::createExitMenu(nullptr, owner);
        stageWith(owner, dialog);
        return dialog;
    }
    engine::Node* button(const char* name) const {
        // Null means either that the dialog is not built yet or that the built one has no such
        // button, as with "rateus" in the basic dialog.
        return dialog->dialog().textNode() ? dialog->dialog().textNode()->getChildByName(name) : nullptr;
    }
    // The full dialog's path: exit picture complete, its text stored, the server answering.
    void fullDialogReady(const std::string& exitText = "<ids>e0,e1,e2,e3</ids><img>http://h/x.png</img>") {
        picturesReady(true, false, false);
        // The four ids serve two pairs of tiles: e0 and e1 for choice 0, e2 and e3 for choice 1.
        store().setStringForKey("rulesExitMetaResponce", exitText);
    }

    engine::Layer* owner = nullptr;
    exitMenu* dialog = nullptr;
};

TEST_F(ExitMenuTest, BackTwiceUnderTheOverlayRefitsThenHidesTheBannerAgain) {
    store().setBoolForKey("scaleY", true);  // a banner of 120 pixels is known
    store().setIntegerForKey("adData", 120);
    build();
    ASSERT_FALSE(dialog->dialog().isFull());
    // Building sends calls of its own. Clearing them leaves only what Back causes.
    java->clear();
    back();
    EXPECT_THAT(sentNames(), ElementsAre("hideAd"));
    EXPECT_EQ(owner->getScaleY(), 1);
    EXPECT_FALSE(engine::Settings::instance().getBoolForKey("touchState"));

    java->clear();
    store().setBoolForKey("isOnLoading", true);  // the overlay came meanwhile: read again at the close
    back();
    EXPECT_THAT(sentNames(), ElementsAre("showAd", "showAd", "hideAd"));  // ours, the refit's, the overlay's
    // The refit would have left the layer squeezed for the banner. The overlay's hide comes last
    // and brings the scale back to 1.
    EXPECT_EQ(owner->getScaleY(), 1);
    EXPECT_THAT(played(), ElementsAre("exitIn", "exitOut"));
}

TEST_F(ExitMenuTest, WithoutTheOverlayTheClosedDialogLeavesTheSceneFittedToTheBanner) {
    store().setBoolForKey("scaleY", true);
    // 64 of 640 pixels are a tenth of the height, so the layer keeps 1 - 0.1 = 0.9 of its scale
    // once the dialog has closed.
    store().setIntegerForKey("adData", 64);  // a 640-pixel window: 0.9
    build();
    back();
    java->clear();
    back();
    EXPECT_THAT(sentNames(), ElementsAre("showAd", "showAd"));  // ours, then the refit's
    EXPECT_NEAR(owner->getScaleY(), 0.9f, 1e-5);
}

TEST_F(ExitMenuTest, ATouchOnBothNoAndYesClosesTheDialogAndThenQuits) {
    build();
    back();
    runFor(3.1);
    // Both buttons are children of the same text node, so one position can be copied to the other.
    // A single tap then hits both, and the answer to "no" must not keep "yes" from being tested.
    button("yes")->setPosition(button("no")->getPosition());  // overlapping boxes
    tap(button("no"));
    EXPECT_THAT(played(), ElementsAre("exitIn", "exitOut"));
    EXPECT_TRUE(engine::Director::instance().hasEnded());
}

TEST_F(ExitMenuTest, TheBasicDialogHasYesAndNoOnlyWithItsTitleRaised) {
    build();
    const ExitDialog& basic = dialog->dialog();
    ASSERT_TRUE(basic.isBuilt());
    EXPECT_FALSE(basic.isFull());
    EXPECT_EQ(basic.root()->getGlobalZOrder(), 20);
    EXPECT_EQ(basic.root()->getPosition(), (engine::Vec2{480, 320}));
    ASSERT_TRUE(button("yes") && button("no"));
    EXPECT_EQ(button("rateus"), nullptr);
    // A second copy read from the same file gives the height stored there, so the check covers the
    // raise of 80 alone and survives a change of the layout.
    engine::Node* fresh = engine::SceneReader::createNode("exitMenu.csb");
    float filed = fresh->getChildByName("text")->getChildByName("Sprite_1")->getPositionY();
    EXPECT_EQ(button("Sprite_1")->getPositionY(), filed + 80);
    EXPECT_FALSE(dialog->isTouchBlocked());  // the basic dialog lifts the block at once
}

TEST_F(ExitMenuTest, TheFullDialogIgnoresTouchesForThreeSecondsAndItsTilesFollowTheChoice) {
    fullDialogReady();
    build();
    ASSERT_TRUE(pumpUntil([&] { return dialog->dialog().isBuilt(); }));
    ASSERT_TRUE(dialog->dialog().isFull());
    EXPECT_TRUE(dialog->isTouchBlocked());
    // The block holds back touches, not the Back key, so the dialog opens while its buttons are
    // still dead.
    back();
    ASSERT_TRUE(dialog->isOpen());
    tap(button("no"));
    EXPECT_TRUE(dialog->isOpen());  // blocked
    runFor(3);
    tap(button("no"));
    EXPECT_FALSE(dialog->isOpen());

    // The choice is drawn at every opening: both pairs come up, each with its picture area and its ids.
    std::set<int> choices;
    for (int i = 0; i < 8; ++i) {
        // A tap on a tile closes the dialog. The pause lets it slide out, and the next Back then
        // opens it again with a new choice.
        runFor(0.6);
        back();
        runFor(0.5);  // slid in
        int choice = dialog->dialog().tileChoice();
        choices.insert(choice);
        auto* tile1 = static_cast<engine::Sprite*>(button("exitAd_0"));
        auto* tile2 = static_cast<engine::Sprite*>(button("exitAd_1"));
        // The picture is a grid of 200-pixel tiles: choice 0 takes the upper row, choice 1 the
        // lower. The first tile shows the left column and the second tile the right one.
        float row = choice == 0 ? 0 : 200;
        EXPECT_EQ(tile1->getTextureRect(), (engine::Rect{0, row, 200, 200}));
        EXPECT_EQ(tile2->getTextureRect(), (engine::Rect{200, row, 200, 200}));
        trace.clear();
        tap(i % 2 ? tile2 : tile1);
        // Even rounds tap the first tile and odd rounds the second. In round 3 with choice 1 that
        // is the second tile of the lower row, which must open "e3".
        std::string id = choice == 0 ? (i % 2 ? "e1" : "e0") : (i % 2 ? "e3" : "e2");
        EXPECT_THAT(urls(), ElementsAre("market://details?id=" + id));
    }
    EXPECT_EQ(choices, (std::set<int>{0, 1}));
}

TEST_F(ExitMenuTest, TheRateButtonOpensTheGamesOwnStorePage) {
    fullDialogReady();
    build();
    ASSERT_TRUE(pumpUntil([&] { return dialog->dialog().isBuilt(); }));
    runFor(3.1);
    back();
    runFor(0.5);
    tap(button("rateus"));
    EXPECT_THAT(urls(), ElementsAre("market://details?id=com.Velkoro.LullabyLane"));
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(ExitMenuTest, ATileWithAnImplausibleIdOpensNothing) {
    // The text is well formed, so the full dialog is still built, and the ids are judged only when
    // a tile is tapped. The first three have characters that a store id cannot contain.
    fullDialogReady("<ids>market://x,e&1,e 2,e3</ids><img>http://h/x.png</img>");
    build();
    ASSERT_TRUE(pumpUntil([&] { return dialog->dialog().isBuilt(); }));
    ASSERT_TRUE(dialog->dialog().isFull());
    runFor(3.1);
    for (int i = 0; i < 6; ++i) {
        back();
        runFor(0.5);
        if (dialog->dialog().tileChoice() == 0) {
            tap(button("exitAd_0"));
            break;
        }
        back();
        runFor(0.6);
    }
    EXPECT_TRUE(urls().empty());
    EXPECT_TRUE(loggedWith("is not a store id, no store page opened"));
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(ExitMenuTest, BackBeforeTheFullDialogIsBuiltDoesNothing) {
    fullDialogReady();
    // The server takes the request and stays silent, so neither dialog is built. Back must then
    // send nothing and open nothing.
    server.setFault(kExitPath, Fault::Silent);
    build();
    nettest::pumpFor(0.2);
    java->clear();
    back();
    EXPECT_FALSE(dialog->dialog().isBuilt());
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_TRUE(sentNames().empty());
    // The request is still waiting for its answer. Ending the client here keeps it from reaching
    // into the next test.
    engine::HttpClient::destroyInstance();
}

TEST_F(ExitMenuTest, WhatKeepsTheFullDialogAwayGivesTheBasicOne) {
    // Each entry spoils one thing in an arrangement that would otherwise give the full dialog. The
    // picture of 300 by 300 is too small because two rows and two columns of 200-pixel tiles need
    // 400 by 400.
    const struct {
        const char* name;
        std::function<void(ExitMenuTest&)> arrange;
    } cases[] = {
        {"the answer is 404", [](ExitMenuTest& t) { t.server.setFault(kExitPath, Fault::NotFound); }},
        {"the stored text is out of format",
         [](ExitMenuTest& t) { t.fullDialogReady("<ids>a,b,c,d</ids>"); }},
        {"the stored text is NULL", [](ExitMenuTest& t) { t.fullDialogReady("NULL"); }},
        {"the picture is no PNG",
         [](ExitMenuTest& t) { std::ofstream(t.dir.path() + "exitImage.png") << "not a picture"; }},
        {"the picture is too small", [](ExitMenuTest& t) { t.writePicture("exitImage.png", 300, 300); }},
        {"the picture is gone",
         [](ExitMenuTest& t) { std::filesystem::remove(t.dir.path() + "exitImage.png"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Director::instance().reset();
        // A picture loaded for an earlier case would otherwise be served from the cache, and a
        // broken or removed file would go unnoticed.
        engine::TextureCache::instance().removeAllTextures();
        server.setFault(kExitPath, Fault::None);
        // The complete arrangement comes first and the entry's change second. In the other order
        // it would overwrite the change.
        fullDialogReady();
        c.arrange(*this);
        build();
        ASSERT_TRUE(pumpUntil([&] { return dialog->dialog().isBuilt(); }));
        EXPECT_FALSE(dialog->dialog().isFull());
        back();
        EXPECT_TRUE(dialog->isOpen());
    }
}

}  // namespace
}  // namespace promotest
