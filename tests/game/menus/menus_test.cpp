// The chooser's houses and hint, and the level-complete popup's buttons and "cLevel" rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "game/support/game_fixture.h"
#include "menus/game_play_scene_selection.h"
#include "menus/level_up.h"
#include "shell/scene_base.h"

namespace {

using gametest::GameTest;

// The activity layer a popup sits on.
class HostLayer : public loadAd {
  public:
    bool init() override { return loadAd::init(); }
};

// The checks read what the base class has recorded, scene and effect events and log lines, so
// lists and counts are totals for the test so far, not differences since the last step.
class MenusTest : public GameTest {
  protected:
    engine::Settings& store() { return engine::Settings::instance(); }

    // A tap in design coordinates, as the host delivers it (view pixels, origin top-left).
    void tap(engine::Vec2 design) {
        engine::Vec2 view = engine::Director::instance().convertToUI(design);
        // Both halves of the touch carry the same id and the same point, and no frame runs between
        // them, so a tap is over when this call returns.
        engine::EventDispatcher::instance().handleTouchBegan(1, view);
        engine::EventDispatcher::instance().handleTouchEnded(1, view);
    }
    static engine::Vec2 worldCentre(const engine::Node* node) {
        // The bounding box is given in the parent's space, which is why the parent and not the
        // node itself converts its centre. The node must already have a parent.
        engine::Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(box.center());
    }
    // The classes of the scene switches asked for so far.
    std::vector<std::string> sceneSwitches() const {
        // The scene a test starts with is recorded too. A list with one entry therefore means that
        // nothing has switched, and a single switch gives two entries in order.
        std::vector<std::string> classes;
        for (const auto& e : eventsNamed("scene"))
            classes.push_back(e.str("class"));
        return classes;
    }
    size_t effectsNamed(const std::string& file) const {
        size_t n = 0;
        for (const auto& e : eventsNamed("effect"))
            n += e.str("file") == file;
        return n;
    }
    bool logged(const std::string& line) const {
        for (const auto& l : logs)
            if (l == line)
                return true;
        return false;
    }
};

// --- the chooser

class ChooserTest : public MenusTest {
  protected:
    void start() {
        engine::Scene* scene = GamePlaySceneSelection::createScene();
        ASSERT_NE(scene, nullptr);
        // The chooser has to be the first child of the scene it creates. The cast gives null for a
        // child of another class, and the assertion after it reports that.
        chooser = dynamic_cast<GamePlaySceneSelection*>(scene->getChildren().front());
        ASSERT_NE(chooser, nullptr);
        engine::Director::instance().runWithScene(scene);
        root = chooser->getChildByName("selection");
        ASSERT_NE(root, nullptr);
    }
    engine::Node* rootChild(const std::string& name) const { return root->getChildByName(name); }

