/*
 * Checks which file names the engine accepts for its writable directory and how it replaces a file
 * in one step. Every test gets its own scratch folder, which SetUp installs as the writable path.
 * AtomicFileWriter is driven in the order begin, append, commit: the target keeps its old bytes
 * until commit, and a writer destroyed earlier leaves no temporary file. The tests list the whole
 * folder afterwards, so a leftover under any name shows up.
 */
#include "engine/storage/writable.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "storage_fixtures.h"

namespace {
namespace fs = std::filesystem;
using storage_test::LogCapture;
using storage_test::readFile;
using storage_test::ScratchDir;
using storage_test::writeFile;

class WritableTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Files::instance().setWritablePath(dir.path()); }
    // Files is one shared instance that outlives the fixture, so the path is changed before dir
    // deletes the folder it points to.
    void TearDown() override { engine::Files::instance().setWritablePath(""); }

    // Names of files in the folder, temporary ones included.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir dir;
};

TEST_F(WritableTest, PlainNamesJoinTheWritableDirectory) {
    // Edge cases on the accepted side: dots are fine unless the whole name is one or two of them,
    // bytes above ASCII pass, and 255 bytes is the longest name tried.
    const std::vector<std::string> good = {
        "adImage.png",    "GalleryImageName.png",  "exitImage.png",      ".hidden", "..png", "a..b",
        "with space.png", "B\xC3\xA9\xC3\xA9.png", std::string(255, 'n')};
    LogCapture logs;
    for (const std::string& name : good) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(engine::isPlainFileName(name));
        EXPECT_EQ(engine::writablePathFor(name), dir.path() + "/" + name);
    }
    EXPECT_TRUE(logs.lines.empty());
}

TEST_F(WritableTest, NamesThatCouldLeaveTheDirectoryAreRefused) {
    // The explicit lengths keep the zero byte inside the string: 11 characters, the zero and 4
    // more make 16. Built from a plain literal, the name would end at adImage.png and be valid.
    // The last entry is one byte over the accepted 255.
    const std::vector<std::string> bad = {"",
                                          ".",
                                          "..",
                                          "../adImage.png",
                                          "../../etc/passwd",
                                          "/etc/passwd",
                                          "/",
                                          "images/adImage.png",
                                          "adImage.png/",
                                          "..\\adImage.png",
                                          "a\\b",
                                          std::string("adImage.png\0.jpg", 16),
                                          std::string("\0", 1),
                                          "line\nbreak.png",
                                          "tab\t.png",
                                          std::string(256, 'n')};
    for (const std::string& name : bad) {
        SCOPED_TRACE(::testing::PrintToString(name));
        // A new capture for each name, so the check below means exactly one log line per refusal.
        LogCapture logs;
        EXPECT_FALSE(engine::isPlainFileName(name));
        EXPECT_EQ(engine::writablePathFor(name), "");
        ASSERT_EQ(logs.lines.size(), 1u);
        // The refused name may hold a line break or be 256 characters long, so these two checks
        // require the log line to stay single and under 200 characters.
        EXPECT_EQ(logs.lines[0].find('\n'), std::string::npos);
        EXPECT_LT(logs.lines[0].size(), 200u);
    }
}

TEST_F(WritableTest, AnAtomicWriteReplacesTheWholeFile) {
    std::string target = dir.file("adImage.png");
    writeFile(target, "old picture");
    // Large binary content: since 131 is odd, the low byte of i * 131 runs through all 256 values,
    // zero and line breaks included. For example, i = 2 gives 262, stored as 6. A write that
    // stopped at a zero byte would fail the comparison.
    std::string picture(300000, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 131);
    ASSERT_TRUE(engine::writeFileAtomically(target, picture));
    EXPECT_EQ(readFile(target), picture);
    EXPECT_EQ(entries(), std::vector<std::string>{"adImage.png"});  // no temporary file left
    // The finished file must have mode 0644; a temporary file left readable by its owner alone
    // would fail here.
    EXPECT_EQ(
        fs::status(target).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // Empty content is a valid write: it must truncate the file, not be skipped.
    ASSERT_TRUE(engine::writeFileAtomically(target, ""));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(WritableTest, TheOldFileStaysUntilCommit) {
    std::string target = dir.file("exitImage.png");
    writeFile(target, "old picture");
    {
        engine::AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.begin());
        ASSERT_TRUE(writer.append("new pic"));
        EXPECT_EQ(readFile(target), "old picture");
        // A rename works only within one filesystem, so the temporary file has to sit beside the
        // target to be moved over it in one step.
        EXPECT_EQ(fs::path(writer.temporaryPath()).parent_path(), fs::path(dir.path()));
        EXPECT_TRUE(fs::exists(writer.temporaryPath()));
        // Destroyed without commit: a download that failed half-way.
    }
    EXPECT_EQ(readFile(target), "old picture");
    EXPECT_EQ(entries(), std::vector<std::string>{"exitImage.png"});

    engine::AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.begin());
    ASSERT_TRUE(writer.append("new "));
    ASSERT_TRUE(writer.append("picture"));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readFile(target), "new picture");
    EXPECT_FALSE(writer.commit());  // once
}

TEST_F(WritableTest, AFailedWriteLeavesNothingBehindAndSaysWhy) {
    fs::create_directory(dir.file("aFolder"));
    LogCapture logs;
    // Three different failures, each expected to log one line: the parent folder does not exist,
    // the target is a directory, and the path is empty.
    EXPECT_FALSE(engine::writeFileAtomically(dir.file("missing/adImage.png"), "bytes"));
    EXPECT_FALSE(engine::writeFileAtomically(dir.file("aFolder"), "bytes"));  // the target is a folder
    EXPECT_FALSE(engine::writeFileAtomically("", "bytes"));
    EXPECT_EQ(logs.lines.size(), 3u);
    EXPECT_TRUE(fs::is_directory(dir.file("aFolder")));
    EXPECT_EQ(entries(), std::vector<std::string>{"aFolder"});

    // Without begin, both append and commit refuse and no file appears. This comes after the log
    // count, so it cannot disturb the 3.
    engine::AtomicFileWriter unopened(dir.file("never.png"));
    EXPECT_FALSE(unopened.append("x"));
    EXPECT_FALSE(unopened.commit());
    EXPECT_FALSE(fs::exists(dir.file("never.png")));
}

}  // namespace
