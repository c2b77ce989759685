// The SDL2_mixer output: music through the mixer's music stream, each effect on a mixer channel.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/audio/output.h"
#include "engine/core/log.h"

namespace engine::audio {
namespace {

// Clamping comes before scaling, so a product above 1 plays at full volume and a negative one
// becomes silence; Mix_Volume would take a negative number as a query and change nothing. A volume
// of 0.5 gives 64 of 128.
int mixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class MixerOutput final : public Output {
  public:
    static constexpr int kChannels = 32;
    // Decoded effects stay cached for the next play; past this size the least recently played go.
    static constexpr size_t kCacheBytes = 64u << 20;

    MixerOutput() { Mix_AllocateChannels(kChannels); }

    ~MixerOutput() override {
        // Playback stops before any sound data is freed, and all data is freed before the device
        // closes. The last three calls undo what openMixerOutput set up before it built this
        // object.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [path, cached] : chunks_)
            Mix_FreeChunk(cached.chunk);
        if (music_)
            Mix_FreeMusic(music_);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const char* name() const override { return "sdl_mixer"; }

    void playMusic(const std::string& path, bool loop) override {
        // The same track restarts from the data already loaded. A path that failed to load is
        // remembered as well, so asking for it again right away does not read the file again.
        if (path != musicPath_) {
            Mix_HaltMusic();
            if (music_)
                Mix_FreeMusic(music_);
            music_ = Mix_LoadMUS(path.c_str());
            musicPath_ = path;
            if (!music_)
                reportOnce(path, Mix_GetError());
        }
        if (music_ && Mix_PlayMusic(music_, loop ? -1 : 0) != 0)
            reportOnce(path, Mix_GetError());
    }

    void stopMusic(bool releaseData) override {
        Mix_HaltMusic();
        // Without releaseData the track stays loaded, and the next playMusic with the same path
        // skips the load.
        if (releaseData && music_) {
            Mix_FreeMusic(music_);
            music_ = nullptr;
            musicPath_.clear();
        }
    }

    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    void setMusicVolume(float volume) override { Mix_VolumeMusic(mixerVolume(volume)); }
    // Mix_PlayingMusic still reports a paused track as playing, hence the separate pause test.
    bool isMusicAudible() const override { return music_ && Mix_PlayingMusic() && !Mix_PausedMusic(); }

    void playEffect(unsigned id, const std::string& path, bool loop, float pan, float gain) override {
        Mix_Chunk* chunk = chunkFor(path);
        if (!chunk)
            return;
        // Channel -1 lets the mixer pick a free one. The loop count is the number of repeats: -1
        // is endless, 0 plays once.
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) {
            if (!channelsFullReported_) {
                engine::log("audio: all %d mixer channels busy; an effect plays unheard", kChannels);
                channelsFullReported_ = true;
            }
            return;
        }
        // A one-shot that ends by itself leaves its id in owner_. The old id is dropped when the
        // channel is reused, so a late stop for it cannot halt the new sound.
        if (unsigned previous = owner_[channel])
            channelOf_.erase(previous);
        owner_[channel] = id;
        channelOf_[id] = channel;
        // Kept so that setEffectsVolume can work out the channel's volume again later.
        gain_[channel] = gain;
        Mix_Volume(channel, mixerVolume(gain * effectsVolume_));
        // Constant level at the centre, the far side fading out towards either edge.
        auto left = static_cast<Uint8>(std::lround(255 * std::clamp(1.0f - pan, 0.0f, 1.0f)));
        // A pan of 0 gives 255 on both sides, 0.5 gives left 128 and right 255, and 1 silences the
        // left.
        auto right = static_cast<Uint8>(std::lround(255 * std::clamp(1.0f + pan, 0.0f, 1.0f)));
        Mix_SetPanning(channel, left, right);
        // Trimming waits until the channel has started, because a playing chunk is exempt from
        // eviction.
        trimCache();
    }

    void pauseEffect(unsigned id) override {
        if (int channel = channelFor(id); channel >= 0)
            Mix_Pause(channel);
    }
    void resumeEffect(unsigned id) override {
        if (int channel = channelFor(id); channel >= 0)
            Mix_Resume(channel);
    }
    void stopEffect(unsigned id) override {
        int channel = channelFor(id);
        if (channel < 0)
            return;
        Mix_HaltChannel(channel);
        owner_[channel] = 0;
        channelOf_.erase(id);
    }

    void stopAllEffects() override {
        Mix_HaltChannel(-1);
        // The gains may stay: they are read only for owned channels, and playEffect writes a new
        // one with each owner.
        owner_.fill(0);
        channelOf_.clear();
    }

    void setEffectsVolume(float volume) override {
        effectsVolume_ = volume;
        for (int channel = 0; channel < kChannels; ++channel) {
            if (owner_[channel])
                Mix_Volume(channel, mixerVolume(gain_[channel] * effectsVolume_));
        }
    }

    void preloadEffect(const std::string& path) override {
        chunkFor(path);
        // The chunk is idle here, but it has the newest use count, so other idle chunks are
        // evicted before it.
        trimCache();
    }

    void unloadEffect(const std::string& path) override {
        auto found = chunks_.find(path);
        if (found == chunks_.end())
            return;
        // Channel bookkeeping and the byte count both need the chunk, so they are settled before
        // it is freed.
        releaseChannelsOf(found->second.chunk);
        cachedBytes_ -= found->second.chunk->alen;
        Mix_FreeChunk(found->second.chunk);  // halts the channels that still play it
        chunks_.erase(found);
    }

    bool isEffectAudible(unsigned id) const override {
        int channel = channelFor(id);
        return channel >= 0 && Mix_Playing(channel) && !Mix_Paused(channel);
    }

  private:
    struct Cached {
        Mix_Chunk* chunk = nullptr;
        uint64_t lastUse = 0;
    };

    // The channel still playing this effect, or -1 once the mixer has finished it.
    int channelFor(unsigned id) const {
        auto found = channelOf_.find(id);
        if (found == channelOf_.end() || owner_[found->second] != id)
            return -1;
        // A paused channel still counts as playing, so a paused effect can be found and resumed.
        return Mix_Playing(found->second) ? found->second : -1;
    }

    Mix_Chunk* chunkFor(const std::string& path) {
        auto found = chunks_.find(path);
        if (found != chunks_.end()) {
            // A running counter stands in for a time stamp, so no two uses tie and the lowest
            // value is the least recently used.
            found->second.lastUse = ++uses_;
            return found->second.chunk;
        }
        // The mixer converts the sound to the device format, so alen measures decoded bytes rather
        // than file size: one second of 16-bit stereo at 44100 Hz takes 176400. A failed load is
        // not cached and is tried again on the next request.
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) {
            reportOnce(path, Mix_GetError());
            return nullptr;
        }
        chunks_[path] = {chunk, ++uses_};
        cachedBytes_ += chunk->alen;
        return chunk;
    }