    GamePlaySceneSelection* chooser = nullptr;
    engine::Node* root = nullptr;
};

struct HouseCase {
    int index;
    const char* scene;
};

// ChooserTest already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second copy of that base.
class ChooserHouseTest : public ChooserTest, public ::testing::WithParamInterface<HouseCase> {};

TEST_P(ChooserHouseTest, EachHouseStartsItsActivityAndStoresItsIndex) {
    const HouseCase& c = GetParam();
    start();
    // The intro is over by 6.2 s but not by 6.1 s, as the test of early taps below shows.
    runFor(6.2);
    ASSERT_TRUE(chooser->isSelectable());
    // Indexes count from 0 and node names from 1: the case with index 3 taps "home4", stores 3 and
    // expects GamePlaySceneEating.
    tap(worldCentre(rootChild("home" + std::to_string(c.index + 1))));
    // The default of -1 lies outside the indexes 0 to 9, so a key that was never written cannot
    // pass for a stored 0.
    EXPECT_EQ(store().getIntegerForKey("cLevel", -1), c.index);
    EXPECT_EQ(chooser->chosenIndex(), c.index);
    EXPECT_TRUE(logged("selected  = " + std::to_string(c.index)));
    EXPECT_EQ(sceneSwitches(), (std::vector<std::string>{"GamePlaySceneSelection", c.scene}));
}

INSTANTIATE_TEST_SUITE_P(
    TenHouses, ChooserHouseTest,
    ::testing::Values(HouseCase{0, "GamePlaySceneFirst"}, HouseCase{1, "GamePlaySceneSecond"},
                      HouseCase{2, "GamePlaySceneThird"}, HouseCase{3, "GamePlaySceneEating"},
                      HouseCase{4, "GamePlaySceneitemFinding"}, HouseCase{5, "GamePlaySceneMommySpa"},
                      HouseCase{6, "GamePlaySceneDinnerMaking"}, HouseCase{7, "GamePlayScenePlaying"},
                      HouseCase{8, "GamePlaySceneClothWashing"}, HouseCase{9, "GamePlaySceneBabySpa"}));

// An early tap must leave no trace at all: neither a scene switch nor a stored level. The last
// step adds 0.1 s to the 6.1 s and finds the houses selectable, which places the end of the intro
// between the two times.
TEST_F(ChooserTest, HousesIgnoreTapsUntilTheIntroHasPlayed) {
    start();
    runFor(6.1);
    EXPECT_FALSE(chooser->isSelectable());
    tap(worldCentre(rootChild("home4")));
    EXPECT_EQ(sceneSwitches(), std::vector<std::string>{"GamePlaySceneSelection"});
    EXPECT_FALSE(store().hasKey("cLevel"));
    runFor(0.1);
    EXPECT_TRUE(chooser->isSelectable());
}

struct HintCase {
    bool isStored;    // whether "cLevel" is set before the chooser
    int stored;       // its value
    int hintedHouse;  // 0 for none
};

class ChooserHintTest : public ChooserTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(ChooserHintTest, TheHandAndTheCircleShowOnTheHouseAfterTheStoredOne) {
    const HintCase& c = GetParam();
    // Without the write the key stays absent, which is a different case from a stored 0 even
    // though both lead to the first house.
    if (c.isStored)
        store().setIntegerForKey("cLevel", c.stored);
    start();
    runFor(6.1);
    for (int house = 1; house <= GamePlaySceneSelection::kHouses; ++house)
        ASSERT_FALSE(rootChild("hand" + std::to_string(house))->isVisible()) << house;
    runFor(0.1);
    for (int house = 1; house <= GamePlaySceneSelection::kHouses; ++house) {
        engine::Node* hand = rootChild("hand" + std::to_string(house));
        engine::Node* circle = rootChild("ParticleCircle" + std::to_string(house));
        // No house has the number 0, so a case with hintedHouse 0 expects every hand and circle to
        // stay hidden and every hand to stay idle.
        bool hinted = house == c.hintedHouse;
        EXPECT_EQ(hand->isVisible(), hinted) << house;
        EXPECT_EQ(circle->isVisible(), hinted) << house;
        EXPECT_EQ(hand->getNumberOfRunningActions() > 0, hinted) << house;
    }
    // The comparison works both ways: the log line has to appear when no house is hinted and has
    // to be absent when one is.
    EXPECT_EQ(c.hintedHouse == 0,
              logged("selection: no house for cLevel " + std::to_string(c.stored) + ", no hint shown"));
    // The sound button comes with the hint, whatever the stored value.
    EXPECT_NE(chooser->soundMenu(), nullptr);
}

// A stored index n hints the house numbered n + 1, so 3 gives house 4 and 9 gives house 10. An
// absent key counts as 0. The values 10 and -7 lie just past and well below the indexes, and
// neither hints a house.
INSTANTIATE_TEST_SUITE_P(StoredLevels, ChooserHintTest,
                         ::testing::Values(HintCase{false, 0, 1}, HintCase{true, 0, 1}, HintCase{true, 3, 4},
                                           HintCase{true, 9, 10}, HintCase{true, 10, 0},
                                           HintCase{true, -7, 0}));

// --- the level-complete popup

class LevelUpTest : public MenusTest {
  protected:
    // The popup needs a layer that is already in a running scene. Running it here also puts
    // "HostLayer" at the head of sceneSwitches() in the popup tests.
    void SetUp() override {
        MenusTest::SetUp();
        engine::Scene* scene = engine::Scene::create();
        host = createLayer<HostLayer>();
        ASSERT_NE(host, nullptr);
        scene->addChild(host);
        engine::Director::instance().runWithScene(scene);
    }
    // Gives null when the popup cannot be created. Otherwise the popup is a child of the host
    // before showLevel() starts its intro, and it is not ready until frames have run.
    LevelUp* open(int number, engine::Menu* menu = nullptr) {
        LevelUp* popup = LevelUp::createLevelUp(menu, host, number);
        if (!popup)
            return nullptr;
        host->addChild(popup, 20);
        popup->showLevel();
        return popup;
    }
    engine::Node* button(LevelUp* popup, const char* name) {
        return popup->getChildByName("levelUpMenu")->getChildByName(name);
    }

