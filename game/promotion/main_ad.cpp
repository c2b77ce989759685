/*
 * Runs the main menu's popup: a promoted picture, a cycling tile of new apps, a privacy panel and
 * the exit dialog, all fed from stored settings. init starts up to two fetches; the main answer
 * fills the popup and may slide in the picture or the panel, and the exit answer builds the exit
 * dialog. Touches and Back are then routed to whichever part is up, with the scene's touch gate
 * closed while a part slides away and reopened by a delayed step. modalOpen_ and exitOpen_ steer
 * that routing, while modalShown_ follows the panel's animation.
 */
#include "promotion/main_ad.h"

#include "engine/storage.h"
#include "promotion/promotion_io.h"
#include "promotion/promotion_text.h"

namespace {
constexpr const char* kPopupFile = "mainAd.csb";
constexpr float kPopupGlobalZ = 20;
constexpr float kLinkNudge = 6;
constexpr float kTouchBlock = 4.0f;
constexpr float kGateReopen = 0.5f;
constexpr float kLinkGateReopen = 0.2f;
constexpr float kSlideInDelay = 0.1f;
constexpr float kNewAppsStep = 0.7f;
constexpr int kNewAppsTag = 0x4E41;
constexpr uint8_t kOpaqueEnough = 251;
const engine::Vec2 kNewAppsLabelPosition{75.9f, 85.76f};

engine::Settings& store() {
    return engine::Settings::instance();
}

engine::Node* child(engine::Node* parent, const char* name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

// The node's box (in its parent's space) holds the design-space point.
bool hit(const engine::Node* node, engine::Vec2 worldPoint) {
    // The box is in the parent's space, so without a parent there is no space to convert the point
    // into.
    if (!node || !node->getParent())
        return false;
    return node->getBoundingBox().containsPoint(node->getParent()->convertToNodeSpace(worldPoint));
}

void setShown(engine::Node* node, bool shown) {
    if (node)
        node->setVisible(shown);
}

// The picture a settings key points at, or null.
engine::Texture2D* storedPicture(const char* pathKey) {
    return promotion::storedPicture(store().getStringForKey(pathKey, promotion::kNoText));
}
}  // namespace

mainAd* mainAd::createmainAd(engine::Menu* menu, engine::Node* layer) {
    return createLayer<mainAd>(menu, layer);
}

bool mainAd::init(engine::Menu* menu, engine::Node* layer) {
    if (!loadAd::init())
        return false;
    menu_ = menu;
    ownerLayer_ = layer;
    tileSize_ = 150;
    onMain_ = store().getBoolForKey("isOnMain", false);
    exitPictureReady_ = store().getBoolForKey("downloadExitImageComplete", false);
    promotionPictureReady_ = store().getBoolForKey("downloadAdImageComplete", false);
    thumbnailPictureReady_ = store().getBoolForKey("downloadThumbImageComplete", false);

    touchListener_ = addTouchDownListener(
        this, [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); });
    setAdShowing(false);
    // Allows a second Back press to close the privacy panel in onKeyReleased; loadDefault2
    // withdraws it.
    exitFallbackPending_ = true;
    config_ = {};
    config_.switch1 = false;
    config_.switch2 = true;
    // The modal counts as open only while it is on screen: it starts out of view.
    modalOpen_ = false;
    exitOpen_ = false;

    popupNode_ = engine::SceneReader::createNode(kPopupFile);
    if (popupNode_) {
        popupNode_->setPosition(480, 320);
        popupNode_->setAnchorPoint({0.5f, 0.5f});
        popupNode_->setGlobalZOrder(kPopupGlobalZ);
        addChild(popupNode_, 0);
        popupTimeline_ = engine::ActionTimeline::create(kPopupFile);
        if (popupTimeline_) {
            popupNode_->runAction(popupTimeline_);
            popupTimeline_->gotoFrameAndPause(0);
        }
    }
    // Must follow the creation of the popup tree and precede the uses below. If the tree is
    // missing, every pointer becomes null and the later checks skip it.
    findNodes();
    if (privacyLink_)
        privacyLink_->setPositionX(privacyLink_->getPositionX() + kLinkNudge);
    if (!promotionPictureReady_ && ad_) {
        ad_->setVisible(false);
        // Hiding alone would not be enough: adIsUp looks at the opacity, so a merely invisible
        // picture would still take touches and Back.
        ad_->setOpacity(0);
    }
    if (!thumbnailPictureReady_ && newImg_) {
        newImg_->setVisible(false);
        newImg_->setOpacity(0);
    }

