/*
 * Tests how the shared Files instance resolves names, reads files and sets its writable folder,
 * using real files in a scratch folder. The fixture points the instance at two root folders and
 * appends six search paths. Tests then create files with put and look them up with found, which
 * turns the full path back into one relative to the scratch folder. The instance outlives each
 * test, so TearDown clears roots and search paths again.
 */
#include "engine/core/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "storage_fixtures.h"

namespace {
namespace fs = std::filesystem;
using storage_test::ScratchDir;
using storage_test::writeFile;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two roots, each with some of the launch search folders.
        for (const char* folder : {"one", "one/misc", "one/scenes", "two", "two/misc", "two/sounds"})
            fs::create_directories(dir.file(folder));
        files.setDefaultRoots({dir.file("one"), dir.file("two")});
        // Needed before the appends, since addSearchPath extends the list the shared instance
        // already holds and a later test compares that list as a whole.
        files.resetSearchPaths();
        for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
            files.addSearchPath(path);  // "Armatures", "starsPop", "promotion" do not exist: fine
    }
    void TearDown() override {
        files.setDefaultRoots({});
        files.resetSearchPaths();
    }

    void put(const std::string& name, const std::string& text = "x") { writeFile(dir.file(name), text); }
    // A miss is passed on as "" before fs::relative is applied, so a test can compare misses and
    // hits in the same way.
    std::string found(const std::string& name) const {
        std::string path = files.fullPath(name);
        return path.empty() ? "" : fs::relative(path, dir.path()).string();
    }

    ScratchDir dir;
    engine::Files& files = engine::Files::instance();
};

TEST_F(FilesTest, RootsComeFirstThenAppendedPathsInOrder) {
    struct Case {
        std::vector<std::string> copies;  // where the name exists
        std::string expected;             // which one wins
    };
    // The order is both roots first, then each appended path under root one and under root two.
    // With copies in one/scenes and two/misc, both roots miss and so does Armatures; misc then
    // misses under one and hits under two, before scenes has its turn.
    const std::vector<Case> cases = {
        {{"one/a.png"}, "one/a.png"},
        {{"two/a.png"}, "two/a.png"},
        {{"one/a.png", "two/a.png"}, "one/a.png"},
        {{"two/a.png", "one/misc/a.png"}, "two/a.png"},              // every root before any appended path
        {{"one/scenes/a.png", "two/misc/a.png"}, "two/misc/a.png"},  // "misc" was appended before "scenes"
        {{"one/misc/a.png", "two/misc/a.png"}, "one/misc/a.png"},
        {{"two/sounds/a.png"}, "two/sounds/a.png"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (const std::string& copy : c.copies)
            put(copy);
        EXPECT_EQ(found("a.png"), c.expected);
        EXPECT_EQ(files.exists("a.png"), !c.expected.empty());
        // Every row reuses the name a.png, so a copy left behind could win in a later row.
        for (const std::string& copy : c.copies)
            fs::remove(dir.file(copy));
    }
}

TEST_F(FilesTest, SearchPathsKeepTheirOrderAndReset) {
    EXPECT_EQ(files.searchPaths(),
              (std::vector<std::string>{"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}));
    put("one/misc/only-in-misc.png");
    files.resetSearchPaths();
    EXPECT_TRUE(files.searchPaths().empty());
    EXPECT_EQ(found("only-in-misc.png"), "");
    // The reset drops the appended paths but keeps the default roots, so the longer name still
    // resolves through root one.
    EXPECT_EQ(found("misc/only-in-misc.png"), "one/misc/only-in-misc.png");
}

TEST_F(FilesTest, AbsoluteNamesAreTakenAsTheyAre) {
    put("elsewhere.txt", "hello");
    EXPECT_EQ(files.fullPath(dir.file("elsewhere.txt")), dir.file("elsewhere.txt"));
    EXPECT_EQ(files.fullPath(dir.file("missing.txt")), "");
    EXPECT_EQ(files.fullPath(dir.file("one")), "");  // a folder is not a file
    EXPECT_EQ(files.fullPath(""), "");
}

TEST_F(FilesTest, ReadingGivesTheBytesOrNothing) {
    // The explicit length keeps the bytes after the embedded NUL; the literal alone would give a
    // one-character string.
    put("two/sounds/click.txt", std::string("a\0b\n", 4));
    put("one/empty.txt", "");
    EXPECT_EQ(files.readText("click.txt"), std::string("a\0b\n", 4));
    auto bytes = files.readBytes("click.txt");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 4u);
    // An empty file gives an optional that holds an empty string, which must stay distinct from
    // the nullopt of a missing file.
    EXPECT_EQ(files.readText("empty.txt"), std::string());
    EXPECT_EQ(files.readText("missing.txt"), std::nullopt);
    EXPECT_EQ(files.readBytes("missing.txt"), std::nullopt);
    EXPECT_EQ(engine::readWholeFile(dir.file("one")), std::nullopt);  // a folder
    EXPECT_EQ(engine::readWholeFile(dir.file("nowhere/x")), std::nullopt);
}

TEST_F(FilesTest, TheWritablePathEndsInASlashAndExists) {
    files.setWritablePath(dir.file("data/lullaby"));
    // The slash is added when absent and not doubled when present, so a file name can be appended
    // directly.
    EXPECT_EQ(files.writablePath(), dir.file("data/lullaby/"));
    EXPECT_TRUE(fs::is_directory(dir.file("data/lullaby")));
    files.setWritablePath(dir.file("data/"));
    EXPECT_EQ(files.writablePath(), dir.file("data/"));
    files.setWritablePath("");
    EXPECT_EQ(files.writablePath().back(), '/');
}

}  // namespace
