#pragma once
// Where sounds go. `Audio` keeps the state the game sees (what plays, for how long, at what volume) and tells
// an output what to make heard. The silent output hears nothing; the mixer output plays through SDL2_mixer.
// Outputs never decide what the game sees, so a run gives the same state with or without a sound device.
#include <memory>
#include <string>

namespace engine::audio {

class Output {
  public:
    virtual ~Output() = default;
    virtual const char* name() const = 0;

    // `path` is the resolved file path; effect ids come from `Audio` and are never reused.
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;

    virtual void playEffect(unsigned id, const std::string& path, bool loop, float pan, float gain) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopEffect(unsigned id) = 0;
    // Also silences the tails of one-shots the game's clock already counts as ended.
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;

    // Whether the device is producing this sound right now (diagnostics and tests).
    virtual bool isMusicAudible() const = 0;
    virtual bool isEffectAudible(unsigned id) const = 0;
};

class SilentOutput final : public Output {
  public:
    const char* name() const override { return "silent"; }
    void playMusic(const std::string&, bool) override {}
    void stopMusic(bool) override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void setMusicVolume(float) override {}
    void playEffect(unsigned, const std::string&, bool, float, float) override {}
    void pauseEffect(unsigned) override {}
    void resumeEffect(unsigned) override {}
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void setEffectsVolume(float) override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
    bool isMusicAudible() const override { return false; }
    bool isEffectAudible(unsigned) const override { return false; }
};

// Opens the default sound device through SDL2_mixer (SDL_AUDIODRIVER chooses the driver). Returns null and
// sets `why` when no device opens: a machine without a sound card plays silently.
std::unique_ptr<Output> openMixerOutput(std::string& why);

}  // namespace engine::audio
