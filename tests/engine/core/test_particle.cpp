/*
 * Checks particle systems from the file to the drawn quads, and the plist reader beneath them. A
 * typical test writes a plist, creates a system from it, puts it on the scene, steps whole frames
 * and then counts particles or inspects the quads the renderer received. The PlistTest cases parse
 * text directly and need no stage. Several tests share kStillBurst, whose rate gives one birth per
 * frame, so expected counts follow from frame numbers. A system has to be on the scene before the
 * frames run, since it does not advance off stage.
 */
#include <cmath>

#include "drawables_fixture.h"

namespace {

using drawtest::DrawablesTest;
using engine::ParticleConfig;
using engine::ParticleSystem;
using engine::PlistValue;
using engine::Vec2;

// A particle file from dict members written as plist XML.
std::string particleFile(const std::string& members) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"about:blank\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           members + "</dict>\n</plist>\n";
}

// Still particles: born on the emitter, one per frame at 30 frames a second, for half a second.
const char* kStillBurst =
    "<key>maxParticles</key><integer>100</integer>\n"
    "<key>duration</key><real>0.5</real>\n"
    "<key>emissionRate</key><real>30</real>\n"
    "<key>life</key><real>0.9</real>\n"
    "<key>startSize</key><real>8</real>\n";

class ParticleTest : public DrawablesTest {
  protected:
    // Writes the file, loads it and puts the system on the scene. A failed load is reported with
    // the last log line, but the test goes on and gets null: ASSERT_NE cannot be used in a
    // function that returns a value, so the caller has to stop on null itself.
    ParticleSystem* addSystem(const std::string& name, const std::string& members) {
        writeText(name, particleFile(members));
        ParticleSystem* system = ParticleSystem::create(name);
        EXPECT_NE(system, nullptr) << (logLines.empty() ? "" : logLines.back());
        if (system)
            scene->addChild(system);
        return system;
    }

    // Draws the scene, then takes the first command with this system's texture; if nothing was
    // drawn with it, the list is empty. Two systems with the same picture, such as the default
    // dot, cannot be told apart this way, so tests that draw two at once index renderer.commands
    // instead.
    std::vector<engine::Quad> quadsOf(const ParticleSystem* system) {
        drawOnly();
        for (const auto& c : renderer.commands)
            if (c.command.texture == system->getTexture())
                return c.quads;
        return {};
    }
};

