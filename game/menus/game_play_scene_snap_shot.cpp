/*
 * Shows a picture file from the writable directory behind a menu of two pulsing buttons, and
 * leaves through whichever is pressed. init builds the buttons, the picture and the exit dialog;
 * both buttons share one callback, which tells them apart by comparing the sender with the stored
 * pointers. The chooser learns where to point through the stored "cLevel", not through an
 * argument.
 */
#include "menus/game_play_scene_snap_shot.h"

#include "activities/scene_photo.h"
#include "engine/storage.h"
#include "menus/game_play_scene_selection.h"
#include "menus/main_menu.h"

namespace {
constexpr const char* kHomePicture = "home.png";
constexpr const char* kReplayPicture = "replay.png";
constexpr const char* kSelection = "sounds/selection.mp3";

constexpr engine::Vec2 kHomePosition{84, 220};
constexpr engine::Vec2 kReplayPosition{84, 80};
constexpr float kPulseTime = 0.3f;
constexpr float kPulseUp = 1.1f;
constexpr float kPulseDown = 1.0f;

constexpr int kPhotoZ = 0;
constexpr int kMenuZ = 5;
constexpr int kDialogZ = 30;
constexpr float kDialogGlobalZ = 10;

// The replay button points the chooser at the tenth activity, the one the photo came from.
constexpr int kLastActivityLevel = 9;
}  // namespace

engine::Scene* GamePlaySceneSnapShot::createScene() {
    return createSceneWith<GamePlaySceneSnapShot>();
}

bool GamePlaySceneSnapShot::init() {
    if (!loadAd::init())
        return false;

    auto pressed = [this](engine::Ref* sender) { eventHandler(sender); };
    homeItem_ = engine::MenuItemImage::create(kHomePicture, kHomePicture, pressed);
    replayItem_ = engine::MenuItemImage::create(kReplayPicture, kReplayPicture, pressed);
    // Both buttons are required: without either one init fails, whereas a photo or dialog that
    // cannot be made is skipped.
    if (!homeItem_ || !replayItem_)
        return false;
    homeItem_->setPosition(kHomePosition);
    scaleUpDown(homeItem_, kPulseTime, kPulseUp, kPulseDown);

    replayItem_->setPosition(kReplayPosition);
    scaleUpDown(replayItem_, kPulseTime, kPulseUp, kPulseDown);

    menu_ = engine::Menu::create(homeItem_, replayItem_);
    if (!menu_)
        return false;
    menu_->setPosition(0, 0);
    addChild(menu_, kMenuZ);

    // A missing photo is an empty sprite: only the buttons show.
    photo_ = engine::Sprite::create(engine::Files::instance().writablePath() + kPhotoFile);
    if (photo_) {
        photo_->setPosition(0, 0);
        // With the anchor in the lower left corner, the scaling below stretches the photo from the
        // origin instead of around its centre.
        photo_->setAnchorPoint({0, 0});
        addChild(photo_, kPhotoZ);
        engine::Size photoSize = photo_->getContentSize();
        // Guards the division for an empty sprite. Width and height scale separately, so a 1920 x
        // 1280 photo in a 960 x 640 window gets 0.5 and 0.5, while a 1280 x 1280 one gets 0.75 and
        // 0.5 and is distorted to fit.
        if (photoSize.width > 0 && photoSize.height > 0) {
            engine::Size window = photoWindowSize();
            photo_->setScale(window.width / photoSize.width, window.height / photoSize.height);
        }
    }

    engine::TextureCache::instance().removeUnusedTextures();

    exitDialog_ = exitMenu::createExitMenu(nullptr, this);
    if (exitDialog_) {
        exitDialog_->setGlobalZOrder(kDialogGlobalZ);
        addChild(exitDialog_, kDialogZ);
    }
    return true;
}

void GamePlaySceneSnapShot::eventHandler(engine::Ref* sender) {
    stopAllEffect();
    playEffect(kSelection, false);
    if (sender == homeItem_) {
        homeItem_->setEnabled(false);
        // Cleared before the main menu is built, because its init registers listeners of its own
        // that a later clear would drop too.
        engine::EventDispatcher::instance().removeAllEventListeners();
        runScene(MainMenu::createScene());
    } else if (sender == replayItem_) {
        replayItem_->setEnabled(false);
        engine::EventDispatcher::instance().removeAllEventListeners();
        stopAllActions();
        stopAllEffect();
        playEffect(kSelection, false);
        // Stored before the chooser is created, so that it can already read the new level.
        engine::Settings::instance().setIntegerForKey("cLevel", kLastActivityLevel);
        runScene(GamePlaySceneSelection::createScene());
    }
}