    touchBlocked_ = true;
    disableSceneTouch();
    after(kTouchBlock, [this] {
        touchBlocked_ = false;
        enableSceneTouch();
    });

    engine::WeakRef<mainAd> self(this);
    mainText_ = store().getStringForKey("rulesMetaResponce", promotion::kNoText);
    // Without a stored text from an earlier promotion fetch there is nothing to show, so the
    // server is not asked.
    if (mainText_ != promotion::kNoText)
        promotion::fetchPromotionFile(promotion::kMainConfigPath,
                                      [self](engine::HttpClient* client, engine::HttpResponse* response) {
                                          if (mainAd* popup = self.get())
                                              popup->onHttpRequestCompleted(client, response);
                                      });

    touchBlocked_ = true;
    privacyClosedOnce_ = false;
    exitText_ = store().getStringForKey("rulesExitMetaResponce", "");
    // Without the exit picture the basic dialog is built now, which also lifts the touch block and
    // opens the gate well before the 4 s timer. Otherwise touches wait for the exit answer or the
    // timer, whichever comes first.
    if (!exitPictureReady_) {
        loadDefault2();
    } else {
        promotion::fetchPromotionFile(promotion::kExitConfigPath,
                                      [self](engine::HttpClient* client, engine::HttpResponse* response) {
                                          if (mainAd* popup = self.get())
                                              popup->onExitHttpRequestCompleted(client, response);
                                      });
    }
    return true;
}

// Both the picture and the privacy panel have a child called "cross", so each is looked up through
// its own parent.
void mainAd::findNodes() {
    ad_ = dynamic_cast<engine::Sprite*>(child(popupNode_, "ad"));
    pictureCross_ = child(ad_, "cross");
    newImg_ = dynamic_cast<engine::Sprite*>(child(popupNode_, "newImg"));
    newAppsLabel_ = child(newImg_, "newAppImages");
    privacyButton_ = child(popupNode_, "privacyBtn");
    modal_ = child(popupNode_, "modal");
    modalCross_ = child(modal_, "cross");
    privacyLink_ = child(modal_, "link");
    modalOk_ = child(modal_, "btnOk");
}

// Does nothing, so a failed main answer leaves the popup as it stands.
void mainAd::loadDefault() {}

// Fallback to the basic exit dialog, reached from init or from a failed exit answer. It also puts
// the popup into its resting state: privacy button visible, no panel open, touches accepted.
void mainAd::loadDefault2() {
    enableSceneTouch();
    exitFallbackPending_ = false;
    touchBlocked_ = false;
    exitOpen_ = false;
    registerKeyListener();
    dialog_.buildBasic(this);
    setShown(privacyButton_, true);
    setScaleY(1);
    setAdShowing(false);
    modalOpen_ = false;
}

void mainAd::onExitHttpRequestCompleted(engine::HttpClient*, engine::HttpResponse* response) {
    if (dialog_.isBuilt())
        return;
    if (!promotion::answeredWithText(response) || !exitPictureReady_ ||
        !dialog_.buildFull(this, store().getStringForKey("rulesExitMetaResponce", ""),
                           store().getStringForKey("exitImagePath", promotion::kNoText))) {
        loadDefault2();
        return;
    }
    // Unlike loadDefault2 this leaves the scene's gate alone. While the gate is closed,
    // handleTouch passes touches straight to the exit dialog.
    touchBlocked_ = false;
    exitOpen_ = false;
    registerKeyListener();
}

