// The audio engine's state and trace with the silent output: what the game asked for, driven by frames.
#include <gmock/gmock.h>

#include <cmath>
#include <set>

#include "audio_test_support.h"

namespace {
using namespace audio_fixtures;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the engine with no sound device, so these tests see only state that calls and frames
// change. The shared sounds are written before the test body starts, and a test that needs another
// file adds it itself.
class SilentAudio : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The result tells whether a device was opened, so false is the expected answer here and
        // not an error.
        ASSERT_FALSE(audio().initialise(false));
        // 200 frames of 1152 samples at 44.1 kHz last about 5.2 s, short enough for a test to run
        // well past the end.
        addAsset("bg.mp3", mp3({.frames = 200}));
        addAsset("sounds/selection.wav", wav(8000, 1, 0.5));  // a one-shot of exactly 15 frames
        addAsset("sounds/loop.wav", wav(8000, 1, 0.2));
        // Drops whatever was traced during setup, so that exact event lists start with the test's
        // own calls.
        events_.clear();
    }
};

// The list pins both the order and the text of the trace. Ids start at 1 after the reset in setup,
// so the first effect is the one named by the pause, resume and stop events. 0.3f has to print as
// 0.3, not as the longer decimal it becomes when widened to double.
TEST_F(SilentAudio, TracesEveryCallInOrderWithTheFileAsPassed) {
    audio().playBackgroundMusic("bg.mp3");
    unsigned id = audio().playEffect("sounds/selection.wav");
    audio().playEffect("sounds/loop.wav", true);
    audio().pauseEffect(id);
    audio().resumeEffect(id);
    audio().stopEffect(id);
    audio().setBackgroundMusicVolume(0.3f);
    audio().setEffectsVolume(0.75f);
    audio().stopAllEffects();
    audio().pauseBackgroundMusic();
    audio().resumeBackgroundMusic();
    audio().stopBackgroundMusic();
    EXPECT_THAT(
        audioEvents(),
        ElementsAre(R"(music:op="play",file="bg.mp3",loop=true)",
                    R"(effect:file="sounds/selection.wav",loop=false)",
                    R"(effect:file="sounds/loop.wav",loop=true)", "pause_effect:id=1", "resume_effect:id=1",
                    "stop_effect:id=1", R"(music:op="volume",value=0.3)", "effects_volume:value=0.75",
                    "stop_effects", R"(music:op="pause")", R"(music:op="resume")", R"(music:op="stop")"));
}

// A miss returns id 0 and starts nothing. The memory of logged names is shared by effects and
// music: the last call asks for ex_0 as music and adds no third log line, though it is still
// traced.
TEST_F(SilentAudio, MissingFilePlaysNothingAndIsLoggedOncePerName) {
    unsigned first = audio().playEffect("sounds/ex_0.mp3");
    unsigned again = audio().playEffect("sounds/ex_0.mp3", true);
    audio().playEffect("sounds/ex_1.mp3");
    audio().playBackgroundMusic("sounds/ex_0.mp3");
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(again, 0u);
    EXPECT_THAT(audio().runningEffects(), IsEmpty());
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_THAT(logs_, ElementsAre("audio: sound file not found: sounds/ex_0.mp3",
                                   "audio: sound file not found: sounds/ex_1.mp3"));
    // The call is traced before the miss is logged, and every call is traced.
    EXPECT_THAT(audioEvents(), ElementsAre(R"(effect:file="sounds/ex_0.mp3",loop=false)",
                                           R"(log:text="audio: sound file not found: sounds/ex_0.mp3")",
                                           R"(effect:file="sounds/ex_0.mp3",loop=true)",
                                           R"(effect:file="sounds/ex_1.mp3",loop=false)",
                                           R"(log:text="audio: sound file not found: sounds/ex_1.mp3")",
                                           R"(music:op="play",file="sounds/ex_0.mp3",loop=true)"));
}

