// The shell: the toolkit's constants, the touch gate, the layer factory, the sound manager, the boot.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio.h"
#include "engine/core/sprite.h"
#include "game/support/game_fixture.h"
#include "shell/app_delegate.h"
#include "shell/scene_base.h"

namespace {

using engine::Vec2;
using gametest::GameTest;

// A bare scene layer of the chain, to reach the toolkit.
class ToolLayer : public loadAd {
  public:
    // It forwards to the base so that the layer under test is built by the toolkit's own init.
    bool init() override { return loadAd::init(); }
};

// Its init gives up at once, standing in for any layer whose build goes wrong. The counter is
// static because it has to outlive the object: it is the one trace left once the layer is
// destroyed.
class FailingLayer : public loadAd {
  public:
    static inline int destroyed = 0;
    ~FailingLayer() override { ++destroyed; }
    bool init() override { return false; }
};

class ShellTest : public GameTest {
  protected:
    // The base SetUp must run first, because it resets the director that the scene is handed to on
    // the last line. A failed fatal assertion here makes gtest skip the test body, so the tests
    // can use `layer` without a null check.
    void SetUp() override {
        GameTest::SetUp();
        scene = engine::Scene::create();
        layer = createLayer<ToolLayer>();
        ASSERT_NE(layer, nullptr);
        scene->addChild(layer);
        engine::Director::instance().runWithScene(scene);
    }
    engine::Scene* scene = nullptr;
    ToolLayer* layer = nullptr;
};

// Seen from (5, 5), quadrant 1 has both coordinates smaller, 2 the larger x, 3 both larger and 4
// the larger y. A point that shares either coordinate with the centre, or both, belongs to no
// quadrant and gives 0.
TEST_F(ShellTest, QuadrantOfOnePointAroundAnother) {
    struct Case {
        Vec2 p;
        int quadrant;
    } cases[] = {{{1, 1}, 1}, {{9, 1}, 2}, {{9, 9}, 3}, {{1, 9}, 4}, {{5, 1}, 0}, {{1, 5}, 0}, {{5, 5}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(layer->getQuardent(c.p, {5, 5}), c.quadrant) << c.p.x << "," << c.p.y;
}

TEST_F(ShellTest, AngleAroundTheWindowCentre) {
    // |atan(1)| = 45 degrees, + 90 = 135 in each quadrant before the quadrant's rule.
    struct Case {
        Vec2 p;
        float angle;
    } cases[] = {{{580, 420}, 315},  {{380, 420}, 405}, {{380, 220}, 135},
                 {{580, 220}, -135}, {{480, 400}, 0},   {{600, 320}, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(layer->getAngle(c.p), c.angle, 1e-3) << c.p.x << "," << c.p.y;
}

TEST_F(ShellTest, IMoverUsesTheQuadrantFormulaAndLogsTheQuadrant) {
    engine::Node* node = engine::Node::create();
    node->setPosition(100, 100);
    layer->addChild(node);
    // A long move is started first, so that the count of 0 below shows that iMover stops what the
    // node was running.
    node->runAction(engine::MoveBy::create(5, {100, 0}));
    layer->iMover(10, node, {50, 60}, {500, 500});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // The position is carried through the node's own transform: w = (200, 200), quadrant 1,
    // x = 50 + 10 / 760 * 300, y = 60 + 10 / 440 * 300.
    EXPECT_NEAR(node->getPositionX(), 50 + 10.0f / 760 * 300, 1e-3);
    // The expected position comes to about (53.95, 66.82).
    EXPECT_NEAR(node->getPositionY(), 60 + 10.0f / 440 * 300, 1e-3);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back(), "1");

    engine::Node* level = engine::Node::create();
    level->setPosition(250, 100);
    layer->addChild(level);
    layer->iMover(10, level, {50, 60}, {500, 500});  // w = (500, 200) shares x with b: w itself
    EXPECT_EQ(level->getPosition(), Vec2(500, 200));
    EXPECT_EQ(logs.back(), "0");
}

TEST_F(ShellTest, RemoveNodeFromScreenWaitsSlidesFadesAndParksTheNode) {
    engine::Sprite* node = engine::Sprite::create();
    node->setPosition(100, 100);
    layer->addChild(node);
    // The second argument is the wait before anything moves. After one second the sprite is still
    // in place and opaque, and the slide and the fade must both be over within the next half
    // second.
    layer->removeNodeFromScreen(node, 1.0f);
    runFor(1.0);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    EXPECT_EQ(node->getOpacity(), 255);
    runFor(0.5);
    EXPECT_EQ(node->getPosition(), Vec2(-1000, 960));
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ShellTest, ScaleUpDownKeepsPulsingBetweenItsScales) {
    engine::Node* node = engine::Node::create();
    layer->addChild(node);
    layer->scaleUpDown(node, 0.3f, 1.2f, 1.0f);
    // The starting values lie outside the range of the pulse, so the first frame replaces both.
    float lowest = 10, highest = 0;
    for (int frame = 0; frame < 120; ++frame) {
        engine::Director::instance().mainLoop();
        lowest = std::min(lowest, node->getScale());
        highest = std::max(highest, node->getScale());
    }
    // One action still running after 120 frames shows that the pulse repeats instead of ending
    // after a cycle.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_GT(highest, 1.1f);
    EXPECT_LE(lowest, 1.0f + 1e-3f);
}

TEST_F(ShellTest, PlayAnimationBackwardsShowsTheFramesInReverse) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / "lullaby-shell-frames";
    fs::create_directories(root / "frames");
    // Each picture gets its own width, 10, 11 and 12 for files 0 to 2, so the sprite's content
    // width tells which frame is on show.
    for (int i = 0; i < 3; ++i) {
        engine::Image image;
        image.width = 10 + i;
        image.height = 4;
        image.rgba.assign(static_cast<size_t>(image.width) * 4 * 4, 200);
        ASSERT_TRUE(engine::encodePngFile(image, (root / "frames" / (std::to_string(i) + ".png")).string()));
    }
    // The temporary root is listed beside the asset pack so that the relative folder "frames/" can
    // be found.
    engine::Files::instance().setDefaultRoots({root.string(), LULLABY_ASSETS});
    engine::Sprite* sprite = engine::Sprite::create();
    layer->addChild(sprite);
    layer->playAnimation(sprite, 3, "frames/", 0.1f, 1, true);
    std::vector<float> widths;
    // A width is noted only when it differs from the last one, so a picture held for several
    // frames counts once. The list has to start with 12, so the last picture must already be
    // showing after the first frame.
    for (int frame = 0; frame < 9; ++frame) {
        engine::Director::instance().mainLoop();
        if (widths.empty() || widths.back() != sprite->getContentSize().width)
            widths.push_back(sprite->getContentSize().width);
    }
    EXPECT_EQ(widths, (std::vector<float>{12, 11, 10}));
}

TEST_F(ShellTest, TouchGateDefaultsOpenAndEveryLayerReopensIt) {
    // Clearing the stored settings first makes the next check read the default and not a value
    // left by building the layer in SetUp.
    engine::Settings::instance().resetForTests();
    EXPECT_TRUE(layer->isSceneTouchEnable());
    layer->disableSceneTouch();
    EXPECT_FALSE(layer->isSceneTouchEnable());
    // The second layer is built only for its side effect. The gate is then read through the first
    // layer, which shows that the state is shared and not kept by each layer.
    ASSERT_NE(createLayer<ToolLayer>(), nullptr);
    EXPECT_TRUE(layer->isSceneTouchEnable());
}

TEST_F(ShellTest, SceneSwitchesFadeForHalfASecond) {
    layer->runScene(engine::Scene::create());
    layer->runWithInterScene(engine::Scene::create());
    // No frame is run between the switches and this read, so the events must be traced during the
    // calls themselves.
    auto scenes = eventsNamed("scene");
    ASSERT_EQ(scenes.size(), 3u);  // the first scene, then the two switches
    for (size_t i = 1; i < scenes.size(); ++i)
        EXPECT_EQ(std::get<double>(*scenes[i].field("fade")), 0.5);
}

TEST_F(ShellTest, AFailedBuildYieldsNoLayerAndFreesIt) {
    // The counter is shared by the whole process, so it is cleared before use. Exactly 1
    // afterwards rules out both a leaked layer and one destroyed twice.
    FailingLayer::destroyed = 0;
    EXPECT_EQ(createLayer<FailingLayer>(), nullptr);
    EXPECT_EQ(FailingLayer::destroyed, 1);
}

// A second of silence as a WAV file, so the music really plays.
void writeSilentWav(const std::filesystem::path& path) {
    // As many samples as the rate gives one second. At two bytes a sample that is 16000 bytes of
    // sound behind a 44-byte header.
    const uint32_t rate = 8000, samples = rate;
    std::vector<uint8_t> bytes;
    // WAV numbers are stored with the lowest byte first. Shifting the bytes out one by one gives
    // that order on any host.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Copies four characters and drops the terminator, so each tag must be four long; this is why
    // "fmt " carries a space.
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header + 16000
    // of samples = 16036.
    put32(36 + samples * 2);
    tag("WAVE");
    tag("fmt ");
    // The format block is 16 bytes: PCM, one channel, the sample rate, 16000 bytes a second, 2
    // bytes a sample frame and 16 bits a sample. These must agree with the sizes written around
    // them.
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(samples * 2);
    // Zero is silence in signed 16-bit samples.
    bytes.resize(bytes.size() + samples * 2, 0);
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.string().c_str(), "wb");
    // gtest's fatal assertions can only be used in a function that returns void, so this helper
    // has to stay one.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST_F(ShellTest, SoundButtonTogglesTheStoredStateAndMutesOnlyTheMusic) {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / "lullaby-shell-sounds";
    writeSilentWav(root / "sounds/bg.wav");
    // The music comes from the temporary root, while the effect played further down is not written
    // here and comes from the asset pack.
    engine::Files::instance().setDefaultRoots({root.string(), LULLABY_ASSETS});
    Music& music = *layer;
    music.playbackGroundMusic("sounds/bg.wav");
    music.addSoundButton(830, 50, layer);
    ASSERT_NE(music.soundMenu(), nullptr);
    ASSERT_NE(music.soundItem(), nullptr);
    EXPECT_EQ(music.soundMenu()->getParent(), layer);
    EXPECT_EQ(music.soundMenu()->getLocalZOrder(), 2);
    EXPECT_EQ(music.soundItem()->getPosition(), Vec2(830, 50));

    music.toggleSound();
    // The default passed in is the opposite of the expected value, so a key that was never stored
    // would fail the check.
    EXPECT_FALSE(engine::Settings::instance().getBoolForKey("soundState", true));
    EXPECT_FALSE(music.isSoundOn());
    EXPECT_EQ(engine::Audio::instance().getBackgroundMusicVolume(), 0.0f);
    EXPECT_TRUE(engine::Audio::instance().isBackgroundMusicPlaying());  // muted, still playing
    music.stopbackGroundMusic();                                        // sound off: does not stop it
    EXPECT_TRUE(engine::Audio::instance().isBackgroundMusicPlaying());
    // 0u - 1 wraps to the largest unsigned value, which this check treats as the id of an effect
    // that did not play.
    EXPECT_NE(music.playEffect("sounds/selection.mp3"), 0u - 1);  // effects play with the sound off
    EXPECT_EQ(eventsNamed("effect").back().str("file"), "sounds/selection.mp3");

    // Two quick presses run two pulses and end in the first state.
    music.toggleSound();
    // No frame has run since the first toggle, so both pulses start from the same moment. Half a
    // second later the scale must be back at exactly 1, with nothing left over from the overlap.
    EXPECT_TRUE(music.isSoundOn());
    EXPECT_EQ(engine::Audio::instance().getBackgroundMusicVolume(), 1.0f);
    runFor(0.5);
    EXPECT_FLOAT_EQ(music.soundItem()->getScale(), 1.0f);
}

TEST_F(ShellTest, HidingTheSoundButtonRestartsItsParticles) {
    Music& music = *layer;
    music.hideSoundBtn();  // no button yet: nothing happens
    music.showSoundBtn();
    music.addSoundButton(100, 100, layer);
    // The particles run the opposite way to the button: active while it is hidden, stopped once it
    // is shown. The menu is disabled as well as made invisible.
    music.hideSoundBtn();
    EXPECT_FALSE(music.soundMenu()->isVisible());
    EXPECT_FALSE(music.soundMenu()->isEnabled());
    ASSERT_NE(music.soundParticle(), nullptr);
    EXPECT_TRUE(music.soundParticle()->isActive());
    music.showSoundBtn();
    EXPECT_TRUE(music.soundMenu()->isVisible());
    EXPECT_FALSE(music.soundParticle()->isActive());
}

// Built on GameTest and not on ShellTest, so no scene is running and no scene event is traced
// before the app launches.
class BootTest : public GameTest {};

TEST_F(BootTest, EveryLaunchResetsTheBootSettings) {
    auto& store = engine::Settings::instance();
    for (int launch = 0; launch < 2; ++launch) {
        // Each setting gets a value the boot must overwrite. This happens in both rounds, so the
        // second launch cannot pass on what the first one stored.
        store.setBoolForKey("soundState", false);
        store.setBoolForKey("touchState", false);
        store.setIntegerForKey("useCase", 7);
        store.setBoolForKey("isAdLoaded", true);
        // Only the director starts afresh for each launch. The search paths stay, including the
        // six added by the fixture, so a launch that appended them again would show up in the last
        // check.
        engine::Director::instance().reset();
        AppDelegate app;
        app.initGLContextAttrs();
        EXPECT_EQ(engine::Application::getGLContextAttrs(), (engine::GLContextAttrs{8, 8, 8, 8, 24, 8}));
        ASSERT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_TRUE(store.getBoolForKey("soundState", false));
        EXPECT_TRUE(store.getBoolForKey("touchState", false));
        EXPECT_EQ(store.getIntegerForKey("useCase", 0), 2);
        EXPECT_FALSE(store.getBoolForKey("isAdLoaded", true));
        EXPECT_EQ(engine::Director::sceneClassName(engine::Director::instance().getRunningScene()), "Policy");
        // The number is 1/30 in single precision, hence the digits after the threes.
        EXPECT_NEAR(engine::Director::instance().getAnimationInterval(), 0.033333335, 1e-9);
    }
    // The six search paths are there once, in order, after a second launch too.
    EXPECT_EQ(engine::Files::instance().searchPaths(),
              (std::vector<std::string>{"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}));
}

TEST_F(BootTest, TheBootDelayFreezesInTheBackground) {
    AppDelegate app;
    app.applicationDidFinishLaunching();
    // The delay has to outlast these 0.2 seconds and end within 0.2 more after the return. The
    // full second in the background must not count, so until then the first scene's event is the
    // only one.
    runFor(0.2);
    app.applicationDidEnterBackground();
    runFor(1.0);
    EXPECT_EQ(eventsNamed("scene").size(), 1u);
    app.applicationWillEnterForeground();
    runFor(0.2);
    auto scenes = eventsNamed("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1].str("class"), "Splash");
}

}  // namespace
