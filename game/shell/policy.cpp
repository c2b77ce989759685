/*
 * Prepares a launch and moves on to the splash. init writes the starting settings as soon as the
 * scene is built, while the hand-over waits until the scene is actually shown, so a boot scene
 * that is built but not run only resets the settings.
 */
#include "shell/policy.h"

#include "engine/storage.h"
#include "menus/splash.h"

namespace {
constexpr float kHandOverDelay = 0.4f;
}

engine::Scene* Policy::createScene() {
    return createSceneWith<Policy>();
}

bool Policy::init() {
    if (!loadAd::init())
        return false;
    engine::TextureCache::instance().removeAllTextures();
    // Every launch starts from these, whatever was stored before.
    engine::Settings& store = engine::Settings::instance();
    store.setBoolForKey("scaleY", false);
    store.setIntegerForKey("adData", 0);
    // A mute from the previous run ends here: Music objects built from now on read true.
    store.setBoolForKey("soundState", true);
    store.setBoolForKey("effectState", true);
    store.setBoolForKey("firstStart", true);
    store.setBoolForKey("touchState", true);
    store.setBoolForKey("bannerAllowed", false);
    store.setIntegerForKey("useCase", 2);
    store.setIntegerForKey("load", 5);
    store.setIntegerForKey("show", 1);
    return true;
}

void Policy::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    // The delay counts from the end of the transition and runs on this layer, so it ends with it.
    runAction(
        engine::Sequence::create({engine::DelayTime::create(kHandOverDelay),
                                  engine::CallFunc::create([this] { runScene(Splash::createScene()); })}));
}
