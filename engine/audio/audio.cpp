/*
 * Keeps the state of music and effects by game time and passes each change on to an output, which
 * may be a sound device or silent. A typical call traces itself, drops the one-shots whose time is
 * over, changes the state and then tells the output. What is playing is answered from the state;
 * only the two "audible" queries ask the output. The output is opened by initialise() or by the
 * first call that needs it, and volumes are kept here so that a new output can be given them.
 */
#include "engine/audio/audio.h"

#include <cmath>

#include "engine/audio/output.h"
#include "engine/audio/sound_length.h"
#include "engine/core/director.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {
namespace {

// A one-shot ends on the frame whose game time reaches its length; frame times are sums of 1/30 s steps,
// so a few rounding bits must not push the end one frame later.
constexpr double kEndEpsilon = 1e-6;

float clamped(float value, float low, float high, float fallback) {
    // NaN compares false with both bounds, so std::clamp would hand it back unchanged.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

// Trace numbers as the game wrote them: 0.3f is traced as 0.3, not 0.30000001192092896.
double traced(float value) {
    // Rounds to six decimals: 0.3f times 1e6 is about 300000.012, which rounds to 300000 and gives
    // 0.3.
    return std::round(double(value) * 1e6) / 1e6;
}

}  // namespace

Audio& Audio::instance() {
    static Audio* audio = new Audio;  // never destroyed: outlives every scene and static
    return *audio;
}

Audio::Audio() = default;
Audio::~Audio() = default;

double Audio::now() {
    return Director::instance().getGameTime();
}

bool Audio::Sound::ended(double at) const {
    // A looping sound and one of unknown length never end here. A one-shot of 2 s counts as ended
    // from 1.999999 s of played time.
    return !loop && length && clock.elapsed(at) >= *length - kEndEpsilon;
}

// --- the device

bool Audio::initialise(bool wantDevice) {
    output_.reset();  // close the old device before a new one opens
    if (wantDevice) {
        std::string why;
        output_ = audio::openMixerOutput(why);
        if (!output_)
            log("audio: no sound device (%s); sounds play silently", why.c_str());
    }
    // Covers both a device that was not wanted and one that failed to open, so output_ is set from
    // here on.
    if (!output_)
        output_ = std::make_unique<audio::SilentOutput>();
    // The volumes may have been set while another output was open, or before a shutdown.
    output_->setMusicVolume(musicVolume_);
    output_->setEffectsVolume(effectsVolume_);
    return hasDevice();
}

bool Audio::hasDevice() const {
    return output_ && dynamic_cast<audio::SilentOutput*>(output_.get()) == nullptr;
}

const char* Audio::outputName() const {
    return output_ ? output_->name() : "none";
}

// Opens the device on first use. The queries read output_ directly instead, so asking a question
// does not open one.
audio::Output& Audio::output() {
    if (!output_)
        initialise(true);
    return *output_;
}

// Volumes, the next id and the cached lengths survive; reset() clears those as well.
void Audio::shutdown() {
    output_.reset();
    music_.reset();
    effects_.clear();
}

void Audio::reset() {
    shutdown();
    musicVolume_ = 1;
    effectsVolume_ = 1;
    nextId_ = 1;
    reportedMissing_.clear();
    lengths_.clear();
}

// Changes the state only; the output is not told. Const queries cannot call this, so they test
// ended() for themselves.
void Audio::forgetEnded() {
    double at = now();
    if (music_ && music_->ended(at))
        music_.reset();
    std::erase_if(effects_, [at](const auto& entry) { return entry.second.ended(at); });
}

std::string Audio::resolve(const std::string& file) {
    std::string path = Files::instance().fullPath(file);
    // insert().second is true only the first time a name is added, which limits the log to one
    // line per name.
    if (path.empty() && reportedMissing_.insert(file).second)
        log("audio: sound file not found: %s", file.c_str());
    return path;
}

std::optional<double> Audio::lengthOf(const std::string& path) {
    if (auto known = lengths_.find(path); known != lengths_.end())
        return known->second;
    std::optional<double> length;
    if (auto bytes = readWholeFile(path)) {
        length = audio::soundLength({reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()});
    }
    if (!length)
        log("audio: cannot tell the length of %s; it plays until stopped", path.c_str());
    // An unknown length is cached as well, so such a file is neither read nor logged again on the
    // next play.
    lengths_[path] = length;
    return length;
}

// Expects a fresh Sound: for a looping one `length` is not touched and has to be empty already.
void Audio::startSound(Sound& sound, const std::string& file, const std::string& path, bool loop) {
    sound.file = file;
    sound.path = path;
    sound.loop = loop;
    if (!loop)
        sound.length = lengthOf(path);  // a looping sound never ends by itself
    sound.clock.start(now());
}

// --- background music

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
    // Traced before the file is looked up, so a request for a missing file is recorded too.
    Trace::emit("music", {{"op", std::string("play")}, {"file", file}, {"loop", loop}});
    forgetEnded();
    audio::Output& out = output();
    // The old music is dropped before the new file is resolved: a missing file leaves silence, not
    // the previous track.
    music_.reset();
    std::string path = resolve(file);
    if (path.empty()) {
        out.stopMusic(false);
        return;
    }
    music_.emplace();
    startSound(*music_, file, path, loop);
    out.playMusic(path, loop);
}

