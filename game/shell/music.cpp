/*
 * Plays music and effects through the shared audio engine and runs the sound button. The on/off
 * state is read from the settings at construction, then kept as a copy in each object; toggleSound
 * updates the copy, the stored value, the volume and the button together. Muting sets the music
 * volume to 0 and does not stop the music, so switching on again continues it.
 */
#include "shell/music.h"

#include "engine/audio.h"

namespace {
constexpr const char* kSoundOnPicture = "soundOn.png";
constexpr const char* kSoundOffPicture = "soundOff.png";
constexpr const char* kSoundParticles = "particles/tinySound.plist";
constexpr int kParticlesZ = 3;
constexpr int kMenuZ = 2;
}  // namespace

Music::Music() {
    store_ = &engine::Settings::instance();
    soundOn_ = store_->getBoolForKey("soundState", true);
    effectsOn_ = store_->getBoolForKey("effectState", true);
    // The engine's volume is shared, so building any Music object brings it in line with the
    // stored state.
    setbackGroundMusicVolume(soundOn_ ? 1.0f : 0.0f);
}

void Music::playbackGroundMusic(const char* file) {
    // A request made while muted is dropped, not queued: switching the sound on later raises the
    // volume but starts no music.
    if (soundOn_)
        engine::Audio::instance().playBackgroundMusic(file, true);
}

void Music::stopbackGroundMusic() {
    if (soundOn_)
        engine::Audio::instance().stopBackgroundMusic();
}

void Music::setbackGroundMusicVolume(float volume) {
    engine::Audio::instance().setBackgroundMusicVolume(volume);
}

bool Music::isBackGroundMusicPlaying() {
    return engine::Audio::instance().isBackgroundMusicPlaying();
}

// Effects play whatever the sound and effect flags say: the button mutes only the music.
unsigned Music::playEffect(const char* file, bool loop) {
    // The returned number is what pauseEffect, resumeEffect and stopEffect expect.
    return engine::Audio::instance().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void Music::pauseEffect(unsigned id) {
    engine::Audio::instance().pauseEffect(id);
}

void Music::resumeEffect(unsigned id) {
    engine::Audio::instance().resumeEffect(id);
}

void Music::stopEffect(unsigned id) {
    engine::Audio::instance().stopEffect(id);
}

void Music::stopAllEffect() {
    engine::Audio::instance().stopAllEffects();
}

void Music::playEffectWithDelay(const char* file, float delay, engine::Node* layer) {
    if (!layer)
        return;
    std::string name = file;  // the caller's text need not outlive this call
    // The layer carries the wait, so stopping its actions cancels the sound. This object is
    // captured as a plain pointer and must still exist when the wait ends.
    layer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(delay),
         engine::CallFunc::create([this, name] { playEffect(name.c_str(), false); })}));
}

void Music::addSoundButton(float x, float y, engine::Node* layer) {
    addSoundButton(engine::Vec2{x, y}, layer);
}

// Only the latest button is remembered: after a second call, toggling, showing and hiding act on
// the new one.
void Music::addSoundButton(engine::Vec2 position, engine::Node* layer) {
    if (!layer)
        return;
    const char* picture = soundOn_ ? kSoundOnPicture : kSoundOffPicture;
    soundItem_ = engine::MenuItemImage::create(picture, picture,
                                               [this](engine::Ref* sender) { menuSoundCallback(sender); });
    soundItem_->setPosition(position);
    soundMenu_ = engine::Menu::create({soundItem_});
    // With the menu at the origin, the item's position is also its position in the layer, matching
    // the particles.
    soundMenu_->setPosition(0, 0);
    soundParticle_ = engine::ParticleSystem::create(kSoundParticles);
    // The button works without its particles, so each later use checks for null as well.
    if (soundParticle_) {
        soundParticle_->setPosition(position);
        layer->addChild(soundParticle_, kParticlesZ);
    }
    layer->addChild(soundMenu_, kMenuZ);
}

void Music::menuSoundCallback(engine::Ref* sender) {
    // Ignores any sender other than the button's own item.
    if (sender && sender == soundItem_)
        toggleSound();
}

// Needs a button from addSoundButton; without one the state does not change. Other Music objects
// that already exist keep their old copy of the flag.
void Music::toggleSound() {
    if (!soundItem_)
        return;
    soundItem_->runAction(engine::Sequence::create(
        {engine::EaseCubicActionInOut::create(engine::ScaleTo::create(0.2f, 0.8f)),
         engine::EaseCubicActionInOut::create(engine::ScaleTo::create(0.2f, 1.0f))}));
    const char* picture;
    if (soundOn_) {
        store_->setBoolForKey("soundState", false);
        soundOn_ = false;
        setbackGroundMusicVolume(0.0f);
        picture = kSoundOffPicture;
        if (soundParticle_)
            soundParticle_->stopSystem();
    } else {
        if (soundParticle_)
            soundParticle_->resetSystem();
        store_->setBoolForKey("soundState", true);
        soundOn_ = true;
        setbackGroundMusicVolume(1.0f);
        picture = kSoundOnPicture;
    }
    // Two separate sprites are made because a node can have only one parent.
    soundItem_->setNormalImage(engine::Sprite::create(picture));
    soundItem_->setSelectedImage(engine::Sprite::create(picture));
}

// Does nothing until addSoundButton has made the menu.
void Music::showSoundBtn() {
    if (!soundMenu_)
        return;
    soundMenu_->setVisible(true);
    soundMenu_->setEnabled(true);
    if (soundParticle_)
        soundParticle_->stopSystem();
}

void Music::hideSoundBtn() {
    if (!soundMenu_)
        return;
    soundMenu_->setVisible(false);
    soundMenu_->setEnabled(false);
    if (soundParticle_)
        soundParticle_->resetSystem();
}
