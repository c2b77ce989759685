#pragma once
// ExitDialog: the node tree of an exit dialog ("Leave the game?") and what a touch hits on it. The exit
// dialog of the later scenes (exitMenu) and the main menu's popup (mainAd) each build one and decide
// themselves what the buttons do.
//
//   dialog.buildBasic(layer);                                  // "exitMenu.csb": yes and no
//   if (!dialog.buildFull(layer, exitText, picturePath))       // "exitMenuLand.csb": also rate and two tiles
//       dialog.buildBasic(layer);
//   dialog.chooseTiles();                                      // each time it opens
//   dialog.play("exitIn");
//   for (ExitDialog::Button b : dialog.buttonsAt(touch->getLocation())) ...
//
// The tree's root sits at (480, 320), anchor (0.5, 0.5), global z 20, child of the layer at z 0; its
// timeline runs on it, paused at frame 0, where the dialog is out of view. "exitIn" slides it in and
// "exitOut" out. Buttons are found inside the "text" node, and touches are tested in its space.
//
// Full dialog: the exit picture (400 x 400, four 200 x 200 tiles: id0 and id1 on the top row, id2 and id3
// below) on both tiles; tile choice 0 shows and links the top row, choice 1 the bottom row.
//
// Who keeps what alive: the nodes belong to the layer the dialog was built on; this holds plain pointers to
// them and lives as a member of that layer.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/scene.h"

class ExitDialog {
  public:
    enum class Button { No, RateUs, Tile1, Tile2, Yes };
    // How a button closes the dialog: plainly ("no"), after opening the game's store page ("rateus"), or
    // after opening the store page of the tile's app.
    enum class Closing { Plain, RateUs, Tile };
    using CloseHandler = std::function<void(Closing how, const std::string& tileId)>;

    void buildBasic(engine::Node* layer);
    // False, with nothing added to the layer, when the exit text is out of format or the picture at
    // `picturePath` cannot be shown on the tiles.
    bool buildFull(engine::Node* layer, const std::string& exitText, const std::string& picturePath);

    bool isBuilt() const { return built_; }
    bool isFull() const { return full_; }

    // Draws a new tile choice (the platform generator modulo 2) and cuts both tiles; full dialog only.
    void chooseTiles();
    int tileChoice() const { return tileChoice_; }
    // The store id the tile leads to under the current choice.
    const std::string& linkedId(Button tile) const;

    void play(const char* animation);

    // The buttons whose boxes hold the point (design space), in the order they act: no, rateus, tile 1,
    // tile 2, yes.
    std::vector<Button> buttonsAt(engine::Vec2 worldPoint) const;
    // Every button under the point acts, in that order: the closing ones through `close`, "yes" ends the
    // game (the director ends; the host then leaves with status 0).
    void pressAt(engine::Vec2 worldPoint, const CloseHandler& close) const;

    engine::Node* root() const { return root_; }
    engine::Node* textNode() const { return text_; }

  private:
    bool load(engine::Node* layer, const char* file);
    void cutTiles();

    engine::Node* root_ = nullptr;
    engine::ActionTimeline* timeline_ = nullptr;
    engine::Node* text_ = nullptr;
    engine::Node* yes_ = nullptr;
    engine::Node* no_ = nullptr;
    engine::Node* rateUs_ = nullptr;
    engine::Sprite* tile1_ = nullptr;
    engine::Sprite* tile2_ = nullptr;
    std::array<std::string, 4> appIds_;
    std::string pictureAddress_;
    int tileChoice_ = 0;
    bool built_ = false;
    bool full_ = false;
};

// The listeners both dialog layers register. Touch: swallowing, one by one, at the layer's scene-graph
// priority. Back key: fixed priority 3, owned by the layer, so it goes with it.
engine::EventListenerTouchOneByOne* addTouchDownListener(
    engine::Node* layer, std::function<bool(engine::Touch*, engine::Event*)> began);
engine::EventListenerKeyboard* addBackKeyListener(
    engine::Node* layer, std::function<void(engine::KeyCode, engine::Event*)> released);
