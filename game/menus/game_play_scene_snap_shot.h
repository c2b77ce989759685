#pragma once
// GamePlaySceneSnapShot: the photo an activity has just taken of itself ("GalleryImageName.png" in the
// writable directory), full screen, with two pulsing buttons: home (the main menu) and replay (the
// activity chooser, pointed at the last activity).
//
//   runScene(GamePlaySceneSnapShot::createScene());
//
// The scene has no touch listener of its own: the menu takes the touches. A missing photo leaves an empty
// sprite, so only the buttons show. Every pointer below is a node of this scene, kept alive by the tree.
#include "engine/input.h"
#include "promotion/exit_menu.h"
#include "shell/scene_base.h"

class GamePlaySceneSnapShot : public loadAd {
  public:
    static constexpr const char* kPhotoFile = "GalleryImageName.png";

    static engine::Scene* createScene();
    bool init() override;
    // The press callback of both buttons; a button answers once (it is disabled and every listener goes).
    void eventHandler(engine::Ref* sender);

    engine::MenuItemImage* homeItem() const { return homeItem_; }
    engine::MenuItemImage* replayItem() const { return replayItem_; }
    engine::Sprite* photo() const { return photo_; }

  private:
    exitMenu* exitDialog_ = nullptr;
    engine::MenuItemImage* homeItem_ = nullptr;
    engine::MenuItemImage* replayItem_ = nullptr;
    engine::Menu* menu_ = nullptr;
    engine::Sprite* photo_ = nullptr;
};
