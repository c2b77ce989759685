// Loading node trees from scene files.
#include <gmock/gmock.h>

#include "scene_fixture.h"

namespace scenetest {
namespace {

using ::testing::HasSubstr;

class SceneReaderTest : public SceneFileTest {};

TEST_F(SceneReaderTest, BuildsTheTreeWithKindsNamesAndProperties) {
    writePicture("pictures/bed.png", 8, 4);
    // One key is enough for this file to load as a particle system. The other particle node names
    // particles/none.plist, which is not written, so the two nodes cover success and failure side
    // by side.
    write("particles/click.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
          "<key>maxParticles</key><integer>10</integer>\n</dict>\n</plist>\n");
    write("scenes/room.csb", R"({
      "root": {"kind": "Node", "name": "room", "size": [960, 640], "children": [
        {"kind": "Sprite", "name": "bed", "picture": "pictures/bed.png", "position": [100, 50],
         "anchor": [0, 1], "scale": [2, 3], "rotation": 30, "opacity": 128, "color": [255, 0, 10],
         "localZ": 5, "tag": 7, "size": [500, 500]},
        {"kind": "Sprite", "name": "curtainRect", "size": [40, 20], "visible": false, "localZ": -1},
        {"kind": "Particle", "name": "sparkle", "particle": "particles/none.plist", "position": [3, 4],
         "children": [{"name": "inside"}]},
        {"kind": "Particle", "name": "click", "particle": "particles/click.plist", "position": [480, 320]},
        {"kind": "Layer", "name": "grid", "scale": 0.5, "children": [
          {"kind": "Sprite", "name": "btn0", "picture": "pictures/missing.png", "position": [1, 2]}]},
        {"kind": "Skeleton", "name": "baby", "children": [
          {"kind": "Bone", "name": "mainBone", "children": [
            {"kind": "Bone", "name": "headBone", "children": [
              {"kind": "Sprite", "name": "cap", "picture": "pictures/bed.png"}]}]}]}
      ]}
    })");
    engine::Node* room = engine::SceneReader::createNode("scenes/room.csb");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->getName(), "room");
    EXPECT_EQ(room->getContentSize(), engine::Size(960, 640));
    // All six entries under the root become children, including the one whose particle file is
    // absent.
    ASSERT_EQ(room->getChildrenCount(), 6u);
    // Children sorted by local z: the hit area (-1) first, the bed (5) last.
    EXPECT_EQ(room->getChildren().front()->getName(), "curtainRect");
    EXPECT_EQ(room->getChildren().back()->getName(), "bed");

    auto* bed = dynamic_cast<engine::Sprite*>(room->getChildByName("bed"));
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(bed->getPosition(), engine::Vec2(100, 50));
    EXPECT_EQ(bed->getAnchorPoint(), engine::Vec2(0, 1));
    EXPECT_FLOAT_EQ(bed->getScaleX(), 2);
    EXPECT_FLOAT_EQ(bed->getScaleY(), 3);
    EXPECT_FLOAT_EQ(bed->getRotation(), 30);
    EXPECT_EQ(bed->getOpacity(), 128);
    EXPECT_EQ(bed->getColor(), (engine::Color3B{255, 0, 10}));
    EXPECT_EQ(bed->getLocalZOrder(), 5);
    EXPECT_EQ(bed->getTag(), 7);
    EXPECT_TRUE(bed->isVisible());
    // A sprite with a picture keeps the picture's size.
    EXPECT_EQ(bed->getContentSize(), engine::Size(8, 4));

    // A sprite without a picture is an empty sprite whose size makes a hit area.
    auto* curtain = dynamic_cast<engine::Sprite*>(room->getChildByName("curtainRect"));
    ASSERT_NE(curtain, nullptr);
    EXPECT_TRUE(curtain->isEmpty());
    EXPECT_EQ(curtain->getContentSize(), engine::Size(40, 20));
    EXPECT_FALSE(curtain->isVisible());

    // A particle file that does not load leaves a plain node of that name, so paths through it resolve.
    engine::Node* sparkle = room->getChildByName("sparkle");
    ASSERT_NE(sparkle, nullptr);
    EXPECT_EQ(sparkle->getPosition(), engine::Vec2(3, 4));
    // Children listed under the failed particle are still built and attached to the plain node
    // that replaces it.
    EXPECT_NE(sparkle->getChildByName("inside"), nullptr);