// The same name fails before "res" is a search path and succeeds after it, so an earlier miss must
// not be remembered as final.
TEST_F(SilentAudio, FilesAreFoundThroughTheSearchPaths) {
    addAsset("res/sounds/camera.wav", wav(8000, 1, 0.1));
    EXPECT_EQ(audio().playEffect("sounds/camera.wav"), 0u);
    engine::Files::instance().addSearchPath("res");
    unsigned id = audio().playEffect("sounds/camera.wav");
    ASSERT_NE(id, 0u);
    // The running effect keeps the name the caller passed, not the path it resolved to under
    // "res".
    EXPECT_EQ(audio().runningEffects().at(0).file, "sounds/camera.wav");
}

// The set drops duplicates, so a size of 50 proves the ids distinct. It is also sorted: begin() is
// the lowest id, and rbegin() the highest, which the id of a later effect must exceed.
TEST_F(SilentAudio, IdsAreUniqueAndStopOneLeavesTheOthers) {
    std::set<unsigned> ids;
    for (int i = 0; i < 50; ++i)
        ids.insert(audio().playEffect("sounds/loop.wav", true));
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_FALSE(ids.contains(0));
    audio().stopEffect(*ids.begin());
    EXPECT_EQ(audio().runningEffectIds().size(), 49u);
    EXPECT_FALSE(audio().isEffectPlaying(*ids.begin()));
    EXPECT_TRUE(audio().isEffectPlaying(*ids.rbegin()));
    audio().stopAllEffects();
    EXPECT_THAT(audio().runningEffects(), IsEmpty());
    // Ids are never reused, also after stop all.
    EXPECT_GT(audio().playEffect("sounds/loop.wav"), *ids.rbegin());
    // Calls about ids that do not run (stopped, never issued, 0) are harmless.
    audio().stopEffect(*ids.begin());
    audio().pauseEffect(0);
    audio().resumeEffect(12345);
    // The one still running is the 0.2 s one-shot started above. No frame has run since, so it
    // cannot have ended.
    EXPECT_EQ(audio().runningEffects().size(), 1u);
}

// At 1/30 s per frame, 0.5 s is 15 frames. After 14 the one-shot has played 0.4667 s and still
// runs; the 15th reaches its length and removes it. The loop of the same file goes on for 315
// frames, or 10.5 s.
TEST_F(SilentAudio, OneShotEndsOnTheFrameItsLengthIsReachedAndALoopRunsOn) {
    unsigned once = audio().playEffect("sounds/selection.wav");  // 0.5 s
    unsigned looping = audio().playEffect("sounds/selection.wav", true);
    frames(14);
    EXPECT_TRUE(audio().isEffectPlaying(once));
    // Running effects are listed in starting order, so index 0 is the one-shot.
    EXPECT_NEAR(audio().runningEffects().at(0).played, 14.0 / 30, 1e-9);
    frames(1);
    EXPECT_FALSE(audio().isEffectPlaying(once));
    frames(300);
    EXPECT_TRUE(audio().isEffectPlaying(looping));
    EXPECT_THAT(audio().runningEffectIds(), ElementsAre(looping));
}

// Only unpaused frames count: 6 before the pause and 8 after it make 14, one short of the end. If
// the 60 paused frames counted too, the effect would be gone before the resume.
TEST_F(SilentAudio, PausingStopsAnEffectsClock) {
    unsigned id = audio().playEffect("sounds/selection.wav");
    frames(6);  // 0.2 s played
    audio().pauseEffect(id);
    frames(60);
    ASSERT_EQ(audio().runningEffects().size(), 1u);
    EXPECT_TRUE(audio().runningEffects().at(0).paused);
    // A paused effect stays in the running list but does not count as playing, so the two queries
    // differ on purpose.
    EXPECT_FALSE(audio().isEffectPlaying(id));
    audio().resumeEffect(id);
    frames(8);  // 0.4667 s played
    EXPECT_TRUE(audio().isEffectPlaying(id));
    frames(1);
    EXPECT_FALSE(audio().isEffectPlaying(id));
}

// Resuming all also resumes an effect that was paused by its own id before the general pause. The
// engine does not keep the two kinds of pause apart.
TEST_F(SilentAudio, PauseAndResumeAllAffectOnlyWhatRuns) {
    unsigned a = audio().playEffect("sounds/loop.wav", true);
    unsigned b = audio().playEffect("sounds/loop.wav", true);
    audio().pauseEffect(a);
    audio().pauseAllEffects();
    EXPECT_FALSE(audio().isEffectPlaying(a));
    EXPECT_FALSE(audio().isEffectPlaying(b));
    audio().resumeAllEffects();
    EXPECT_TRUE(audio().isEffectPlaying(a));
    EXPECT_TRUE(audio().isEffectPlaying(b));
}

