#pragma once
// exitMenu: the exit dialog of every scene after the main menu (the chooser, the snapshot scene, the
// activities). Hidden until the player releases Back; it then slides in and asks whether to leave the game.
// "yes" ends the game; "no" or Back again closes it. With the exit configuration and the exit picture at
// hand it is the full dialog, which also offers a rate button (the game's own store page) and two tiles
// with promoted apps.
//
//   addChild(exitMenu::createExitMenu(nullptr, this), 50);
//
// While built: the promotion fetch runs again; the banner is asked for ("showAd", refit) and hidden again
// when the scene is on the main menu or under the interstitial overlay; the scene's touch gate is closed
// for 3 s, during which the dialog ignores touches. The basic dialog (yes, no) is built at once when the
// exit picture is not ready; otherwise the exit configuration is fetched and its answer builds the full
// dialog (the basic one when the answer fails or the stored text is out of format). Back does nothing
// until one of them is built.
//
// Open: "hideAd", the scene's vertical scale back to 1, the touch gate closed, "exitIn", the menu off.
// Closing (Back, "no", "rateus", a tile): "showAd" and refit, "hideAd" again on the main menu or under
// the overlay, the touch gate open 0.5 s later, "exitOut", the menu on. Its touch handler never claims a
// touch, so the scene's own listeners still hear it (the touch gate keeps them idle).
//
// Who keeps what alive: the scene adds the dialog and keeps it; the scene layer and the menu are the
// scene's, held here as plain pointers. The key listener belongs to this layer and goes with it.
#include "engine/input.h"
#include "engine/net.h"
#include "promotion/exit_dialog.h"
#include "shell/scene_base.h"

class exitMenu : public loadAd {
  public:
    // `menu` (may be null) is disabled while the dialog is open; `sceneLayer` is the scene that owns it.
    static exitMenu* createExitMenu(engine::Menu* menu, engine::Node* sceneLayer);
    bool init(engine::Menu* menu, engine::Node* sceneLayer);
    using loadAd::init;

    // Builds the basic dialog (yes and no).
    void loadDefault();
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onKeyReleased(engine::KeyCode code, engine::Event* event);
    // Answer of the exit configuration fetch: builds the full dialog, or the basic one.
    void onHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response);

    bool isOpen() const { return open_; }
    bool isTouchBlocked() const { return touchBlocked_; }
    const ExitDialog& dialog() const { return dialog_; }

  private:
    void openDialog();
    void closeDialog(ExitDialog::Closing how, const std::string& tileId = {});
    void registerKeyListener();
    // "showAd" and the scene refitted for the banner; "hideAd" again on the main menu or under the overlay.
    void letBannerShow();

    engine::EventListenerTouchOneByOne* touchListener_ = nullptr;
    engine::Node* ownerLayer_ = nullptr;
    engine::Menu* menu_ = nullptr;
    engine::EventListenerKeyboard* keyListener_ = nullptr;
    ExitDialog dialog_;
    bool open_ = false;
    bool onMain_ = false;
    bool onLoading_ = false;
    bool exitPictureReady_ = false;
    bool touchBlocked_ = false;
};