    bool isPlayingChunk(const Mix_Chunk* chunk) const {
        for (int channel = 0; channel < kChannels; ++channel) {
            // Mix_GetChunk can still return the chunk of a finished sound, so the channel must
            // also be playing.
            if (Mix_Playing(channel) && Mix_GetChunk(channel) == chunk)
                return true;
        }
        return false;
    }

    void releaseChannelsOf(const Mix_Chunk* chunk) {
        for (int channel = 0; channel < kChannels; ++channel) {
            // Finished sounds are released too, since playing is not tested here. The id is erased
            // from channelOf_ before owner_ forgets it.
            if (owner_[channel] && Mix_GetChunk(channel) == chunk) {
                channelOf_.erase(owner_[channel]);
                owner_[channel] = 0;
            }
        }
    }

    void trimCache() {
        // Each pass evicts one idle chunk. While everything cached is playing, the total may stay
        // above the limit until a later call.
        while (cachedBytes_ > kCacheBytes) {
            auto oldest = chunks_.end();
            for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
                if (isPlayingChunk(it->second.chunk))
                    continue;
                if (oldest == chunks_.end() || it->second.lastUse < oldest->second.lastUse)
                    oldest = it;
            }
            if (oldest == chunks_.end())
                return;  // everything cached is playing
            releaseChannelsOf(oldest->second.chunk);
            cachedBytes_ -= oldest->second.chunk->alen;
            Mix_FreeChunk(oldest->second.chunk);
            chunks_.erase(oldest);
        }
    }

    void reportOnce(const std::string& path, const char* why) {
        // Load and playback failures share this set, so a path is logged once in all.
        if (reported_.insert(path).second)
            engine::log("audio: cannot decode %s: %s", path.c_str(), why);
    }

    std::map<std::string, Cached> chunks_;
    size_t cachedBytes_ = 0;
    uint64_t uses_ = 0;
    std::array<unsigned, kChannels> owner_{};  // effect id per channel, 0 when free
    std::array<float, kChannels> gain_{};
    std::unordered_map<unsigned, int> channelOf_;
    float effectsVolume_ = 1;
    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    std::set<std::string> reported_;
    bool channelsFullReported_ = false;
};

}  // namespace

std::unique_ptr<Output> openMixerOutput(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
    int decoders = Mix_Init(wanted);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The error text is copied before the cleanup calls, which could replace it.
        why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // A missing decoder is only logged, because other formats can still play.
    if ((decoders & wanted) != wanted) {
        engine::log("audio: the mixer lacks a decoder (%s%s); those files play unheard",
                    decoders & MIX_INIT_MP3 ? "" : "mp3 ", decoders & MIX_INIT_OGG ? "" : "ogg");
    }
    return std::make_unique<MixerOutput>();
}

}  // namespace engine::audio
