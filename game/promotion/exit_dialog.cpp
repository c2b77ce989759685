/*
 * Builds an exit dialog from a scene file, maps touch points to its buttons and turns hits into
 * calls of the owner's handler. Both build paths go through load, which attaches the tree and
 * looks up the nodes; the full path checks its text and picture first, so the owner can still fall
 * back to the basic one. The tile choice is shared state: cutTiles reads it for the picture and
 * linkedId for the id, which keeps what is shown and what is opened in step. Nodes that are not
 * found stay null and are skipped later.
 */
#include "promotion/exit_dialog.h"

#include "engine/core/random.h"
#include "promotion/promotion_io.h"
#include "promotion/promotion_text.h"

namespace {
constexpr const char* kBasicFile = "exitMenu.csb";
constexpr const char* kFullFile = "exitMenuLand.csb";
constexpr float kTitleRaise = 80;
constexpr float kTileSide = 200;
constexpr float kDialogGlobalZ = 20;
constexpr int kBackKeyPriority = 3;

// Accepting a null parent lets lookups be chained: without a "text" node, yes_ and no_ simply
// become null too.
engine::Node* child(engine::Node* parent, const char* name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

bool holds(const engine::Node* button, engine::Vec2 point) {
    return button && button->getBoundingBox().containsPoint(point);
}
}  // namespace

bool ExitDialog::load(engine::Node* layer, const char* file) {
    engine::Node* root = engine::SceneReader::createNode(file);
    engine::ActionTimeline* timeline = engine::ActionTimeline::create(file);
    // Checked before a member is set or the layer is touched, so a failed load leaves both as they
    // were.
    if (!root)
        return false;
    root_ = root;
    timeline_ = timeline;
    root_->setPosition(480, 320);
    root_->setAnchorPoint({0.5f, 0.5f});
    root_->setGlobalZOrder(kDialogGlobalZ);
    layer->addChild(root_, 0);
    if (timeline_) {
        root_->runAction(timeline_);
        timeline_->gotoFrameAndPause(0);
    }
    text_ = child(root_, "text");
    yes_ = child(text_, "yes");
    no_ = child(text_, "no");
    return true;
}

void ExitDialog::buildBasic(engine::Node* layer) {
    // Set before loading, so isBuilt() is true even when the file yields no tree, and an owner
    // that tests it does not build again.
    built_ = true;
    full_ = false;
    if (!layer || !load(layer, kBasicFile))
        return;  // the scene goes on without a visible dialog
    if (engine::Node* title = child(text_, "Sprite_1"))
        title->setPositionY(title->getPositionY() + kTitleRaise);
}

bool ExitDialog::buildFull(engine::Node* layer, const std::string& exitText, const std::string& picturePath) {
    if (!layer)
        return false;
    std::optional<promotion::ExitConfig> config = promotion::parseExitConfig(exitText);
    if (!config)
        return false;
    engine::Texture2D* picture = promotion::storedPicture(picturePath);
    // Two tiles each way need 2 * 200 = 400: a 400 x 399 picture is refused, while of a larger one
    // only the top left 400 x 400 is used.
    if (!picture || picture->contentSize().width < 2 * kTileSide ||
        picture->contentSize().height < 2 * kTileSide) {
        engine::log("exit dialog: no usable exit picture, the basic dialog is used");
        return false;
    }
    if (!load(layer, kFullFile))
        return false;
    built_ = true;
    full_ = true;
    appIds_ = config->appIds;
    pictureAddress_ = config->pictureAddress;
    rateUs_ = child(text_, "rateus");
    tile1_ = dynamic_cast<engine::Sprite*>(child(text_, "exitAd_0"));
    tile2_ = dynamic_cast<engine::Sprite*>(child(text_, "exitAd_1"));
    for (engine::Sprite* tile : {tile1_, tile2_})
        if (tile)
            tile->setTexture(picture);
    // Cuts for the current choice, 0 at first, so the tiles show their own quarters even before
    // chooseTiles runs.
    cutTiles();
    return true;
}

void ExitDialog::chooseTiles() {
    if (!full_)
        return;
    tileChoice_ = static_cast<int>(engine::lrand48() % 2);
    cutTiles();
}

void ExitDialog::cutTiles() {
    // Choice 1 gives row 200, so tile 1 shows the rectangle at (0, 200) and tile 2 the one at
    // (200, 200).
    float row = tileChoice_ == 0 ? 0 : kTileSide;
    if (tile1_)
        tile1_->setTextureRect({0, row, kTileSide, kTileSide});
    if (tile2_)
        tile2_->setTextureRect({kTileSide, row, kTileSide, kTileSide});
}

// With choice 1, first is 2, so Tile2 gives id 3 and Tile1 id 2. The ids are empty strings until
// buildFull succeeds.
const std::string& ExitDialog::linkedId(Button tile) const {
    size_t first = tileChoice_ == 0 ? 0 : 2;
    return appIds_[tile == Button::Tile2 ? first + 1 : first];
}

void ExitDialog::play(const char* animation) {
    if (timeline_)
        timeline_->play(animation, false);
}

std::vector<ExitDialog::Button> ExitDialog::buttonsAt(engine::Vec2 worldPoint) const {
    std::vector<Button> hits;
    if (!text_)
        return hits;
    // Bounding boxes are in the space of the parent, here the text node, so the point is converted
    // once and compared with all the buttons.
    engine::Vec2 p = text_->convertToNodeSpace(worldPoint);
    if (holds(no_, p))
        hits.push_back(Button::No);
    if (holds(rateUs_, p))
        hits.push_back(Button::RateUs);
    if (holds(tile1_, p))
        hits.push_back(Button::Tile1);
    if (holds(tile2_, p))
        hits.push_back(Button::Tile2);
    if (holds(yes_, p))
        hits.push_back(Button::Yes);
    return hits;
}

void ExitDialog::pressAt(engine::Vec2 worldPoint, const CloseHandler& close) const {
    for (Button button : buttonsAt(worldPoint)) {
        switch (button) {
            case Button::No:
                close(Closing::Plain, {});
                break;
            case Button::RateUs:
                close(Closing::RateUs, {});
                break;
            case Button::Tile1:
            case Button::Tile2:
                close(Closing::Tile, linkedId(button));
                break;
            case Button::Yes:
                engine::Director::instance().end();
                break;
        }
    }
}

engine::EventListenerTouchOneByOne* addTouchDownListener(
    engine::Node* layer, std::function<bool(engine::Touch*, engine::Event*)> began) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // Swallowing affects just the touches that `began` claims by returning true; the others travel
    // on to further listeners.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = std::move(began);
    engine::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(listener, layer);
    return listener;
}

engine::EventListenerKeyboard* addBackKeyListener(
    engine::Node* layer, std::function<void(engine::KeyCode, engine::Event*)> released) {
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyReleased = std::move(released);
    engine::EventDispatcher::instance().addEventListenerWithFixedPriority(listener, kBackKeyPriority, layer);
    return listener;
}