TEST_F(ParticleTest, ReadsEveryKeyOfAParticleFile) {
    writePicture("particles/spark.png", 4, 4);
    writeText(
        "particles/all.plist",
        particleFile("<!-- every key the format knows -->\n"
                     "<key>maxParticles</key><integer>120</integer>\n"
                     "<key>duration</key><real>-1</real>\n"
                     "<key>emissionRate</key><real>60.5</real>\n"
                     "<key>life</key><real>1.5</real><key>lifeVariance</key><real>0.25</real>\n"
                     "<key>startSize</key><real>20</real><key>startSizeVariance</key><integer>4</integer>\n"
                     "<key>endSize</key><real>2</real><key>endSizeVariance</key><real>1</real>\n"
                     "<key>startColor</key><array><real>1</real><real>0.5</real><real>0</real><real>1</real>"
                     "</array>\n"
                     "<key>startColorVariance</key><array><real>0</real><real>0.1</real><real>0</real>"
                     "<real>0</real></array>\n"
                     "<key>endColor</key><array><real>0</real><real>0</real><real>1</real><real>0</real>"
                     "</array>\n"
                     "<key>endColorVariance</key><array><real>0</real><real>0</real><real>0</real>"
                     "<real>0.2</real></array>\n"
                     "<key>speed</key><real>150</real><key>speedVariance</key><real>30</real>\n"
                     "<key>angle</key><real>45</real><key>angleVariance</key><real>360</real>\n"
                     "<key>gravity</key><array><real>0</real><real>-300</real></array>\n"
                     "<key>radialAcceleration</key><real>-10</real>"
                     "<key>radialAccelerationVariance</key><real>2</real>\n"
                     "<key>tangentialAcceleration</key><real>5</real>"
                     "<key>tangentialAccelerationVariance</key><real>1</real>\n"
                     "<key>positionVariance</key><array><real>12</real><real>3</real></array>\n"
                     "<key>startSpin</key><real>10</real><key>startSpinVariance</key><real>1</real>\n"
                     "<key>endSpin</key><real>90</real><key>endSpinVariance</key><real>2</real>\n"
                     "<key>positionType</key><string>grouped</string>\n"
                     "<key>texture</key><string>spark.png</string>\n"
                     "<key>blend</key><string>additive</string>\n"
                     "<key>someFutureKey</key><dict><key>x</key><true/></dict>\n"));
    ParticleSystem* system = ParticleSystem::create("particles/all.plist");
    ASSERT_NE(system, nullptr);
    // The empty log also covers someFutureKey: an unknown key, even with a dict as its value, is
    // passed over without a word.
    EXPECT_TRUE(takeLog().empty());
    const ParticleConfig& c = system->getConfig();
    EXPECT_EQ(c.maxParticles, 120u);
    EXPECT_EQ(c.duration, -1);
    EXPECT_FLOAT_EQ(c.emissionRate, 60.5f);
    EXPECT_FLOAT_EQ(c.life, 1.5f);
    EXPECT_FLOAT_EQ(c.lifeVariance, 0.25f);
    EXPECT_FLOAT_EQ(c.startSizeVariance, 4);
    EXPECT_FLOAT_EQ(c.endSize, 2);
    EXPECT_EQ(c.startColor, (engine::Color4F{1, 0.5f, 0, 1}));
    EXPECT_FLOAT_EQ(c.startColorVariance.g, 0.1f);
    EXPECT_EQ(c.endColor, (engine::Color4F{0, 0, 1, 0}));
    EXPECT_FLOAT_EQ(c.endColorVariance.a, 0.2f);
    EXPECT_FLOAT_EQ(c.speed, 150);
    EXPECT_FLOAT_EQ(c.angle, 45);
    EXPECT_EQ(c.gravity, (Vec2{0, -300}));
    EXPECT_FLOAT_EQ(c.radialAcceleration, -10);
    EXPECT_FLOAT_EQ(c.tangentialAccelerationVariance, 1);
    EXPECT_EQ(c.positionVariance, (Vec2{12, 3}));
    EXPECT_FLOAT_EQ(c.endSpin, 90);
    EXPECT_EQ(c.positionType, ParticleConfig::PositionType::GROUPED);
    EXPECT_EQ(c.blend, (engine::BlendFunc{1, 1}));
    // The picture beside the particle file.
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->name(), "particles/spark.png");
}

TEST_F(ParticleTest, AConfigSurvivesWritingAndReadingBack) {
    ParticleConfig config;
    config.maxParticles = 7;
    config.duration = 0.25f;
    config.startColor = {0.1f, 0.2f, 0.3f, 0.4f};
    config.gravity = {3, -4};
    config.positionType = ParticleConfig::PositionType::GROUPED;
    // The ampersand has to be escaped on writing and restored on reading, or parsePlist would
    // refuse the document over a bare '&'.
    config.texture = "dot & star.png";
    config.blend = engine::BlendFunc::straightAlpha();
    auto parsed = engine::parsePlist(engine::writePlist(config.toPlist()));
    ASSERT_TRUE(parsed);
    auto again = ParticleConfig::fromPlist(*parsed);
    ASSERT_TRUE(again);
    // Compared as plist values, field by field as toPlist writes them. Fractions such as 0.1f must
    // be written with enough digits to come back as the same number.
    EXPECT_EQ(again->toPlist(), config.toPlist());
}

// One malformed input and the complaint it must cause. A null text means that no file is written,
// which has to be reported as not found and not as a parse error.
struct BadFile {
    const char* what;
    const char* text;    // null: no file
    const char* logged;  // a part of the one log line
};