void mainAd::onHttpRequestCompleted(engine::HttpClient*, engine::HttpResponse* response) {
    if (!promotion::answeredWithText(response)) {
        loadDefault();
        return;
    }
    // The answer only says the server is there; the text used is the one the promotion fetch stored.
    mainText_ = store().getStringForKey("rulesMetaResponce", promotion::kNoText);
    std::optional<promotion::MainConfig> config = promotion::parseMainConfig(mainText_);
    // A text out of format leaves config_ unchanged and no interstitial plan is stored; only the
    // privacy button is offered.
    if (!config) {
        if (newImg_)
            newImg_->setOpacity(0);
        setShown(privacyButton_, true);
        enableSceneTouch();
        setScaleY(1);
        setAdShowing(false);
        modalOpen_ = false;
        return;
    }
    config_ = *config;
    promotion::storeInterstitialPlan(config_);

    if (thumbnailPictureReady_ && newImg_) {
        if (engine::Texture2D* tiles = storedPicture("newImagePath")) {
            newImg_->setTexture(tiles);
            newImg_->setTextureRect(newAppsTile(2));  // the cycle starts on frame 0 with this tile shown
            newAppsFrame_ = 0;
            newImg_->setVisible(true);
            newImg_->setOpacity(255);
            if (newAppsLabel_) {
                newAppsLabel_->setPosition(kNewAppsLabelPosition);
                newAppsLabel_->setVisible(true);
                newAppsLabel_->setOpacity(255);
            }
            animateNewApps();
        }
    }
    // The switches choose what comes in: switch2 off brings the picture whatever switch1 says,
    // switch2 on with switch1 off brings the privacy panel, and both on bring neither.
    if (!(config_.switch1 && config_.switch2)) {
        setShown(privacyButton_, true);
        setAdShowing(true);
    }
    // Must come after the switch test, because an empty promoted id overrides the true that may
    // just have been stored.
    if (config_.promotedId.empty())
        setAdShowing(false);

    if (promotionPictureReady_ && ad_) {
        if (engine::Texture2D* picture = storedPicture("adImagePath")) {
            ad_->setTexture(picture);
            enableSceneTouch();
            if (!config_.switch2) {
                after(kSlideInDelay, [this] { playTimeline("adIncoming"); });
            } else if (!config_.switch1) {
                // Set before the 0.1 s delay rather than when the panel moves, so a touch in
                // between cannot open a new-apps tile.
                modalOpen_ = true;
                after(kSlideInDelay, [this] { playTimeline("policyInComing"); });
            }
        }
    }
}

void mainAd::animateNewApps() {
    if (!newImg_)
        return;
    // A second answer would otherwise add another cycle beside the first, and the tiles would
    // advance twice per 0.7 s.
    stopActionByTag(kNewAppsTag);
    auto* step = engine::Sequence::create(
        {engine::DelayTime::create(kNewAppsStep), engine::CallFunc::create(this, [this] {
             // Runs 0, 1, 2, 3 and back to 0, one full round in 2.8 s. newImg_ was checked before
             // the cycle started.
             newAppsFrame_ = (newAppsFrame_ + 1) % 4;
             newImg_->setTextureRect(newAppsTile(newAppsFrame_));
         })});
    engine::Action* cycle = engine::RepeatForever::create(step);
    cycle->setTag(kNewAppsTag);
    runAction(cycle);
}

// Frames run row by row through a 2 x 2 sheet: with a side of 150, frame 1 starts at (150, 0) and
// frame 2 at (0, 150).
engine::Rect mainAd::newAppsTile(int frame) const {
    float side = static_cast<float>(tileSize_);
    return {static_cast<float>(frame % 2) * side, static_cast<float>(frame / 2) * side, side, side};
}

bool mainAd::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (touchBlocked_)
        return false;
    engine::Vec2 p = touch->getLocation();
    // A touch on a panel that is up belongs to it: claimed, so the menu underneath does not act on it too.
    bool onPanel = (exitOpen_ && hit(dialog_.textNode(), p)) || (modalShown_ && hit(modal_, p));
    // Comes after onPanel is worked out, because handling the touch may close the very panel it
    // landed on and the touch would then go unclaimed.
    handleTouch(p);
    return onPanel;
}