// With animation stopped, 100 calls of the main loop would be 3.3 s of game time, far beyond the
// 0.5 s sound, yet it must not advance. Once animation starts again, the 15 frames it needs are
// enough to end it.
TEST_F(SilentAudio, GameTimeNotWallTimeEndsSounds) {
    unsigned id = audio().playEffect("sounds/selection.wav");
    engine::Director::instance().stopAnimation();  // in the background no frame runs
    frames(100);
    EXPECT_TRUE(audio().isEffectPlaying(id));
    engine::Director::instance().startAnimation();
    frames(15);
    EXPECT_FALSE(audio().isEffectPlaying(id));
}

// An unreadable length is an empty optional, not zero, so the effect does not end by itself: it
// still runs after 3000 frames, which is 100 s. Playing the file twice logs the problem once.
TEST_F(SilentAudio, AFileWithoutAReadableLengthPlaysUntilStopped) {
    addAsset("sounds/broken.mp3", Bytes{'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    unsigned first = audio().playEffect("sounds/broken.mp3");
    unsigned second = audio().playEffect("sounds/broken.mp3");
    frames(3000);
    EXPECT_TRUE(audio().isEffectPlaying(first));
    EXPECT_FALSE(audio().runningEffects().at(0).length.has_value());
    audio().stopEffect(first);
    EXPECT_THAT(audio().runningEffectIds(), ElementsAre(second));
    EXPECT_EQ(
        std::count_if(logs_.begin(), logs_.end(),
                      [](const std::string& l) { return l.starts_with("audio: cannot tell the length of"); }),
        1);
}

// 1800 frames are 60 s, more than eleven times the length of the track, so it is still playing
// only because it loops. The file name survives a pause and is cleared by a stop.
TEST_F(SilentAudio, MusicStateFollowsPlayPauseResumeStop) {
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    audio().playBackgroundMusic("bg.mp3");
    frames(30 * 60);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());  // looping by default
    EXPECT_EQ(audio().backgroundMusicFile(), "bg.mp3");
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_TRUE(audio().isBackgroundMusicPaused());
    EXPECT_EQ(audio().backgroundMusicFile(), "bg.mp3");
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_FALSE(audio().isBackgroundMusicPaused());
    EXPECT_EQ(audio().backgroundMusicFile(), "");
    // A missing file replaces what played: nothing plays afterwards.
    audio().playBackgroundMusic("bg.mp3");
    // The old track ends even though the new one cannot start, so a failed play must not leave the
    // previous music running.
    audio().playBackgroundMusic("missing.mp3");
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
}

// Without looping, music follows the same frame count as a one-shot effect. Reaching the end
// clears the file name just as a stop does.
TEST_F(SilentAudio, MusicPlayedOnceEndsAfterItsLength) {
    audio().playBackgroundMusic("sounds/selection.wav", false);
    frames(14);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    frames(1);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().backgroundMusicFile(), "");
}

// Volume 0 is neither a pause nor a stop, so raising it again needs no new play call.
TEST_F(SilentAudio, MutedMusicKeepsPlaying) {
    audio().playBackgroundMusic("bg.mp3");
    audio().setBackgroundMusicVolume(0);
    frames(10);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().setBackgroundMusicVolume(1);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

// Both volumes are held between 0 and 1, and the trace shows the value kept, not the one given: 2
// is stored and traced as 1.
TEST_F(SilentAudio, VolumesAreClampedAndTracedAsClamped) {
    struct Case {
        float given, kept;
        const char* traced;
    };
    // NAN has its own row because ordered comparisons with it are false, so a clamp built from
    // them can let it through. Here it must become 0.
    const Case cases[] = {{-0.5f, 0, "0"}, {0.3f, 0.3f, "0.3"}, {1, 1, "1"}, {2, 1, "1"}, {NAN, 0, "0"}};
    for (const Case& c : cases) {
        // Each row expects exactly two events, so those of the row before have to go first.
        events_.clear();
        audio().setBackgroundMusicVolume(c.given);
        audio().setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), c.kept) << c.given;
        EXPECT_FLOAT_EQ(audio().getEffectsVolume(), c.kept) << c.given;
        EXPECT_THAT(audioEvents(), ElementsAre(std::string(R"(music:op="volume",value=)") + c.traced,
                                               std::string("effects_volume:value=") + c.traced));
    }
}