class ParticleBadFileTest : public ParticleTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(ParticleBadFileTest, GivesNoSystemAndOneLogLine) {
    const BadFile& bad = GetParam();
    if (bad.text)
        writeText("particles/bad.plist", bad.text);
    EXPECT_EQ(ParticleSystem::create("particles/bad.plist"), nullptr) << bad.what;
    auto lines = takeLog();
    ASSERT_EQ(lines.size(), 1u) << bad.what;
    EXPECT_NE(lines[0].find("particles/bad.plist"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(bad.logged), std::string::npos) << lines[0];
}

// The first seven fail before a config is looked at: the file is missing or its text does not
// parse. The other five are well-formed plists that the config refuses, for a wrong type, a wrong
// length or a value it does not know. A decimal comma is an error too: '1,5' must not pass as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticleBadFileTest,
    ::testing::Values(
        BadFile{"missing", nullptr, "not found"}, BadFile{"empty", "", "unexpected end"},
        BadFile{"not XML", "maxParticles = 5", "expected an element"},
        BadFile{"unclosed dict", "<plist><dict><key>life</key><real>1</real></plist>", "expected </dict>"},
        BadFile{"key without value", "<dict><key>life</key></dict>", "has no value"},
        BadFile{"bad number", "<dict><key>life</key><real>1,5</real></dict>", "<real> holds '1,5'"},
        BadFile{"binary data", "<dict><key>texture</key><data>AAAA</data></dict>",
                "unsupported element <data>"},
        BadFile{"wrong type", "<dict><key>maxParticles</key><string>many</string></dict>",
                "'maxParticles' must be a number"},
        BadFile{"short colour", "<dict><key>startColor</key><array><real>1</real></array></dict>",
                "'startColor' must be an array of 4 numbers"},
        BadFile{"root not a dict", "<plist><array/></plist>", "the root must be a dict"},
        BadFile{"unknown mode", "<dict><key>positionType</key><string>sticky</string></dict>",
                "'positionType'"},
        BadFile{"bad blend factor", "<dict><key>blendSource</key><integer>99</integer></dict>",
                "'blendSource'"}));

TEST(PlistTest, ReadsTheWholeSubset) {
    const char* text = R"(<?xml version="1.0"?>
<!DOCTYPE plist [ <!ENTITY unused "x"> ]>
<plist version='1.0'>
<dict>
    <key>text</key><string>a &amp; b &lt;c&gt; &#65;&#x42; <![CDATA[<raw & kept>]]></string>
    <key>empty</key><string/>
    <!-- a comment between members -->
    <key>numbers</key><array><integer>-12</integer><integer>+7</integer><real> 2.5e-1 </real><real>-3</real></array>
    <key>flags</key><array><true/><false/><true></true></array>
    <key>nested</key><dict><key>deep</key><array><dict/><array/></array></dict>
    <key>text</key><string>the last one wins</string>
</dict>
</plist>
)";
    engine::PlistError error;
    auto root = engine::parsePlist(text, &error);
    ASSERT_TRUE(root) << error.line << ": " << error.message;
    // The key text appears twice in the dict. The later value replaces the earlier one and the key
    // counts once, which leaves text, empty, numbers, flags and nested: five.
    EXPECT_EQ(root->find("text")->stringOr(""), "the last one wins");
    EXPECT_EQ(root->keys().size(), 5u);
    EXPECT_EQ(root->find("empty")->stringOr("x"), "");
    const PlistValue* numbers = root->find("numbers");
    ASSERT_EQ(numbers->size(), 4u);
    EXPECT_EQ(numbers->items()[0].integerOr(0), -12);
    EXPECT_EQ(numbers->items()[1].integerOr(0), 7);
    EXPECT_DOUBLE_EQ(numbers->items()[2].numberOr(0), 0.25);
    EXPECT_DOUBLE_EQ(numbers->items()[0].numberOr(0), -12);
    const PlistValue* flags = root->find("flags");
    EXPECT_EQ(*flags, PlistValue::array({PlistValue::boolean(true), PlistValue::boolean(false),
                                         PlistValue::boolean(true)}));
    EXPECT_EQ(root->find("nested")->find("deep")->size(), 2u);
    EXPECT_EQ(root->find("missing"), nullptr);

    // The first text value was replaced in the document above, so its entities and raw section are
    // checked here on their own: character 65 is A, hexadecimal 42 is B, and the raw section keeps
    // its angle brackets and ampersand as they are.
    auto strings =
        engine::parsePlist("<string>a &amp; b &lt;c&gt; &#65;&#x42; <![CDATA[<raw & kept>]]></string>");
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->stringOr(""), "a & b <c> AB <raw & kept>");
    // A document may be a bare value, and what it writes reads back the same.
    auto again = engine::parsePlist(engine::writePlist(*root));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *root);
}

