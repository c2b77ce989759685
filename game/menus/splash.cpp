/*
 * Shows an animated logo while a promotion fetch gets a limited time to answer, then switches to
 * the main menu. Two chains of actions run side by side: one, set up in init on the logo node,
 * ends the fetch and calls loadNextScene; the other, started when the transition ends, plays the
 * logo and its sound. Only the first leads to the next scene, and movingOn_ makes that switch
 * happen once.
 */
#include "menus/splash.h"

#include "engine/net.h"
#include "engine/storage.h"
#include "menus/main_menu.h"
#include "promotion/promotion.h"

namespace {
constexpr const char* kLogoFile = "splashLandVelkoro.csb";
constexpr const char* kLogoAnimation = "timeLineSN";
constexpr const char* kJingle = "allPubSounds/velkoro.mp3";
constexpr const char* kPodiumParticles = "particles/onPodium.plist";
constexpr const char* kCandyParticles = "particles/candy_0.plist";
constexpr float kFetchWindow = 5.0f;
constexpr float kJingleDelay = 1.0f;
constexpr float kLastWait = 1.66f;
constexpr float kMoveOnDelay = 1.0f;

// Makes an effect that is in the tree but silent, so it can be started later with resetSystem.
// Returns null when the file gives no effect, and users must check for that.
engine::ParticleSystem* addStoppedParticles(engine::Node* layer, const char* file, engine::Vec2 position) {
    engine::ParticleSystem* particles = engine::ParticleSystem::create(file);
    if (!particles)
        return nullptr;
    particles->setPosition(position);
    layer->addChild(particles, 6);
    particles->stopSystem();
    return particles;
}
}  // namespace

engine::Scene* Splash::createScene() {
    return createSceneWith<Splash>();
}

bool Splash::init() {
    if (!loadAd::init())
        return false;
    engine::TextureCache::instance().removeAllTextures();
    engine::Settings& store = engine::Settings::instance();
    // The word "NULL" is stored as text, so code reading these keys must compare with that word,
    // not test for an empty string.
    store.setStringForKey("rulesMetaResponce", "NULL");
    store.setStringForKey("rulesExitMetaResponce", "NULL");
    store.setStringForKey("exitImagePath", "NULL");
    store.setStringForKey("adImagePath", "NULL");
    store.setStringForKey("newImagePath", "NULL");
    store.setBoolForKey("laodingImages", true);
    store.setBoolForKey("downloadAdImageComplete", false);
    store.setBoolForKey("downloadExitImageComplete", false);
    store.setBoolForKey("downloadThumbImageComplete", false);

    podiumParticles_ = addStoppedParticles(this, kPodiumParticles, {480, 270});
    candyParticles_ = addStoppedParticles(this, kCandyParticles, {480, 260});

    logoNode_ = engine::SceneReader::createNode(kLogoFile);
    logoTimeline_ = engine::ActionTimeline::create(kLogoFile);
    // An empty node stands in for a missing logo because the timer below runs on it; without a
    // node the splash would not move on.
    if (!logoNode_)
        logoNode_ = engine::Node::create();
    // Holds the first frame until onEnterTransitionDidFinish plays the animation.
    if (logoTimeline_)
        logoTimeline_->gotoFrameAndPause(0);
    logoNode_->setPosition(480, 320);
    logoNode_->setAnchorPoint({0.5f, 0.5f});
    addChild(logoNode_, 0);
    if (logoTimeline_)
        logoNode_->runAction(logoTimeline_);

    // Started after the resets above, so they cannot overwrite anything the fetch stores.
    Promotion::instance()->callForLinks();

    logoNode_->runAction(engine::Sequence::create(
        {engine::DelayTime::create(kFetchWindow), engine::CallFunc::create(this, [this] {
             // loadNextScene is public and may have been called before this timer fires; in that
             // case the HTTP client is left alone.
             if (movingOn_)
                 return;
             // Drops a configuration fetch still pending: the main menu then
             // works with the texts reset above.
             engine::HttpClient::destroyInstance();
             loadNextScene();
         })}));
    return true;
}

void Splash::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    // The closing wait of 1.66 s has nothing after it. Lengthening it does not delay the main
    // menu, which depends on the timer set in init.
    runAction(
        engine::Sequence::create({engine::CallFunc::create([this] {
                                      if (logoTimeline_)
                                          logoTimeline_->play(kLogoAnimation, false);
                                  }),
                                  engine::DelayTime::create(kJingleDelay), engine::CallFunc::create([this] {
                                      if (podiumParticles_)
                                          podiumParticles_->resetSystem();
                                      playEffect(kJingle, false);
                                  }),
                                  engine::DelayTime::create(kLastWait)}));
}

void Splash::loadNextScene() {
    if (movingOn_)
        return;
    engine::log("load next scene crash");
    // Set when the switch is scheduled, not when it happens, so a second call during the 1 s wait
    // is ignored too.
    movingOn_ = true;
    runAction(
        engine::Sequence::create({engine::DelayTime::create(kMoveOnDelay), engine::CallFunc::create([this] {
                                      // Removed before the main menu is created, since its init
                                      // registers new listeners that have to survive.
                                      engine::EventDispatcher::instance().removeAllEventListeners();
                                      runScene(MainMenu::createScene());
                                  })}));
}
