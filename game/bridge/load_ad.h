#pragma once
// loadAd: the base of every scene layer. Adds the interstitial loading overlay to Animations and carries
// the scene's sound manager as its second base.
//
// When an activity starts it calls loadInterAd(this, menu): a full-screen picture with a progress bar covers
// the scene, the Java layer is asked to show an interstitial ("requestAdMobInterstitial") and, a little
// later, to load the next one ("loadAdMobInterstitial"); the overlay goes after a time set by the stored
// "useCase", "load" and "show", or as soon as the Java layer reports the interstitial closed
// ("onCloseReturn"). "isOnLoading" is true exactly while the overlay waits.
//
// Plans ("useCase"):
//   1, 2 (A): on the bar: wait 1 s, fill over "load" s, wait over, refit, wait 0.2 s, close;
//             on the scene layer: wait "show" + 1 s, ask for the next interstitial.
//   3 (B):    on the scene layer: wait 0.2 s, ask for the next, wait 0.2 s, wait over, refit, close.
//   other:    plan A, with a log line (nothing else would ever close the overlay).
// With the launch defaults (2, 5, 1) the overlay stays 6.2 s and the next interstitial is asked for at 2 s.
// The overlay's coming and going is traced as `ad_overlay` {shown: true / false}.
//
// The overlay, strip and bar are nodes of the scene layer (the overlay its child, the others the overlay's);
// the pointers here are plain and cleared when the overlay closes. The menu belongs to the scene.
#include "engine/core.h"
#include "shell/animations.h"
#include "shell/music.h"

class loadAd : public Animations, public Music {
  public:
    loadAd();

    // Remembers the scene layer (the scene object itself) and its menu (may be null), then showImage().
    void loadInterAd(engine::Node* layer, engine::Menu* menu);
    // Opens the overlay and starts the plan.
    void showImage();
    // Callback of "returnFromAD": logs only.
    void returnFromAD(engine::Node* sender, engine::Ref* params);
    // Callback of "onCloseReturn": the interstitial was closed; ends the overlay at once if it still shows.
    void onCloseReturn(engine::Node* sender, engine::Ref* params);

  protected:
    engine::Node* sceneLayer_ = nullptr;
    engine::Menu* adMenu_ = nullptr;
    engine::Sprite* overlay_ = nullptr;
    engine::Sprite* strip_ = nullptr;
    engine::Vec2 barPosition_;
    engine::ProgressTimer* progressBar_ = nullptr;

  private:
    // The plan's actions on the scene layer carry this tag, so a new overlay can stop an old plan.
    static constexpr int kPlanActionTag = 0x1AD;

    void runPlanA(int loadSeconds, int showSeconds);
    void runPlanB();
    void askForNextInterstitial();
    void waitOver();
    void refit(const char* logLine);
    void closeOverlay();
};