    // The lookup by name succeeds for both particle entries, so only the dynamic type tells a
    // loaded effect from its replacement.
    EXPECT_EQ(dynamic_cast<engine::ParticleSystem*>(sparkle), nullptr);
    auto* click = dynamic_cast<engine::ParticleSystem*>(room->getChildByName("click"));
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->getPosition(), engine::Vec2(480, 320));

    auto* grid = dynamic_cast<engine::Layer*>(room->getChildByName("grid"));
    ASSERT_NE(grid, nullptr);
    // A single number for scale applies to both axes, while the bed's pair [2, 3] sets them
    // separately.
    EXPECT_FLOAT_EQ(grid->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(grid->getScaleY(), 0.5f);
    auto* button = dynamic_cast<engine::Sprite*>(grid->getChildByName("btn0"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEmpty());  // missing picture: empty, still there
    EXPECT_EQ(button->getPosition(), engine::Vec2(1, 2));

    auto* baby = dynamic_cast<engine::Skeleton*>(room->getChildByName("baby"));
    ASSERT_NE(baby, nullptr);
    engine::Node* head = baby->getChildByName("mainBone")->getChildByName("headBone");
    ASSERT_NE(head, nullptr);
    EXPECT_NE(dynamic_cast<engine::Sprite*>(head), nullptr);  // bones are sprites
    // findBone() searches below the direct children: the cap sits under mainBone and headBone. It
    // also matches by name alone, since the cap is of kind Sprite and not Bone.
    EXPECT_EQ(baby->findBone("cap"), head->getChildByName("cap"));
    EXPECT_EQ(baby->findBone("nothing"), nullptr);
}

// changeBonePicture() reaches a node by the same kind of name as findBone(), here a sprite nested
// in a bone. The size follows the new picture, from 4x4 to 6x2, and an unknown name returns false.
TEST_F(SceneReaderTest, BonePicturesCanBeReplaced) {
    writePicture("cap0.png", 4, 4);
    writePicture("cap1.png", 6, 2);
    write("skeleton.csb", R"({"root": {"kind": "Skeleton", "name": "baby", "children": [
        {"kind": "Bone", "name": "headBone", "children": [{"kind": "Sprite", "name": "cap",
         "picture": "cap0.png"}]}]}})");
    auto* baby = dynamic_cast<engine::Skeleton*>(engine::SceneReader::createNode("skeleton.csb"));
    ASSERT_NE(baby, nullptr);
    EXPECT_TRUE(baby->changeBonePicture("cap", "cap1.png"));
    EXPECT_EQ(baby->findBone("cap")->getContentSize(), engine::Size(6, 2));
    EXPECT_FALSE(baby->changeBonePicture("hat", "cap1.png"));
}

// Each field is checked for its own type and, if that is wrong, ignored without affecting its
// neighbours. A value is not converted: the number 0 does not hide the node, and true does not
// become tag 1.
TEST_F(SceneReaderTest, WrongTypedFieldsKeepDefaults) {
    write("odd.csb", R"({"root": {"name": "odd", "kind": 5, "position": "left", "anchor": [1],
        "scale": "big", "rotation": null, "visible": 0, "opacity": "dim", "color": [1, 2],
        "localZ": "top", "tag": true, "size": {"w": 3}, "children": [
          "not a node", 4, {"name": 12, "opacity": 999, "scale": [2, "x"]}, {"kind": "Robot", "name": "r"}]}})");
    engine::Node* odd = engine::SceneReader::createNode("odd.csb");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->getName(), "odd");
    EXPECT_EQ(odd->getPosition(), engine::Vec2(0, 0));
    // An array of the wrong length is refused as a whole. The single 1 in the anchor is not used
    // for x, and the two color values below do not tint the node.
    EXPECT_EQ(odd->getAnchorPoint(), engine::Vec2(0, 0));
    EXPECT_FLOAT_EQ(odd->getScaleX(), 1);
    EXPECT_FLOAT_EQ(odd->getRotation(), 0);
    EXPECT_TRUE(odd->isVisible());
    EXPECT_EQ(odd->getOpacity(), 255);
    EXPECT_EQ(odd->getColor(), engine::Color3B::WHITE);
    EXPECT_EQ(odd->getLocalZOrder(), 0);
    EXPECT_EQ(odd->getTag(), -1);
    EXPECT_EQ(odd->getContentSize(), engine::Size(0, 0));
    // Entries that are not objects are skipped; out-of-range values are clamped.
    ASSERT_EQ(odd->getChildrenCount(), 2u);
    // The string and the number before it in the list leave no gap, so the first object is at
    // index 0. Both surviving children have local z 0 and stay in file order.
    engine::Node* unnamed = odd->getChildren()[0];
    EXPECT_EQ(unnamed->getName(), "");
    EXPECT_EQ(unnamed->getOpacity(), 255);
    // The pair [2, "x"] has one good half, but the 2 is not taken alone; the scale stays 1.
    EXPECT_FLOAT_EQ(unnamed->getScaleX(), 1);
    // An unknown kind is a plain node, with a log line saying so.
    EXPECT_NE(odd->getChildByName("r"), nullptr);
    auto lines = takeLog();
    // Only the unknown kind \"Robot\" is logged. The wrong-typed fields, the skipped entries and
    // the numeric kind on the root are all silent.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("odd.csb"));
    EXPECT_THAT(lines[0], HasSubstr("Robot"));
}

