#pragma once
// engine::Audio: the one audio engine of the process. See engine/audio.h for the manual.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/play_clock.h"

namespace engine {

namespace audio {
class Output;
}

class Audio {
  public:
    // A playing (or paused) effect, as the game asked for it.
    struct Effect {
        unsigned id = 0;
        std::string file;  // the name the game passed
        bool loop = false;
        bool paused = false;
        float pitch = 1, pan = 0, gain = 1;
        std::optional<double> length;  // seconds, when the file's headers tell
        double played = 0;             // game seconds played so far
    };

    // Never destroyed; main thread only.
    static Audio& instance();

    // --- the device
    // The host calls this once at start: true to try the sound device, false (headless, tests) to stay
    // silent. A device that will not open is the silent case too (one log line). Without this call the first
    // use tries the device. Calling it again switches outputs; sounds already playing go on only in the
    // state. Returns whether a device is open.
    bool initialise(bool wantDevice);
    bool hasDevice() const;
    const char* outputName() const;  // "sdl_mixer" or "silent"
    // Closes the device and drops every sound (the host calls it before SDL_Quit); the next use opens again.
    void shutdown();
    // Back to the state of a new process (tests): nothing playing, volumes 1, ids from 1, logs forgotten,
    // no output until the next initialise or use.
    void reset();

    // --- background music: one at a time; a new play replaces the old
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // 0..1, clamped (NaN counts as 0). Volume 0 keeps the music playing unheard.
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }
    // Playing: started, not stopped, not paused, and (when not looping) not past its length.
    bool isBackgroundMusicPlaying() const;
    bool isBackgroundMusicPaused() const;
    std::string backgroundMusicFile() const;  // as passed; "" when none plays or is paused

    // --- effects
    // Returns the effect's id (never 0, never reused), or 0 when the file is missing and nothing plays.
    // pan -1 (left) .. 1 (right), gain 0..1; pitch (0.5..2) is kept but not applied: the mixer has no
    // resampling per channel, and the game plays every effect at pitch 1.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0,
                        float gain = 1);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void setEffectsVolume(float volume);  // 0..1, clamped; scales every effect's gain
    float getEffectsVolume() const { return effectsVolume_; }
    // Reads the file ahead (its length, and its decoded sound when a device is open).
    void preloadEffect(const std::string& file);
    // Forgets the file's decoded sound; effects still playing it stop.
    void unloadEffect(const std::string& file);

    // --- what runs (tests, the silent output, diagnostics)
    std::vector<Effect> runningEffects() const;  // playing or paused, by id
    std::vector<unsigned> runningEffectIds() const;
    bool isEffectPlaying(unsigned id) const;  // running and not paused
    // Whether the device is producing it right now: always false when silent.
    bool isEffectAudible(unsigned id) const;
    bool isBackgroundMusicAudible() const;

  private:
    Audio();
    ~Audio();

    struct Sound {
        std::string file;
        std::string path;
        bool loop = false;
        std::optional<double> length;
        audio::PlayClock clock;
        bool ended(double now) const;
    };
    struct EffectSound : Sound {
        float pitch = 1, pan = 0, gain = 1;
    };

    audio::Output& output();
    static double now();
    void forgetEnded();
    void setPaused(unsigned id, EffectSound& effect, bool paused);
    // The resolved path, or "" after logging (once per name) that the file is missing.
    std::string resolve(const std::string& file);
    std::optional<double> lengthOf(const std::string& path);
    void startSound(Sound& sound, const std::string& file, const std::string& path, bool loop);

    std::unique_ptr<audio::Output> output_;
    std::optional<Sound> music_;
    float musicVolume_ = 1;
    std::map<unsigned, EffectSound> effects_;
    unsigned nextId_ = 1;
    float effectsVolume_ = 1;
    std::set<std::string> reportedMissing_;
    std::map<std::string, std::optional<double>> lengths_;  // by resolved path
};

}  // namespace engine