TEST(PlistTest, ReportsTheLineOfAFaultAndNeverGuesses) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"<dict>\n<key>a</key>\n<integer>1.5</integer>\n</dict>", 3, "<integer> holds '1.5'"},
        {"<dict>\n<key>a</key>\n<real>nan</real>\n</dict>", 3, "<real> holds 'nan'"},
        {"<dict>\n<string>no key</string>\n</dict>", 2, "expected <key>"},
        {"<array>\n<true/>\n</dict>", 3, "expected </array>"},
        {"<string>fish &chips;</string>", 1, "unknown entity"},
        {"<string>a & b</string>", 1, "bare '&'"},
        {"<string>&#0;</string>", 1, "bad character reference"},
        {"<dict/>\n<dict/>", 2, "unexpected text after the document"},
        {"<plist>\n<dict/>\n", 3, "unexpected end"},
        {"<!-- never closed", 1, "unterminated comment"},
        {"<string>no end", 1, "unterminated <string>"},
        {"<integer/>", 1, "holds no number"},
        {"<true>yes</true>", 1, "<true> holds text"},
        {"<date>2020-01-01</date>", 1, "unsupported element <date>"},
    };
    for (const Case& c : cases) {
        engine::PlistError error;
        EXPECT_FALSE(engine::parsePlist(c.text, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << " -> " << error.message;
    }
}

TEST(PlistTest, DeepNestingIsRefusedNotACrash) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "<array>";
    engine::PlistError error;
    // Asking for the depth message proves that the parser gives up at its limit; had it read to
    // the end, it would complain of an unexpected end. Without a limit, a parser that recurses for
    // each element could use up the stack here.
    EXPECT_FALSE(engine::parsePlist(text, &error));
    EXPECT_NE(error.message.find("nested too deeply"), std::string::npos);

    std::string fine;
    // Exactly kPlistMaxDepth levels still parse, so the limit itself is allowed.
    for (int i = 0; i < engine::kPlistMaxDepth; ++i)
        fine += "<array>";
    for (int i = 0; i < engine::kPlistMaxDepth; ++i)
        fine += "</array>";
    EXPECT_TRUE(engine::parsePlist(fine));
}

TEST_F(ParticleTest, EmitsOverFramesStopsAfterItsDurationAndRemovesItselfWhenAsked) {
    ParticleSystem* system = addSystem("particles/still.plist", kStillBurst);
    ASSERT_NE(system, nullptr);
    system->setAutoRemoveOnFinish(true);
    EXPECT_TRUE(system->isActive());
    frames(1);
    EXPECT_EQ(system->getParticleCount(), 1u);
    frames(9);
    EXPECT_EQ(system->getParticleCount(), 10u);
    frames(5);  // 0.5 s: the last births
    EXPECT_EQ(system->getParticleCount(), 15u);
    EXPECT_FALSE(system->isActive());
    // Leads to frame 20, at 0.67 s; the oldest particle dies only at 1/30 + 0.9 = 0.93 s.
    frames(5);
    EXPECT_EQ(system->getParticleCount(), 15u) << "stopped: no new births, none old enough to die";
    frames(10);  // 1.0 s: the first ones (born at 1/30 s, life 0.9 s) are gone
    // Asks only for fewer than 15: the particle born at 0.1 s is due to die at 1.0 s, in this very
    // frame, and rounding may decide that either way.
    EXPECT_LT(system->getParticleCount(), 15u);
    EXPECT_EQ(system->getParent(), scene);
    // Frame 45 is at 1.5 s, past the last death at 0.5 + 0.9 = 1.4 s. The scene is asked and not
    // the system, which may no longer exist once it has removed itself.
    frames(15);
    EXPECT_EQ(scene->getChildrenCount(), 0u) << "removed itself once the last particle died";
}

TEST_F(ParticleTest, StopAndRestart) {
    ParticleSystem* system = addSystem("particles/still.plist", kStillBurst);
    ASSERT_NE(system, nullptr);
    frames(5);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    frames(5);
    // Ten frames are 0.33 s, well inside the life of 0.9 s, so the five born before the stop are
    // all still there.
    EXPECT_EQ(system->getParticleCount(), 5u) << "live particles go on after a stop";
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    // Read before another frame runs, so it is the reset itself that empties the system, not the
    // next update.
    EXPECT_EQ(system->getParticleCount(), 0u) << "a restart clears the old particles";
    frames(15);
    EXPECT_EQ(system->getParticleCount(), 15u) << "and runs the whole duration again";
    EXPECT_FALSE(system->isActive());
}