void mainAd::handleTouch(engine::Vec2 p) {
    // A closed gate means the menu and the popup's own parts are idle, so the touch skips them and
    // can reach only the exit dialog.
    bool exitPart = !isSceneTouchEnable();
    if (!exitPart) {
        // The cross is a child of the picture and may lie inside its box, so it is tested first;
        // the other way round, closing the picture would open the promoted page.
        if (pictureCross_ && ad_ && adIsUp() && hit(pictureCross_, p)) {
            closePicture(false);
            return;
        }
        if (adIsUp() && hit(ad_, p)) {
            closePicture(true);
            return;
        }
        // An open exit dialog covers the popup, so the parts beneath it are skipped.
        exitPart = exitOpen_;
    }
    if (!exitPart) {
        if (hit(newImg_, p) && newImg_->isVisible() && !modalOpen_) {
            disableSceneTouch();
            // The frame at the moment of the touch picks the app, so the index stays within 0 to
            // 3.
            promotion::openStorePage(config_.newAppIds[static_cast<size_t>(newAppsFrame_)]);
            after(kGateReopen, [this] {
                enableSceneTouch();
                enableMenu(true);
            });
            return;
        }
        if (hit(privacyButton_, p) && privacyButton_->isVisible()) {
            disableSceneTouch();
            setShown(privacyButton_, false);
            setShown(privacyLink_, true);
            playTimeline("policyInComing");
            setAdShowing(true);
            modalOpen_ = true;
            after(kGateReopen, [this] {
                enableSceneTouch();
                enableMenu(true);
            });
            return;
        }
        // A hidden privacy button is the sign that the panel is up. If the button is missing from
        // the tree this is false, and the panel's cross, OK and link do not react.
        bool privacyHidden = privacyButton_ && !privacyButton_->isVisible();
        if (privacyHidden && (hit(modalCross_, p) || hit(modalOk_, p))) {
            disableSceneTouch();
            setShown(privacyButton_, true);
            setShown(privacyLink_, false);
            modalOpen_ = false;
            playTimeline("policyOutGoing");
            after(kGateReopen, [this] {
                enableSceneTouch();
                setAdShowing(false);
                enableMenu(true);
            });
            return;
        }
        if (privacyHidden && privacyLink_ && privacyLink_->isVisible() && hit(privacyLink_, p)) {
            setShown(privacyLink_, false);
            disableSceneTouch();
            promotion::openPrivacyPage();
            // The gate reopens after 0.2 s here instead of the 0.5 s used for the other closings.
            after(kLinkGateReopen, [this] {
                enableSceneTouch();
                enableMenu(true);
                setAdShowing(false);
            });
            modalOpen_ = false;
            playTimeline("policyOutGoing");
            setShown(privacyButton_, true);
            return;
        }
    }
    // Reached when no popup part took the touch. Before the exit answer arrives there are no
    // buttons to test yet.
    if (!dialog_.isBuilt())
        return;
    dialog_.pressAt(
        p, [this](ExitDialog::Closing how, const std::string& tileId) { closeExitByTouch(how, tileId); });
}

void mainAd::onKeyReleased(engine::KeyCode code, engine::Event*) {
    if (code != engine::KeyCode::BACK || !isRunning())
        return;
    bool eitherPictureReady = promotionPictureReady_ || thumbnailPictureReady_;
    bool privacyHidden = privacyButton_ && !privacyButton_->isVisible();
    // Back closes one thing per press, the picture first. With neither picture ready, a visible
    // privacy panel takes the first press, and a second one if exitFallbackPending_ still holds;
    // after that Back works the exit dialog.
    if (adIsUp() && eitherPictureReady) {
        closePicture(false);
    } else if (privacyHidden && !eitherPictureReady && !privacyClosedOnce_) {
        privacyClosedOnce_ = true;
        closeModalByBack();
    } else if (privacyHidden && !eitherPictureReady && privacyClosedOnce_ && exitFallbackPending_) {
        exitFallbackPending_ = false;
        closeModalByBack();
    } else {
        toggleExitByBack();
    }
}

void mainAd::closePicture(bool openPromotedPage) {
    disableSceneTouch();
    playTimeline("adOutGoing");
    // The store page opens only after the 0.5 s slide. openPromotedPage is captured by value
    // because this function has returned by then.
    after(kGateReopen, [this, openPromotedPage] {
        enableSceneTouch();
        exitOpen_ = false;
        if (openPromotedPage)
            promotion::openStorePage(config_.promotedId);
        setAdShowing(false);
        enableMenu(true);
    });
}

