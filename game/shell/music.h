#pragma once
// Music: the game's sound manager. Plays the background music and the effects, and puts the on/off
// sound button (with its little particle effect) on a scene.
//
// Not a node. Every scene layer carries one as its second base; the objects it points to (button, menu,
// particles) belong to the layer they were added to, so its destructor frees nothing. All instances share
// what matters through the stored "soundState" and the audio engine itself.
#include <string>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/storage.h"

class Music {
  public:
    Music();
    ~Music() = default;

    void playbackGroundMusic(const char* file);
    void stopbackGroundMusic();
    void setbackGroundMusicVolume(float volume);
    bool isBackGroundMusicPlaying();

    unsigned playEffect(const char* file, bool loop = false);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);
    void stopAllEffect();
    // On the layer: wait `delay` seconds, then play the effect once.
    void playEffectWithDelay(const char* file, float delay, engine::Node* layer);

    void addSoundButton(engine::Vec2 position, engine::Node* layer);
    void addSoundButton(float x, float y, engine::Node* layer);
    void menuSoundCallback(engine::Ref* sender);
    void toggleSound();
    void showSoundBtn();
    void hideSoundBtn();

    bool isSoundOn() const { return soundOn_; }
    engine::MenuItemImage* soundItem() const { return soundItem_; }
    engine::Menu* soundMenu() const { return soundMenu_; }
    engine::ParticleSystem* soundParticle() const { return soundParticle_; }

  private:
    bool soundOn_ = false;
    bool effectsOn_ = false;
    engine::MenuItemImage* soundItem_ = nullptr;
    engine::Menu* soundMenu_ = nullptr;
    engine::Settings* store_ = nullptr;
    engine::ParticleSystem* soundParticle_ = nullptr;
};
