#pragma once
// mainAd: the main menu's promotion layer, put on top of the menu with createmainAd(nullptr, this). It
// carries, from "mainAd.csb" and the promotion data:
//   - the promotion picture "ad" (one promoted app, with a close cross "ad/cross"); tapping it opens that
//     app's store page;
//   - the new-apps button "newImg", cycling through four promoted apps every 0.7 s; tapping it opens the
//     store page of the app shown;
//   - the privacy button "privacyBtn" and the privacy modal "modal" with the link to the maker's privacy
//     page ("modal/link"), an OK button ("modal/btnOk") and a cross ("modal/cross");
//   - the main menu's own exit dialog (basic or full, as exitMenu's), which never asks for the banner.
// Timeline animations: "adIncoming", "adOutGoing", "policyInComing", "policyOutGoing"; the exit dialog's
// "exitIn" and "exitOut".
//
// The promotion elements start hidden and come only with the configuration and pictures (Promotion). The
// scene's touch gate is closed while the popup is built and opens when the basic exit dialog is built, when
// the configuration answers, or after 4 s. Back closes the promotion picture or the privacy modal first and
// otherwise opens and closes the exit dialog; it does nothing until an exit dialog is built.
//
// Who keeps what alive: the main menu adds this layer and keeps it; the nodes belong to this layer; the
// main menu layer and the menu are held as plain pointers. The key listener belongs to this layer.
#include <array>
#include <string>

#include "engine/input.h"
#include "engine/net.h"
#include "engine/scene.h"
#include "promotion/exit_dialog.h"
#include "promotion/promotion_text.h"
#include "shell/scene_base.h"

class mainAd : public loadAd {
  public:
    static mainAd* createmainAd(engine::Menu* menu, engine::Node* layer);
    bool init(engine::Menu* menu, engine::Node* layer);
    using loadAd::init;

    // Starts the endless new-apps cycle (0.7 s a tile).
    void animateNewApps();
    // What a failed configuration answer does: nothing.
    void loadDefault();
    // Builds the basic exit dialog.
    void loadDefault2();
    // Claims only a touch on a panel that is up (the exit dialog, the privacy modal); see handleTouch.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onKeyReleased(engine::KeyCode code, engine::Event* event);
    // Answer of the main configuration fetch.
    void onHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response);
    // Answer of the exit configuration fetch: builds the full exit dialog, or the basic one.
    void onExitHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response);

    int newAppsFrame() const { return newAppsFrame_; }
    bool isExitOpen() const { return exitOpen_; }
    bool isModalOpen() const { return modalOpen_; }
    bool isTouchBlocked() const { return touchBlocked_; }
    const ExitDialog& dialog() const { return dialog_; }

  private:
    void findNodes();
    // The tests of a touch down, in their order (design-space point).
    void handleTouch(engine::Vec2 p);
    void registerKeyListener();
    void after(float seconds, std::function<void()> step);
    void playTimeline(const char* animation);
    void enableMenu(bool enabled);
    void setAdShowing(bool showing);
    engine::Rect newAppsTile(int frame) const;
    bool adIsUp() const;
    void closePicture(bool openPromotedPage);
    void closeModalByBack();
    void closeExitByTouch(ExitDialog::Closing how, const std::string& tileId = {});
    void toggleExitByBack();

    engine::EventListenerTouchOneByOne* touchListener_ = nullptr;
    engine::Node* ownerLayer_ = nullptr;
    engine::Node* pictureCross_ = nullptr;
    engine::Node* modalCross_ = nullptr;
    engine::Sprite* ad_ = nullptr;
    engine::Node* privacyButton_ = nullptr;
    engine::Sprite* newImg_ = nullptr;
    engine::Node* privacyLink_ = nullptr;
    engine::Node* modalOk_ = nullptr;
    engine::Node* newAppsLabel_ = nullptr;
    engine::Node* modal_ = nullptr;
    engine::Menu* menu_ = nullptr;
    engine::Node* popupNode_ = nullptr;
    engine::ActionTimeline* popupTimeline_ = nullptr;
    bool exitOpen_ = false;
    promotion::MainConfig config_;  // switches, plan, addresses, new-app ids, promoted id
    bool privacyClosedOnce_ = false;
    bool exitFallbackPending_ = true;
    bool exitPictureReady_ = false;
    bool promotionPictureReady_ = false;
    bool thumbnailPictureReady_ = false;
    bool modalOpen_ = false;
    bool modalShown_ = false;  // the modal's timeline last slid it in
    int newAppsFrame_ = 0;
    int tileSize_ = 150;
    std::string mainText_, exitText_;
    ExitDialog dialog_;
    engine::EventListenerKeyboard* keyListener_ = nullptr;
    bool onMain_ = false;
    bool onLoading_ = false;
    bool touchBlocked_ = false;
};