void mainAd::closeModalByBack() {
    setShown(privacyButton_, true);
    disableSceneTouch();
    modalOpen_ = false;
    setShown(privacyLink_, false);
    playTimeline("policyOutGoing");
    after(kGateReopen, [this] {
        enableSceneTouch();
        setAdShowing(false);
        enableMenu(true);
    });
}

void mainAd::toggleExitByBack() {
    if (!exitOpen_) {
        dialog_.chooseTiles();
        // With the privacy panel open, this press only sends the panel away: exitOpen_ stays
        // false, so the next press opens the exit dialog.
        if (!modalOpen_) {
            dialog_.play("exitIn");
            exitOpen_ = true;
            setAdShowing(true);
            promotion::sendAdMessage("hideAd");
            if (ownerLayer_)
                ownerLayer_->setScaleY(1);
        }
        setShown(privacyButton_, true);
        modalOpen_ = false;
        // The modal is always sent away; from out of view it goes straight to the animation's last frame
        // instead of flashing in and sliding out again.
        bool wasShown = modalShown_;
        // The old value had to be saved first, since this call clears modalShown_.
        playTimeline("policyOutGoing");
        if (!wasShown && popupTimeline_)
            if (const engine::AnimationInfo* info = popupTimeline_->getAnimationInfo("policyOutGoing"))
                popupTimeline_->gotoFrameAndPause(info->endIndex);
        enableMenu(false);
        return;
    }
    exitOpen_ = false;
    onLoading_ = store().getBoolForKey("isOnLoading", false);
    // When Back closes the dialog, the banner is hidden only on the main menu or under the
    // overlay; closeExitByTouch hides it in every case.
    if (onMain_ || onLoading_) {
        promotion::sendAdMessage("hideAd");
        if (ownerLayer_)
            ownerLayer_->setScaleY(1);
    }
    after(kGateReopen, [this] {
        enableSceneTouch();
        enableMenu(true);
        setAdShowing(false);
    });
    dialog_.play("exitOut");
}

void mainAd::closeExitByTouch(ExitDialog::Closing how, const std::string& tileId) {
    if (how == ExitDialog::Closing::Tile) {
        exitOpen_ = false;
        // A tile's page opens before the banner message, the game's own page after it. Both open
        // at once, unlike the promoted page in closePicture.
        promotion::openStorePage(tileId);
    }
    exitOpen_ = false;
    onLoading_ = store().getBoolForKey("isOnLoading", false);
    promotion::sendAdMessage("hideAd");
    if (ownerLayer_)
        ownerLayer_->setScaleY(1);
    if (how == ExitDialog::Closing::RateUs)
        promotion::openStorePage(promotion::kGameStoreId);
    after(kGateReopen, [this] {
        enableSceneTouch();
        enableMenu(true);
        setAdShowing(false);
    });
    dialog_.play("exitOut");
}

// Opacity runs to 255 and 251 is the threshold: a picture at 250 does not count as up yet, one at
// 251 does. Visibility plays no part.
bool mainAd::adIsUp() const {
    return ad_ && ad_->getOpacity() >= kOpaqueEnough;
}

void mainAd::registerKeyListener() {
    // Several paths lead here; the check keeps one listener, since two would open and close the
    // dialog on the same press.
    if (!keyListener_)
        keyListener_ = addBackKeyListener(
            this, [this](engine::KeyCode code, engine::Event* event) { onKeyReleased(code, event); });
}

// Each call adds a separate action and cancels none, so steps from two quick closings both run.
// Steps must therefore tolerate being repeated.
void mainAd::after(float seconds, std::function<void()> step) {
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(seconds), engine::CallFunc::create(this, std::move(step))}));
}

void mainAd::playTimeline(const char* animation) {
    // The comparison is by content, so the flag follows the name even if no timeline was loaded.
    // Panel animations must go through here, or onTouchBegan would claim touches by a stale
    // modalShown_.
    if (std::string_view(animation) == "policyInComing")
        modalShown_ = true;
    if (std::string_view(animation) == "policyOutGoing")
        modalShown_ = false;
    if (popupTimeline_)
        popupTimeline_->play(animation, false);
}

void mainAd::enableMenu(bool enabled) {
    if (menu_)
        menu_->setEnabled(enabled);
}

void mainAd::setAdShowing(bool showing) {
    store().setBoolForKey("isAdShowing", showing);
}