void Audio::stopBackgroundMusic(bool releaseData) {
    Trace::emit("music", {{"op", std::string("stop")}});
    music_.reset();
    output().stopMusic(releaseData);
}

void Audio::pauseBackgroundMusic() {
    Trace::emit("music", {{"op", std::string("pause")}});
    forgetEnded();
    // A repeated pause, or one with no music, is traced but reaches neither the clock nor the
    // output.
    if (!music_ || music_->clock.paused())
        return;
    music_->clock.pause(now());
    output().pauseMusic();
}

void Audio::resumeBackgroundMusic() {
    Trace::emit("music", {{"op", std::string("resume")}});
    forgetEnded();
    if (!music_ || !music_->clock.paused())
        return;
    music_->clock.resume(now());
    output().resumeMusic();
}

void Audio::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clamped(volume, 0, 1, 0);
    Trace::emit("music", {{"op", std::string("volume")}, {"value", traced(musicVolume_)}});
    output().setMusicVolume(musicVolume_);
}

bool Audio::isBackgroundMusicPlaying() const {
    return music_ && !music_->clock.paused() && !music_->ended(now());
}

bool Audio::isBackgroundMusicPaused() const {
    // Paused music is still held in the state, so backgroundMusicFile() goes on naming it.
    return music_ && music_->clock.paused();
}

std::string Audio::backgroundMusicFile() const {
    return music_ && !music_->ended(now()) ? music_->file : std::string{};
}

// --- effects

unsigned Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    Trace::emit("effect", {{"file", file}, {"loop", loop}});
    forgetEnded();
    audio::Output& out = output();
    std::string path = resolve(file);
    // Returns before an id is taken, so missing files do not shift the ids of later effects.
    if (path.empty())
        return 0;
    EffectSound effect;
    startSound(effect, file, path, loop);
    // Out-of-range values go to the nearest bound, so a pitch of 3 becomes 2; NaN falls back to
    // the neutral value.
    effect.pitch = clamped(pitch, 0.5f, 2.0f, 1);
    effect.pan = clamped(pan, -1, 1, 0);
    effect.gain = clamped(gain, 0, 1, 1);
    unsigned id = nextId_++;
    if (nextId_ == 0)
        nextId_ = 1;  // after four billion effects, 0 stays the "nothing plays" answer
    out.playEffect(id, path, loop, effect.pan, effect.gain);
    effects_.emplace(id, std::move(effect));
    return id;
}