    HostLayer* host = nullptr;
};

// The activity is the popup's own number, counted from 1, so activity 4 is the house with index 3.
// The stored value is set apart from it because the buttons do not all start from the same one.
struct PopupCase {
    int activity;
    int storedBefore;
    const char* button;
    int storedAfter;
    const char* scene;
};

class LevelUpButtonTest : public LevelUpTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(LevelUpButtonTest, ButtonStoresTheSuggestionAndSwitches) {
    const PopupCase& c = GetParam();
    store().setIntegerForKey("cLevel", c.storedBefore);
    LevelUp* popup = open(c.activity);
    ASSERT_NE(popup, nullptr);
    runFor(0.5);
    ASSERT_TRUE(popup->isReady());
    tap(worldCentre(button(popup, c.button)));
    EXPECT_EQ(store().getIntegerForKey("cLevel", -1), c.storedAfter);
    EXPECT_EQ(sceneSwitches(), (std::vector<std::string>{"HostLayer", c.scene}));
    EXPECT_EQ(effectsNamed("sounds/selection.mp3"), 1u);
}

// Home counts on from the stored value, not from the popup's number: activity 1 with 0 stored
// gives 1, not 2. Next counts on from the popup's number: activity 8 stores 9 and starts the ninth
// scene. Either way a result of 10 is stored as 0, though Next from 9 still starts the tenth
// scene.
INSTANTIATE_TEST_SUITE_P(
    HomeReplayNext, LevelUpButtonTest,
    ::testing::Values(
        // Home moves the suggestion one on, from 9 back to the first activity.
        PopupCase{3, 3, "home", 4, "GamePlaySceneSelection"},
        PopupCase{9, 9, "home", 0, "GamePlaySceneSelection"},
        PopupCase{1, 0, "home", 1, "GamePlaySceneSelection"},
        // Replay stores the activity's own number.
        PopupCase{4, 3, "replay", 4, "GamePlaySceneEating"},
        PopupCase{1, 0, "replay", 1, "GamePlaySceneFirst"},
        // Next starts the following activity; after the ninth the suggestion starts over.
        PopupCase{1, 0, "next_btn", 2, "GamePlaySceneSecond"},
        PopupCase{8, 7, "next_btn", 9, "GamePlaySceneClothWashing"},
        PopupCase{9, 8, "next_btn", 0, "GamePlaySceneBabySpa"}));

TEST_F(LevelUpTest, TouchesBeforeTheIntroEndsDoNothing) {
    LevelUp* popup = open(5);
    ASSERT_NE(popup, nullptr);
    runFor(0.4667);  // 14 frames: the intro needs 0.33 s + 0.15 s
    ASSERT_FALSE(popup->isReady());
    tap(worldCentre(button(popup, "home")));
    EXPECT_EQ(effectsNamed("sounds/selection.mp3"), 0u);
    EXPECT_EQ(effectsNamed("sounds/congradulation.mp3"), 0u);
    EXPECT_EQ(sceneSwitches().size(), 1u);
    // This completes the fifteenth frame, 0.5 s in all, which is the first one past the 0.48 s of
    // the intro. The congratulation sound comes with that frame, not with the opening.
    runFor(0.0334);
    EXPECT_TRUE(popup->isReady());
    EXPECT_EQ(effectsNamed("sounds/congradulation.mp3"), 1u);
}

TEST_F(LevelUpTest, AMissPlaysTheClickAndTheButtonsStayLive) {
    LevelUp* popup = open(2);
    ASSERT_NE(popup, nullptr);
    runFor(0.5);
    // The point lies outside the buttons. The click belongs to the touch and not to a button, so
    // it plays here as well, and the popup must not use up its one answer on it.
    tap({40, 600});
    EXPECT_EQ(effectsNamed("sounds/selection.mp3"), 1u);
    EXPECT_EQ(sceneSwitches().size(), 1u);
    tap(worldCentre(button(popup, "replay")));
    EXPECT_EQ(sceneSwitches(), (std::vector<std::string>{"HostLayer", "GamePlaySceneSecond"}));
}

TEST_F(LevelUpTest, ButtonsAnswerWhereTheyAreDrawnOnAShrunkLayer) {
    // The banner squeezes the activity's layer towards the bottom edge.
    host->setAnchorPoint({0, 0});
    host->setScaleY(0.85f);
    LevelUp* popup = open(6);
    ASSERT_NE(popup, nullptr);
    runFor(0.5);
    engine::Node* next = button(popup, "next_btn");
    engine::Vec2 drawnAt = next->getParent()->convertToWorldSpace(next->getBoundingBox().center());
    // The squeeze has to move the button by more than 20 units. With a smaller shift, a hit test
    // that ignored the layer's scale could still find the button and the test would prove nothing.
    ASSERT_GT(std::abs(drawnAt.y - next->getBoundingBox().center().y), 20.0f);
    tap(drawnAt);
    EXPECT_EQ(sceneSwitches(), (std::vector<std::string>{"HostLayer", "GamePlaySceneDinnerMaking"}));
    EXPECT_EQ(store().getIntegerForKey("cLevel", -1), 7);
}

TEST_F(LevelUpTest, RunSceneNumberOutsideTheActivitiesStoresAndStays) {
    LevelUp* popup = open(3);
    ASSERT_NE(popup, nullptr);
    // The number is stored as given even when no activity has it. The default of 99 is none of the
    // three values, so each read proves a write.
    for (int n : {0, 11, -2}) {
        popup->runSceneNumber(n);
        EXPECT_EQ(store().getIntegerForKey("cLevel", 99), n);
        EXPECT_TRUE(logged("level up: no activity " + std::to_string(n)));
    }
    // Frames run before the count so that a switch put off to a later frame would show up too.
    runFor(0.1);
    EXPECT_EQ(sceneSwitches().size(), 1u);
    // Ten is the last valid number. Its scene starts, but 0 is stored in its place, so the
    // suggestion begins again with the first house.
    popup->runSceneNumber(10);
    EXPECT_EQ(store().getIntegerForKey("cLevel", 99), 0);
    EXPECT_EQ(sceneSwitches().back(), "GamePlaySceneBabySpa");
}

// The menu belongs to the layer under the popup. It has to be disabled as well as hidden.
TEST_F(LevelUpTest, AGivenMenuIsDisabledAndHidden) {
    auto* item = engine::MenuItemImage::create("home.png", "home.png", [](engine::Ref*) {});
    engine::Menu* menu = engine::Menu::create(item);
    host->addChild(menu);
    ASSERT_NE(open(4, menu), nullptr);
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(menu->isVisible());
}

}  // namespace
