// Menus of image items: press, drag off, release, disabled items and menus, pictures per state.
#include <gmock/gmock.h>

#include <filesystem>

#include "input_fixture.h"

namespace input_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes a plain picture of the given size into `folder`.
void writePicture(const std::filesystem::path& file, int width, int height, uint8_t red) {
    engine::Image image;
    image.width = width;
    image.height = height;
    // Filling with 255 makes each pixel opaque, with full green and blue. The cast comes first so
    // that the product is computed as size_t: 100 x 60 x 4 gives 24000 bytes.
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    // A pixel takes four bytes with red first, so a step of 4 touches only the red channel and
    // leaves alpha at 255.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        image.rgba[i] = red;
    // ASSERT returns from this helper only. The test is marked as failed, but the caller carries
    // on.
    ASSERT_TRUE(engine::encodePngFile(image, file.string()));
}

class MenuTest : public InputTest {
  protected:
    void SetUp() override {
        // Has to come first: it resets the director and creates the scene that the layer is added
        // to below.
        InputTest::SetUp();
        // The test name keeps the folders of different tests apart. For a parameterised test it
        // contains a slash, as in "/Case0", so the path can be nested and needs
        // create_directories.
        folder = std::filesystem::temp_directory_path() /
                 ("menu_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        writePicture(folder / "home.png", 100, 60, 10);
        writePicture(folder / "home_pressed.png", 100, 60, 200);
        writePicture(folder / "home_off.png", 100, 60, 90);
        // Makes bare names such as "home.png" resolve to the pictures just written.
        engine::Files::instance().setDefaultRoots({folder.string()});
        // The tests reuse the same file names, so each one starts without textures loaded by
        // another.
        engine::TextureCache::instance().removeAllTextures();
        layer = engine::Layer::create();
        scene->addChild(layer);
    }
    void TearDown() override {
        engine::TextureCache::instance().removeAllTextures();
        InputTest::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Builds an item whose callback logs "<name>:activated" and remembers the sender. The caller
    // still has to put it in a menu before touches can reach it.
    engine::MenuItemImage* item(const std::string& name, engine::Vec2 position) {
        auto* made =
            engine::MenuItemImage::create("home.png", "home_pressed.png", [this, name](engine::Ref* sender) {
                log.push_back(name + ":activated");
                lastSender = sender;
            });
        made->setPosition(position);
        return made;
    }

    // Touch points in design space (the view is 960 x 640 pixels, y down).
    void down(engine::Vec2 p) { dispatcher().handleTouchBegan(1, {p.x, 640 - p.y}); }
    // The flip turns the design point (84, 220) into the view point (84, 420). All three helpers
    // use touch id 1, so a down, its moves and its up form a single gesture.
    void move(engine::Vec2 p) { dispatcher().handleTouchMoved(1, {p.x, 640 - p.y}); }
    void up(engine::Vec2 p) { dispatcher().handleTouchEnded(1, {p.x, 640 - p.y}); }

    std::filesystem::path folder;
    engine::Layer* layer = nullptr;
    // Kept only to compare addresses; it holds no reference to the item.
    engine::Ref* lastSender = nullptr;
};

TEST_F(MenuTest, ItemTakesItsSizeFromThePictureAndShowsThePressedOneWhileHeld) {
    engine::MenuItemImage* home = item("home", {84, 220});
    // With the anchor in the middle, a 100 x 60 item at (84, 220) covers x 34 to 134 and y 190 to
    // 250. The touch points in the tests below rely on this box.
    EXPECT_EQ(home->getContentSize(), (engine::Size{100, 60}));
    EXPECT_EQ(home->getAnchorPoint(), (engine::Vec2{0.5f, 0.5f}));
    auto* menu = engine::Menu::create(home);
    layer->addChild(menu, 5);
    EXPECT_EQ(menu->getPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(home->getPosition(), (engine::Vec2{84, 220}));

    down({84, 220});
    EXPECT_TRUE(home->isSelected());
    EXPECT_TRUE(home->getSelectedImage()->isVisible());
    EXPECT_FALSE(home->getNormalImage()->isVisible());
    // Pressing only changes the picture. The callback waits for the release.
    EXPECT_THAT(log, IsEmpty());
    up({84, 220});
    EXPECT_THAT(log, ElementsAre("home:activated"));
    EXPECT_EQ(lastSender, home);
    EXPECT_FALSE(home->isSelected());
    EXPECT_TRUE(home->getNormalImage()->isVisible());
    EXPECT_FALSE(home->getSelectedImage()->isVisible());
}

TEST_F(MenuTest, DraggingOffAnItemAndReleasingActivatesNothing) {
    engine::MenuItemImage* home = item("home", {84, 220});
    // The item list may end with a null, as here, or without one, as in the other tests.
    layer->addChild(engine::Menu::create(home, nullptr));
    down({84, 220});
    // y 400 lies well above the item's top edge at 250.
    move({84, 400});  // off every item
    EXPECT_FALSE(home->isSelected());
    up({84, 400});
    EXPECT_THAT(log, IsEmpty());
    // Back on the item before lifting: it is selected again and activates.
    down({84, 220});
    move({84, 400});
    // The menu still follows the touch after it left the item, so coming back within the box
    // selects it again. The first gesture logged nothing, which leaves one activation in total.
    move({90, 225});
    EXPECT_TRUE(home->isSelected());
    up({90, 225});
    EXPECT_THAT(log, ElementsAre("home:activated"));
}

TEST_F(MenuTest, DraggingOntoAnotherItemSelectsAndActivatesThatOne) {
    engine::MenuItemImage* home = item("home", {84, 220});
    // Covers y 50 to 110, clear of the first item's 190 to 250, so a point can hit only one of
    // them.
    engine::MenuItemImage* replay = item("replay", {84, 80});
    auto* menu = engine::Menu::create(home, replay);
    layer->addChild(menu);
    down({84, 220});
    // The selection follows the finger, and the release acts on the item under it, not on the one
    // first pressed.
    move({84, 80});
    EXPECT_FALSE(home->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), replay);
    up({84, 80});
    EXPECT_THAT(log, ElementsAre("replay:activated"));
}

TEST_F(MenuTest, DisabledItemIsNotPressedAndTheTouchGoesOn) {
    engine::MenuItemImage* home = item("home", {84, 220});
    layer->addChild(engine::Menu::create(home));
    // The menu is a child of this layer and therefore asked first. The layer's listener hears the
    // touch only if the menu declines it.
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("layer", true, true), layer);
    home->setEnabled(false);
    down({84, 220});
    up({84, 220});
    EXPECT_FALSE(home->isSelected());
    // There is no moved entry because the helpers send just a down and an up.
    EXPECT_THAT(log, ElementsAre("layer:began", "layer:ended"));
    // An enabled item swallows the touch: the layer below hears nothing.
    log.clear();
    home->setEnabled(true);
    down({84, 220});
    up({84, 220});
    EXPECT_THAT(log, ElementsAre("home:activated"));
}

TEST_F(MenuTest, DisabledPictureShowsOnlyWhenOneIsGiven) {
    auto* plain = engine::MenuItemImage::create("home.png", "home_pressed.png", nullptr);
    auto* withOff = engine::MenuItemImage::create("home.png", "home_pressed.png", "home_off.png", nullptr);
    plain->setEnabled(false);
    withOff->setEnabled(false);
    // Without a disabled picture the normal one has to stay visible, or the item would disappear
    // when disabled.
    EXPECT_TRUE(plain->getNormalImage()->isVisible());
    EXPECT_TRUE(withOff->getDisabledImage()->isVisible());
    EXPECT_FALSE(withOff->getNormalImage()->isVisible());
    withOff->activate();  // a disabled item runs nothing (and has no callback here)
}

struct MenuStateCase {
    const char* label;
    // Each row switches off exactly one of these flags, so a failure points to a single cause.
    bool menuEnabled, menuVisible, itemVisible, parentVisible;
};

class MenuState : public MenuTest, public ::testing::WithParamInterface<MenuStateCase> {};

TEST_P(MenuState, HiddenOrDisabledMenusClaimNothing) {
    const MenuStateCase& c = GetParam();
    engine::MenuItemImage* home = item("home", {84, 220});
    auto* menu = engine::Menu::create(home);
    layer->addChild(menu);
    menu->setEnabled(c.menuEnabled);
    menu->setVisible(c.menuVisible);
    home->setVisible(c.itemVisible);
    // Hiding the layer leaves the menu's own flag set, so the menu has to look at its ancestors
    // too.
    layer->setVisible(c.parentVisible);
    down({84, 220});
    up({84, 220});
    EXPECT_THAT(log, IsEmpty()) << c.label;
    EXPECT_FALSE(menu->isTracking());
}

// Tests are named by index because the labels contain spaces, which test names can't have.
INSTANTIATE_TEST_SUITE_P(States, MenuState,
                         ::testing::Values(MenuStateCase{"menu disabled", false, true, true, true},
                                           MenuStateCase{"menu hidden", true, false, true, true},
                                           MenuStateCase{"item hidden", true, true, false, true},
                                           MenuStateCase{"parent hidden", true, true, true, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(MenuTest, MenuDisabledWhileAFingerIsDownActivatesNothing) {
    engine::MenuItemImage* home = item("home", {84, 220});
    auto* menu = engine::Menu::create(home);
    layer->addChild(menu);
    down({84, 220});
    // The press was accepted while the menu was enabled. The release must still run nothing and
    // must not leave the item looking pressed.
    menu->setEnabled(false);  // the exit dialog opened by Back meanwhile
    up({84, 220});
    EXPECT_THAT(log, IsEmpty());
    EXPECT_FALSE(home->isSelected());
}

TEST_F(MenuTest, ItemsAreTestedInTheMenusSpace) {
    engine::MenuItemImage* home = item("home", {100, 100});
    auto* menu = engine::Menu::create(home);
    // Moves the item's centre to (300, 150) on screen, so it covers x 250 to 350 and y 120 to 180.
    // The touch at (100, 100) therefore misses.
    menu->setPosition(200, 50);
    layer->addChild(menu);
    down({100, 100});  // where the item would be with the menu at (0, 0)
    up({100, 100});
    EXPECT_THAT(log, IsEmpty());
    down({300, 150});
    up({300, 150});
    EXPECT_THAT(log, ElementsAre("home:activated"));
}

TEST_F(MenuTest, CallbackThatLeavesTheSceneIsSafe) {
    engine::Scene* next = engine::Scene::create();
    next->retain();  // survives the drain below
    auto* home = engine::MenuItemImage::create("home.png", "home.png", [next](engine::Ref* sender) {
        // The sender is used before the scene is replaced, because the switch can destroy the item
        // and the callback stored in it.
        static_cast<engine::MenuItem*>(sender)->setEnabled(false);
        engine::EventDispatcher::instance().removeAllEventListeners();
        engine::Director::instance().replaceScene(next, 0);  // the menu's scene goes at once
    });
    home->setPosition(84, 220);
    layer->addChild(engine::Menu::create(home));
    // Leaves the scene tree as the item's owner. Otherwise the pool would keep the item alive and
    // hide a use after its destruction.
    engine::ReleasePool::instance().drain();
    down({84, 220});
    up({84, 220});
    EXPECT_EQ(engine::Director::instance().getRunningScene(), next);
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    next->release();
}

TEST_F(MenuTest, OnePictureCanServeAsNormalAndPressed) {
    // The sound button's toggle: one new sprite becomes both pictures.
    engine::MenuItemImage* sound = item("sound", {830, 50});
    layer->addChild(engine::Menu::create(sound));
    // This picture is also 100 x 60, so the item can still be hit around (830, 50).
    auto* picture = engine::Sprite::create("home_off.png");
    sound->setNormalImage(picture);
    // The sprite is already a child as the normal picture. Setting it again must remove only the
    // old pressed picture and must not add the sprite twice.
    sound->setSelectedImage(picture);
    EXPECT_EQ(sound->getChildrenCount(), 1u);  // the old pictures are gone
    EXPECT_EQ(picture->getParent(), sound);
    down({830, 50});
    // Hiding the normal picture after showing the pressed one would hide this shared sprite, so
    // the item has to handle the two being the same.
    EXPECT_TRUE(picture->isVisible());
    up({830, 50});
    EXPECT_TRUE(picture->isVisible());
    EXPECT_THAT(log, ElementsAre("sound:activated"));
}

TEST_F(MenuTest, MissingPictureGivesAnEmptyItemThatNothingHits) {
    auto* ghost = engine::MenuItemImage::create("nowhere.png", "nowhere.png",
                                                [this](engine::Ref*) { log.push_back("ghost"); });
    // A missing file still gives a usable item, so callers can place it without checking for null.
    ASSERT_NE(ghost, nullptr);
    ghost->setPosition(84, 220);
    layer->addChild(engine::Menu::create(ghost));
    EXPECT_EQ(ghost->getContentSize(), (engine::Size{0, 0}));
    // An inclusive comparison would count this point as inside a box of zero size. An empty item
    // has to be a miss even there.
    down({84, 220});  // exactly on its (empty) box
    up({84, 220});
    EXPECT_THAT(log, IsEmpty());
}

}  // namespace
}  // namespace input_test