// The three numbers are pitch, pan and gain. Out of range, 5 becomes pitch 2, -3 becomes pan -1
// and 7 becomes gain 1. NAN falls back to the neutral value of each, 1, 0 and 1, so unlike a
// volume a NAN gain does not mute.
TEST_F(SilentAudio, EffectParametersAreKeptWithinRange) {
    audio().playEffect("sounds/loop.wav", true, 1, 0, 1);
    audio().playEffect("sounds/loop.wav", true, 5, -3, 7);
    audio().playEffect("sounds/loop.wav", true, NAN, NAN, NAN);
    auto running = audio().runningEffects();
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(std::tuple(running[0].pitch, running[0].pan, running[0].gain), std::tuple(1.f, 0.f, 1.f));
    EXPECT_EQ(std::tuple(running[1].pitch, running[1].pan, running[1].gain), std::tuple(2.f, -1.f, 1.f));
    EXPECT_EQ(std::tuple(running[2].pitch, running[2].pan, running[2].gain), std::tuple(1.f, 0.f, 1.f));
}

// Unloading stops effects by file name, so the effect from the other file goes on. Preloading a
// missing file logs the same line as playing it.
TEST_F(SilentAudio, UnloadingAFileStopsItsEffects) {
    unsigned a = audio().playEffect("sounds/loop.wav", true);
    unsigned b = audio().playEffect("sounds/selection.wav");
    audio().preloadEffect("sounds/loop.wav");
    audio().unloadEffect("sounds/loop.wav");
    EXPECT_FALSE(audio().isEffectPlaying(a));
    EXPECT_TRUE(audio().isEffectPlaying(b));
    audio().preloadEffect("sounds/nowhere.mp3");
    EXPECT_THAT(logs_, ElementsAre("audio: sound file not found: sounds/nowhere.mp3"));
}

// Both the engine and the director are reset at the start of a run, so that ids and game time
// begin alike. The modulo values mix files, loops and gaps of 0 to 6 frames, so sounds overlap and
// some calls share a frame.
TEST_F(SilentAudio, SameCallsGiveTheSameStateAndTraceOnEveryRun) {
    auto run = [this] {
        audio().reset();
        audio().initialise(false);
        engine::Director::instance().reset();
        events_.clear();
        audio().playBackgroundMusic("bg.mp3");
        for (int i = 0; i < 20; ++i) {
            audio().playEffect(i % 3 ? "sounds/selection.wav" : "sounds/loop.wav", i % 5 == 0);
            frames(i % 7);
        }
        // The final state is appended to the trace, so one comparison covers both what was
        // reported and how far each effect had played.
        std::vector<std::string> state = audioEvents();
        for (const auto& e : audio().runningEffects()) {
            state.push_back(std::to_string(e.id) + " " + e.file + " " + std::to_string(e.played));
        }
        return state;
    };
    EXPECT_EQ(run(), run());
}

// Reset also restarts the ids at 1, restores full volume and forgets which missing files were
// logged.
TEST_F(SilentAudio, ResetForgetsEverything) {
    audio().playBackgroundMusic("bg.mp3");
    audio().playEffect("sounds/loop.wav", true);
    audio().playEffect("missing.mp3");
    audio().setEffectsVolume(0.5f);
    audio().reset();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_THAT(audio().runningEffects(), IsEmpty());
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 1);
    // "none" is the state before initialise is called; it differs from "silent", the name after a
    // device failed to open.
    EXPECT_STREQ(audio().outputName(), "none");
    audio().initialise(false);
    EXPECT_EQ(audio().playEffect("sounds/loop.wav"), 1u);
    logs_.clear();
    audio().playEffect("missing.mp3");
    EXPECT_EQ(logs_.size(), 1u);  // logged again: a new process would
}

}  // namespace