TEST_F(ParticleTest, StoppedAtOnceItNeverFiresUntilRestarted) {
    ParticleSystem* system = addSystem("particles/still.plist", kStillBurst);
    ASSERT_NE(system, nullptr);
    // Stopped before its first frame, the system must not emit at all; the 30 frames run past its
    // whole 0.5 s duration.
    system->stopSystem();
    frames(30);
    EXPECT_EQ(system->getParticleCount(), 0u);
    drawOnly();
    EXPECT_TRUE(renderer.commands.empty());
}

TEST_F(ParticleTest, OffStageNothingHappens) {
    writeText("particles/still.plist", particleFile(kStillBurst));
    ParticleSystem* system = ParticleSystem::create("particles/still.plist");
    // Without a parent, nothing else here holds the system over the coming frames, so the test
    // keeps a reference of its own until the release at the end.
    system->retain();
    frames(10);
    EXPECT_EQ(system->getParticleCount(), 0u);
    scene->addChild(system);
    // Two births in two frames: the ten frames spent off stage are not made up for.
    frames(2);
    EXPECT_EQ(system->getParticleCount(), 2u);
    system->removeFromParentAndCleanup(false);
    frames(5);
    EXPECT_EQ(system->getParticleCount(), 2u);
    system->release();
}

TEST_F(ParticleTest, DrawsOneQuadPerParticleOnTheEmitterWithTheDotPicture) {
    ParticleSystem* system = addSystem("particles/still.plist", kStillBurst);
    ASSERT_NE(system, nullptr);
    system->setPosition(300, 200);
    frames(3);
    EXPECT_EQ(system->getTexture(), engine::defaultParticleTexture());
    auto quads = quadsOf(system);
    ASSERT_EQ(quads.size(), 3u);
    ASSERT_EQ(renderer.commands.size(), 1u) << "one command for the whole system";
    for (const engine::Quad& q : quads) {
        // An 8 point square centred on the emitter: 300 - 4 = 296 to 300 + 4 = 304. With no
        // endSize in the file, the size holds at startSize while the particles age.
        EXPECT_NEAR(q.bl.position.x, 296, 1e-3);
        EXPECT_NEAR(q.bl.position.y, 196, 1e-3);
        EXPECT_NEAR(q.tr.position.x, 304, 1e-3);
        EXPECT_NEAR(q.tr.position.y, 204, 1e-3);
        EXPECT_EQ(q.tl.v, 0);
        EXPECT_EQ(q.bl.v, 1);
    }
    // Default colours fade white to transparent: premultiplied, so rgb never exceeds alpha.
    for (const engine::Quad& q : quads) {
        EXPECT_GT(q.bl.color.a, 0);
        EXPECT_LE(q.bl.color.r, q.bl.color.a);
    }
}

TEST_F(ParticleTest, FreeParticlesStayWhereTheyWereBornGroupedOnesFollowTheEmitter) {
    std::string members = std::string(kStillBurst) + "<key>positionType</key><string>grouped</string>";
    ParticleSystem* free = addSystem("particles/free.plist", kStillBurst);
    ParticleSystem* grouped = addSystem("particles/grouped.plist", members);
    ASSERT_TRUE(free && grouped);
    free->setPosition(100, 100);
    grouped->setPosition(100, 100);
    frames(1);
    free->setPosition(500, 100);
    grouped->setPosition(500, 100);
    drawOnly();
    ASSERT_EQ(renderer.commands.size(), 2u);
    // Commands come in the order the systems were added. Both particles were born at (100, 100),
    // so half the size of 8 puts the free one's left edge at 100 - 4 = 96; the grouped one is
    // drawn from where its emitter is now, 500 - 4 = 496.
    EXPECT_NEAR(renderer.commands[0].quads[0].bl.position.x, 96, 1e-3);
    EXPECT_NEAR(renderer.commands[1].quads[0].bl.position.x, 496, 1e-3);
}