// One row of the broken-file table, used by both parameterized tests below. The label names the
// generated test and shows up in failure messages.
struct BrokenFile {
    const char* label;
    const char* text;            // null: no such file
    bool brokenTimeline = true;  // a file with a timeline and no tree still gives a good timeline
};

// Joins the temp-folder fixture with a BrokenFile parameter, so each row starts with a new root
// and an empty log.
class BrokenSceneFileTest : public SceneFileTest, public ::testing::WithParamInterface<BrokenFile> {};

// Every row must fail here, including the one with a good timeline, because a tree needs a root.
// Exactly one line is expected, so a failure must not be reported again at a second level.
TEST_P(BrokenSceneFileTest, GivesNullAndOneLogLineNamingTheFile) {
    const BrokenFile& broken = GetParam();
    if (broken.text)
        write("broken.csb", broken.text);
    EXPECT_EQ(engine::SceneReader::createNode("broken.csb"), nullptr);
    auto lines = takeLog();
    ASSERT_EQ(lines.size(), 1u) << broken.label;
    EXPECT_THAT(lines[0], HasSubstr("\"broken.csb\""));
}

TEST_P(BrokenSceneFileTest, TimelineOfTheFileIsNullUnlessItHasATimeline) {
    const BrokenFile& broken = GetParam();
    if (broken.text)
        write("broken.csb", broken.text);
    // Creating the timeline does not need the tree: the same file that gives no node can give a
    // timeline.
    auto* timeline = engine::ActionTimeline::create("broken.csb");
    if (!broken.brokenTimeline) {
        EXPECT_NE(timeline, nullptr);
        // A missing root is no error for the timeline reader, so it must not log one.
        EXPECT_TRUE(takeLog().empty());
        return;
    }
    EXPECT_EQ(timeline, nullptr);
    auto lines = takeLog();
    ASSERT_EQ(lines.size(), 1u) << broken.label;
    EXPECT_THAT(lines[0], HasSubstr("\"broken.csb\""));
}

// Seven rows times two TEST_P bodies make fourteen tests. Only the last row sets brokenTimeline to
// false; the others keep the default of true.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSceneFileTest,
    ::testing::Values(BrokenFile{"missing", nullptr}, BrokenFile{"empty", ""},
                      BrokenFile{"not json", "<scene><node/></scene>"},
                      BrokenFile{"truncated",
                                 R"({"root": {"name": "room", "children": [{"name": "bed", "pos)"},
                      BrokenFile{"top level array", R"([{"name": "room"}])"},
                      BrokenFile{"neither root nor timeline", R"({"nodes": []})"},
                      BrokenFile{"no root", R"({"timeline": {"animations": []}})", false}),
    [](const ::testing::TestParamInfo<BrokenFile>& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names and needs
        // them unique, so \"top level array\" becomes \"top_level_array\". A new label must stay
        // distinct after this replacement.
        std::string name = info.param.label;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

// Parsed files are cached, so loading the same name after a rewrite must notice the change. The
// rewrites here also change the length of the file, so the test does not depend on the time stamp
// alone.
TEST_F(SceneReaderTest, RereadsAFileThatChangedOnDisk) {
    write("changing.csb", R"({"root": {"name": "before"}})");
    ASSERT_NE(engine::SceneReader::createNode("changing.csb"), nullptr);
    // This second load has no write before it, and it must give the same tree as the first.
    EXPECT_EQ(engine::SceneReader::createNode("changing.csb")->getName(), "before");
    write("changing.csb", R"({"root": {"name": "after the change"}})");
    EXPECT_EQ(engine::SceneReader::createNode("changing.csb")->getName(), "after the change");
    // Broken now: the old parse is not handed out.
    write("changing.csb", R"({"root": {"name": "after the)");
    EXPECT_EQ(engine::SceneReader::createNode("changing.csb"), nullptr);
}

// The file lies in a subfolder of the only root, so its bare name resolves only once that folder
// is a search path. The first failed lookup must not be remembered, or the second call would fail
// as well.
TEST_F(SceneReaderTest, FindsFilesThroughTheSearchPaths) {
    write("Armatures/babySkeleton.csb", R"({"root": {"name": "skeleton"}})");
    EXPECT_EQ(engine::SceneReader::createNode("babySkeleton.csb"), nullptr);
    takeLog();
    engine::Files::instance().addSearchPath("Armatures");
    engine::Node* skeleton = engine::SceneReader::createNode("babySkeleton.csb");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->getName(), "skeleton");
}

}  // namespace
}  // namespace scenetest