// Moves the effect's clock and the output together, and does nothing when the effect is already in
// the wanted state. That lets the pause-all and resume-all loops run over mixed effects.
void Audio::setPaused(unsigned id, EffectSound& effect, bool paused) {
    if (effect.clock.paused() == paused)
        return;
    if (paused) {
        effect.clock.pause(now());
        output().pauseEffect(id);
    } else {
        effect.clock.resume(now());
        output().resumeEffect(id);
    }
}

void Audio::pauseEffect(unsigned id) {
    Trace::emit("pause_effect", {{"id", int64_t(id)}});
    forgetEnded();
    // An unknown id, 0 included, or one that has ended is left at its trace event.
    if (auto found = effects_.find(id); found != effects_.end())
        setPaused(id, found->second, true);
}

void Audio::resumeEffect(unsigned id) {
    Trace::emit("resume_effect", {{"id", int64_t(id)}});
    forgetEnded();
    if (auto found = effects_.find(id); found != effects_.end())
        setPaused(id, found->second, false);
}

void Audio::stopEffect(unsigned id) {
    Trace::emit("stop_effect", {{"id", int64_t(id)}});
    forgetEnded();
    // erase() returns the number removed, so the output hears only of ids that were still in the
    // state.
    if (effects_.erase(id))
        output().stopEffect(id);
}

void Audio::pauseAllEffects() {
    Trace::emit("pause_effects");
    forgetEnded();
    for (auto& [id, effect] : effects_)
        setPaused(id, effect, true);
}

void Audio::resumeAllEffects() {
    Trace::emit("resume_effects");
    forgetEnded();
    for (auto& [id, effect] : effects_)
        setPaused(id, effect, false);
}

void Audio::stopAllEffects() {
    Trace::emit("stop_effects");
    forgetEnded();
    effects_.clear();
    // Sent even when the state holds no effects.
    output().stopAllEffects();
}

void Audio::setEffectsVolume(float volume) {
    effectsVolume_ = clamped(volume, 0, 1, 0);
    Trace::emit("effects_volume", {{"value", traced(effectsVolume_)}});
    output().setEffectsVolume(effectsVolume_);
}

void Audio::preloadEffect(const std::string& file) {
    Trace::emit("preload_effect", {{"file", file}});
    std::string path = resolve(file);
    if (path.empty())
        return;
    // Called for its side effect: it fills the length cache, so a later one-shot play need not
    // read the file for it.
    lengthOf(path);
    output().preloadEffect(path);
}

void Audio::unloadEffect(const std::string& file) {
    Trace::emit("unload_effect", {{"file", file}});
    forgetEnded();
    // Asks Files directly instead of resolve(), so unloading a missing file logs nothing.
    std::string path = Files::instance().fullPath(file);
    if (path.empty())
        return;
    audio::Output& out = output();
    // Compared by resolved path, so effects started under another name for the same file stop as
    // well.
    std::erase_if(effects_, [&](const auto& entry) { return entry.second.path == path; });
    out.unloadEffect(path);
}

// --- what runs

std::vector<Audio::Effect> Audio::runningEffects() const {
    double at = now();
    std::vector<Effect> running;
    for (const auto& [id, sound] : effects_) {
        if (sound.ended(at))
            continue;
        running.push_back({id, sound.file, sound.loop, sound.clock.paused(), sound.pitch, sound.pan,
                           sound.gain, sound.length, sound.clock.elapsed(at)});
    }
    return running;
}

std::vector<unsigned> Audio::runningEffectIds() const {
    std::vector<unsigned> ids;
    for (const Effect& effect : runningEffects())
        ids.push_back(effect.id);
    return ids;
}

bool Audio::isEffectPlaying(unsigned id) const {
    auto found = effects_.find(id);
    return found != effects_.end() && !found->second.clock.paused() && !found->second.ended(now());
}

// Reports the output's view, which can differ from isEffectPlaying(): a silent output leaves
// effects playing in the state but not audible.
bool Audio::isEffectAudible(unsigned id) const {
    return output_ && output_->isEffectAudible(id);
}

bool Audio::isBackgroundMusicAudible() const {
    return output_ && output_->isMusicAudible();
}

}  // namespace engine
