// The SDL2_mixer path, on SDL's "dummy" audio driver: a device that mixes in real time and plays nowhere.
// These prove real files decode and play through the mixer, and that the game's state does not follow
// the device. Skipped when the dummy driver will not open.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio_test_support.h"

namespace {
using namespace audio_fixtures;

class MixerAudio : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!audio().initialise(true))
            GTEST_SKIP() << "the dummy audio driver did not open: " << logs_.back();
        addAsset("sounds/tone.wav", wav(22050, 1, 0.3));
        addAsset("sounds/long.wav", wav(22050, 2, 5.0));
        addAsset("sounds/silence.mp3", mp3({.frames = 20}));
    }

    // The mixer runs on its own thread in real time; wait (bounded) for it to get somewhere.
    template <typename Done>
    static bool waitUntil(Done done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST_F(MixerAudio, AWavEffectDecodesPlaysAndEndsOnTheDevice) {
    EXPECT_STREQ(audio().outputName(), "sdl_mixer");
    unsigned id = audio().playEffect("sounds/tone.wav");
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(audio().isEffectAudible(id));
    ASSERT_TRUE(waitUntil([&] { return !audio().isEffectAudible(id); }))
        << "the mixer never finished the tone";
    // The device finished in wall time; the game's clock has not moved, so the game still hears it playing.
    EXPECT_TRUE(audio().isEffectPlaying(id));
    frames(9);
    EXPECT_FALSE(audio().isEffectPlaying(id));
}

TEST_F(MixerAudio, PauseResumeAndStopReachTheDevice) {
    unsigned id = audio().playEffect("sounds/long.wav", true, 1, -0.5f, 0.8f);
    unsigned other = audio().playEffect("sounds/long.wav");
    audio().pauseEffect(id);
    EXPECT_FALSE(audio().isEffectAudible(id));
    EXPECT_TRUE(audio().isEffectAudible(other));
    audio().resumeEffect(id);
    EXPECT_TRUE(audio().isEffectAudible(id));
    audio().stopEffect(id);
    EXPECT_FALSE(audio().isEffectAudible(id));
    EXPECT_TRUE(audio().isEffectAudible(other));
    audio().stopAllEffects();
    EXPECT_FALSE(audio().isEffectAudible(other));
}

TEST_F(MixerAudio, AnMp3EffectDecodes) {
    unsigned id = audio().playEffect("sounds/silence.mp3");
    ASSERT_NE(id, 0u);
    if (!audio().isEffectAudible(id)) {
        GTEST_SKIP() << "this SDL_mixer has no mp3 decoder";
    }
    EXPECT_TRUE(waitUntil([&] { return !audio().isEffectAudible(id); }));
}

TEST_F(MixerAudio, MusicPlaysPausesAndStopsOnTheDevice) {
    audio().playBackgroundMusic("sounds/long.wav");
    EXPECT_TRUE(audio().isBackgroundMusicAudible());
    audio().setBackgroundMusicVolume(0);
    EXPECT_TRUE(audio().isBackgroundMusicAudible());  // muted, still playing
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicAudible());
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicAudible());
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicAudible());
    audio().playBackgroundMusic("sounds/long.wav");  // the stopped music stayed loaded
    EXPECT_TRUE(audio().isBackgroundMusicAudible());
    audio().pauseBackgroundMusic();
    audio().playBackgroundMusic("sounds/tone.wav");  // a new play also ends a pause
    EXPECT_TRUE(audio().isBackgroundMusicAudible());
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

TEST_F(MixerAudio, ABrokenFileIsLoggedOnceAndTheStateStillRuns) {
    addAsset("sounds/broken.wav", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    unsigned first = audio().playEffect("sounds/broken.wav");
    audio().playEffect("sounds/broken.wav");
    EXPECT_FALSE(audio().isEffectAudible(first));
    EXPECT_TRUE(audio().isEffectPlaying(first));  // no length: plays until stopped, as when silent
    auto decodeFailures = std::count_if(logs_.begin(), logs_.end(), [](const std::string& l) {
        return l.starts_with("audio: cannot decode");
    });
    EXPECT_EQ(decodeFailures, 1);
}

TEST_F(MixerAudio, MoreEffectsThanChannelsStillCountAsPlaying) {
    std::vector<unsigned> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(audio().playEffect("sounds/long.wav", true));
    EXPECT_EQ(audio().runningEffects().size(), 40u);
    EXPECT_TRUE(audio().isEffectAudible(ids.front()));
    EXPECT_FALSE(audio().isEffectAudible(ids.back()));  // no channel left for it
    audio().stopEffect(ids.front());
    unsigned late = audio().playEffect("sounds/tone.wav");
    EXPECT_TRUE(audio().isEffectAudible(late));  // took the freed channel
    EXPECT_FALSE(audio().isEffectAudible(ids.front()));
}

TEST(MixerDevice, ANonexistentDriverIsTheSilentCase) {
    engine::setLogToStderr(false);
    std::vector<std::string> logs;
    int observer = engine::addLogObserver([&](const std::string& line) { logs.push_back(line); });
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto& audio = engine::Audio::instance();
    audio.reset();
    EXPECT_FALSE(audio.initialise(true));
    EXPECT_STREQ(audio.outputName(), "silent");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].starts_with("audio: no sound device (")) << logs[0];
    audio.reset();
    ::unsetenv("SDL_AUDIODRIVER");
    engine::removeLogObserver(observer);
    engine::setLogToStderr(true);
}

}  // namespace
