/*
 * Runs the exit dialog of a scene: it builds the basic or the full form, then opens and closes it
 * on Back and on button touches. init reads the stored flags, closes the scene's touch gate and
 * either builds at once or waits for a fetch whose answer chooses the form. The Back listener is
 * registered only when a form is built, so openDialog and closeDialog always follow a build
 * attempt. Those two mirror each other over the banner, the scene's scale, the touch gate and the
 * menu, so a change to one usually needs its counterpart in the other.
 */
#include "promotion/exit_menu.h"

#include "engine/storage.h"
#include "promotion/promotion.h"
#include "promotion/promotion_io.h"
#include "promotion/promotion_text.h"

namespace {
constexpr float kTouchBlock = 3.0f;
constexpr float kGateReopen = 0.5f;
engine::Settings& store() {
    return engine::Settings::instance();
}
}  // namespace

exitMenu* exitMenu::createExitMenu(engine::Menu* menu, engine::Node* sceneLayer) {
    return createLayer<exitMenu>(menu, sceneLayer);
}

bool exitMenu::init(engine::Menu* menu, engine::Node* sceneLayer) {
    if (!loadAd::init())
        return false;
    menu_ = menu;
    ownerLayer_ = sceneLayer;
    onMain_ = store().getBoolForKey("isOnMain", false);
    onLoading_ = store().getBoolForKey("isOnLoading", false);
    exitPictureReady_ = store().getBoolForKey("downloadExitImageComplete", false);

    touchListener_ = addTouchDownListener(
        this, [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); });

    Promotion::instance()->callForLinks();

    // Needs onMain_ and onLoading_, which were read above, to decide whether the banner is hidden
    // again.
    letBannerShow();

    touchBlocked_ = true;
    disableSceneTouch();
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kTouchBlock), engine::CallFunc::create(this, [this] {
             touchBlocked_ = false;
             enableSceneTouch();
         })}));

    if (!exitPictureReady_) {
        loadDefault();
    } else {
        // The answer can arrive after the scene has dropped this dialog; the weak reference then
        // yields null and the answer is ignored.
        engine::WeakRef<exitMenu> self(this);
        promotion::fetchPromotionFile(promotion::kExitConfigPath,
                                      [self](engine::HttpClient* client, engine::HttpResponse* response) {
                                          if (exitMenu* dialog = self.get())
                                              dialog->onHttpRequestCompleted(client, response);
                                      });
    }
    return true;
}

void exitMenu::loadDefault() {
    open_ = false;
    // Lifts the dialog's own block at once, without waiting for the timer in init; the scene's
    // gate is left closed.
    touchBlocked_ = false;
    registerKeyListener();
    dialog_.buildBasic(this);
}

void exitMenu::onHttpRequestCompleted(engine::HttpClient*, engine::HttpResponse* response) {
    // An answer that comes after a build must not add a second tree to the layer.
    if (dialog_.isBuilt())
        return;
    // The answer's own text is not used: it only has to be present, and the dialog is built from
    // the text and picture path in the settings.
    if (!promotion::answeredWithText(response) || !exitPictureReady_ ||
        !dialog_.buildFull(this, store().getStringForKey("rulesExitMetaResponce", ""),
                           store().getStringForKey("exitImagePath", promotion::kNoText))) {
        loadDefault();
        return;
    }
    registerKeyListener();
}

void exitMenu::registerKeyListener() {
    if (!keyListener_)
        keyListener_ = addBackKeyListener(
            this, [this](engine::KeyCode code, engine::Event* event) { onKeyReleased(code, event); });
}

void exitMenu::onKeyReleased(engine::KeyCode code, engine::Event*) {
    if (code != engine::KeyCode::BACK || !isRunning())
        return;
    if (open_)
        closeDialog(ExitDialog::Closing::Plain);
    else
        openDialog();
}

void exitMenu::openDialog() {
    // Comes before the animation, so the new tiles are in place as the dialog slides in; it does
    // nothing on the basic dialog.
    dialog_.chooseTiles();
    open_ = true;
    promotion::sendAdMessage("hideAd");
    if (ownerLayer_)
        ownerLayer_->setScaleY(1);
    disableSceneTouch();
    dialog_.play("exitIn");
    if (menu_)
        menu_->setEnabled(false);
}

void exitMenu::letBannerShow() {
    promotion::sendAdMessage("showAd");
    if (ownerLayer_)
        setSceneScale(ownerLayer_);
    // On the main menu and under the interstitial overlay the banner stays hidden.
    if (onMain_ || onLoading_) {
        promotion::sendAdMessage("hideAd");
        if (ownerLayer_)
            ownerLayer_->setScaleY(1);
    }
}

void exitMenu::closeDialog(ExitDialog::Closing how, const std::string& tileId) {
    if (how == ExitDialog::Closing::Tile)
        promotion::openStorePage(tileId);
    open_ = false;
    // Read again because the overlay may have come or gone since init, and letBannerShow depends
    // on the current value.
    onLoading_ = store().getBoolForKey("isOnLoading", false);
    letBannerShow();
    if (how == ExitDialog::Closing::RateUs)
        promotion::openStorePage(promotion::kGameStoreId);
    runAction(engine::Sequence::create({engine::DelayTime::create(kGateReopen),
                                        engine::CallFunc::create(this, [this] { enableSceneTouch(); })}));
    dialog_.play("exitOut");
    if (menu_)
        menu_->setEnabled(true);
}

bool exitMenu::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (touchBlocked_)
        return false;
    // Hits are decided by position, not by open_: while the dialog rests out of view, its buttons
    // are not under the finger. The handler may capture `this` because pressAt calls it before
    // returning.
    dialog_.pressAt(touch->getLocation(),
                    [this](ExitDialog::Closing how, const std::string& tileId) { closeDialog(how, tileId); });
    return false;
}