TEST_F(ParticleTest, SpeedAngleAndGravityMoveParticles) {
    // maxParticles 1 keeps each system to a single particle, and a life of 5 s outlasts the 31
    // frames, so quads[0] is the same particle throughout.
    ParticleSystem* right =
        addSystem("particles/right.plist",
                  "<key>maxParticles</key><integer>1</integer><key>emissionRate</key><real>30</real>"
                  "<key>life</key><real>5</real><key>startSize</key><real>2</real>"
                  "<key>speed</key><real>60</real><key>angle</key><real>0</real>");
    ParticleSystem* falling =
        addSystem("particles/fall.plist",
                  "<key>maxParticles</key><integer>1</integer><key>emissionRate</key><real>30</real>"
                  "<key>life</key><real>5</real><key>startSize</key><real>2</real>"
                  "<key>gravity</key><array><real>0</real><real>-100</real></array>");
    ASSERT_TRUE(right && falling);
    frames(1);   // born
    frames(30);  // one second of flight
    drawOnly();
    ASSERT_EQ(renderer.commands.size(), 2u);
    const engine::Quad& r = renderer.commands[0].quads[0];
    const engine::Quad& f = renderer.commands[1].quads[0];
    // The middle of the quad is the particle's position: 60 points a second at angle 0 for 1 s
    // gives (60, 0).
    EXPECT_NEAR((r.bl.position.x + r.tr.position.x) / 2, 60, 0.01);
    EXPECT_NEAR((r.bl.position.y + r.tr.position.y) / 2, 0, 0.01);
    // Free fall for 1 s, stepped each frame: about g/2, a little more with per-frame steps.
    float fallen = -(f.bl.position.y + f.tr.position.y) / 2;
    // With velocity updated before position in each step, the fall is 100 / 900 * (1 + 2 + ... +
    // 30) = 51.67. Moving first and then updating the velocity would give 48.33 and miss the lower
    // bound.
    EXPECT_GT(fallen, 50);
    EXPECT_LT(fallen, 52);
}

TEST_F(ParticleTest, RandomnessIsPrivateAndRepeatable) {
    const char* members =
        "<key>maxParticles</key><integer>50</integer><key>life</key><real>2</real>"
        "<key>speed</key><real>100</real><key>speedVariance</key><real>50</real>"
        "<key>angleVariance</key><real>180</real><key>startSizeVariance</key><real>5</real>";
    // Notes the first five values of the shared sequence. It is rewound below before the systems
    // run, so reading it again at the end tells whether they drew from it.
    engine::resetRandom();
    std::vector<long> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back(engine::lrand48());

    engine::resetRandom();
    ParticleSystem* a = addSystem("particles/spray.plist", members);
    frames(20);
    auto first = quadsOf(a);
    // Taken off the scene so that quadsOf finds the second system's command; both draw with the
    // same picture.
    a->removeFromParent();
    ParticleSystem* b = ParticleSystem::create("particles/spray.plist");
    scene->addChild(b);
    frames(20);
    auto second = quadsOf(b);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // The shared sequence is not reset between the two systems, so equal positions mean that
        // each one starts its own sequence in the same way.
        EXPECT_EQ(first[i].bl.position, second[i].bl.position);
        EXPECT_EQ(first[i].tr.position, second[i].tr.position);
    }
    EXPECT_NE(first[0].bl.position, first[1].bl.position) << "the variances do vary";
    for (long value : expected)
        EXPECT_EQ(engine::lrand48(), value) << "particles drew from the game's sequence";
}

TEST_F(ParticleTest, AMissingPictureFallsBackToTheDot) {
    ParticleSystem* system = addSystem(
        "particles/lost.plist", std::string(kStillBurst) + "<key>texture</key><string>lost.png</string>");
    ASSERT_NE(system, nullptr);
    // A lost picture is not treated like a bad file: the system is still made, and one log line
    // tells of the loss.
    EXPECT_EQ(system->getTexture(), engine::defaultParticleTexture());
    EXPECT_EQ(takeLog().size(), 1u);
}

TEST_F(ParticleTest, RestartAndStopAreTraced) {
    std::vector<engine::TraceEvent> events;
    int sink = engine::Trace::addSink([&](const engine::TraceEvent& e) {
        if (e.name == "particles")
            events.push_back(e);
    });
    ParticleSystem* system = addSystem("particles/still.plist", kStillBurst);
    system->stopSystem();
    system->resetSystem();
    // Removed before the ASSERT, which leaves the test when it fails: the sink refers to the local
    // events and must not outlive it.
    engine::Trace::removeSink(sink);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].str("op"), "stop");
    EXPECT_EQ(events[1].str("op"), "restart");
    EXPECT_EQ(events[1].str("file"), "particles/still.plist");
}

}  // namespace
