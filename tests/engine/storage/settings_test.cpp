/*
 * Tests the Settings store through its public calls: typed values, persistence in a SQLite file,
 * the fallback to memory when no file can be used, and recovery from damaged files. Most tests use
 * the shared instance, which the fixture resets before and after each one, and open it on
 * settings.db in a scratch folder. Closing and opening, or reopen, makes the values come from the
 * file again, while LogCapture and TraceCapture collect what the store reports. Damage, locks and
 * odd rows are made without the store's knowledge, by raw file writes or a separate SQLite
 * connection.
 */
#include "engine/storage/settings.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <optional>

#include "storage_fixtures.h"

namespace {
namespace fs = std::filesystem;
using engine::Settings;
using storage_test::LogCapture;
using storage_test::readFile;
using storage_test::ScratchDir;
using storage_test::TraceCapture;
using storage_test::writeFile;

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { settings.resetForTests(); }
    // TearDown runs before the fixture's members are destroyed, so the shared store is reset while
    // the scratch folder object still exists.
    void TearDown() override { settings.resetForTests(); }

    // The setter is chosen by the type the variant holds, so one table of cases can mix kinds.
    // Integers travel as int64_t but are narrowed to int here, so a case must stay between INT_MIN
    // and INT_MAX.
    void set(const std::string& key, const Settings::Value& value) {
        if (const bool* flag = std::get_if<bool>(&value)) {
            settings.setBoolForKey(key, *flag);
        } else if (const int64_t* number = std::get_if<int64_t>(&value)) {
            settings.setIntegerForKey(key, static_cast<int>(*number));
        } else {
            settings.setStringForKey(key, std::get<std::string>(value));
        }
    }

    // Runs SQL on the store file through a connection of its own.
    void rawSql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        // The message belongs to SQLite and a failed ASSERT returns from this function, so the
        // text is copied, the message freed and the connection closed before the result is
        // checked.
        std::string text = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(code, SQLITE_OK) << text;
    }

    ScratchDir dir;
    // Initialised from dir, so it has to be declared after it.
    std::string path = dir.file("settings.db");
    Settings& settings = Settings::instance();
};

TEST_F(SettingsTest, MissingKeysGiveTheDefault) {
    ASSERT_TRUE(settings.open(path));
    // The same key is read with both defaults, so a fixed answer could not pass.
    EXPECT_TRUE(settings.getBoolForKey("soundState", true));
    EXPECT_FALSE(settings.getBoolForKey("soundState", false));
    EXPECT_EQ(settings.getIntegerForKey("cLevel", 7), 7);
    EXPECT_EQ(settings.getStringForKey("adImagePath", "NULL"), "NULL");
    EXPECT_FALSE(settings.getBoolForKey("soundState"));
    EXPECT_EQ(settings.getIntegerForKey("cLevel"), 0);
    EXPECT_EQ(settings.getStringForKey("adImagePath"), "");
    // Reading with a default does not store that default; the key still counts as missing.
    EXPECT_FALSE(settings.hasKey("soundState"));
}

TEST_F(SettingsTest, EachTypeRoundTripsInMemoryAndThroughTheFile) {
    const std::string withNul("a\0b", 3);
    const std::vector<std::pair<std::string, Settings::Value>> cases = {
        {"soundState", true},
        {"scaleY", false},
        {"cLevel", int64_t{0}},
        {"adData", int64_t{-1}},
        {"max", int64_t{INT_MAX}},
        {"min", int64_t{INT_MIN}},
        {"adImagePath", std::string("NULL")},
        {"empty", std::string("")},
        {"unicode", std::string("B\xC3\xA9\xC3\xA9 \xF0\x9F\x8D\xBC")},
        {"nul inside", withNul},
        {"rulesMetaResponce", std::string(100000, 'x')},
        {"'; DROP TABLE settings; --", std::string("\"); DELETE FROM settings; --")},
        {"", std::string("the empty key is a key too")},
    };
    ASSERT_TRUE(settings.open(path));
    for (const auto& [key, value] : cases)
        set(key, value);
    // Pass 0 reads the values right after the sets, pass 1 reads what reopen loaded from the file.
    // The reopen that ends pass 1 only has to succeed.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as written" : "after reopening");
        for (const auto& [key, value] : cases) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(settings.hasKey(key));
            if (const bool* flag = std::get_if<bool>(&value)) {
                // The default is the opposite of the expected value, so falling back to it fails
                // the check. The other kinds use defaults that occur in no case.
                EXPECT_EQ(settings.getBoolForKey(key, !*flag), *flag);
            } else if (const int64_t* number = std::get_if<int64_t>(&value)) {
                EXPECT_EQ(settings.getIntegerForKey(key, 12345), *number);
            } else {
                EXPECT_EQ(settings.getStringForKey(key, "default"), std::get<std::string>(value));
            }
        }
        ASSERT_TRUE(settings.reopen());
    }
}

TEST_F(SettingsTest, ValuesSurviveCloseAndOpen) {
    ASSERT_TRUE(settings.open(path));
    settings.setIntegerForKey("cLevel", 4);
    settings.setIntegerForKey("cLevel", 5);
    settings.setStringForKey("newImagePath", "/data/newImage.png");

    // Another connection sees every set at once: each one is committed when it returns.
    Settings other;
    ASSERT_TRUE(other.open(path));
    EXPECT_EQ(other.getIntegerForKey("cLevel", 0), 5);
    other.close();

    settings.close();
    EXPECT_FALSE(settings.isPersistent());
    EXPECT_EQ(settings.getIntegerForKey("cLevel", 0), 5);  // still readable after close
    settings.setIntegerForKey("cLevel", 9);                // memory only
    EXPECT_EQ(settings.getIntegerForKey("cLevel", 0), 9);

    ASSERT_TRUE(settings.open(path));
    EXPECT_TRUE(settings.isPersistent());
    EXPECT_EQ(settings.path(), path);
    // The 9 was set after close and never reached the file, and opening replaces the values in
    // memory with those of the file, so 5 is back.
    EXPECT_EQ(settings.getIntegerForKey("cLevel", 0), 5);
    EXPECT_EQ(settings.getStringForKey("newImagePath", ""), "/data/newImage.png");
}

TEST_F(SettingsTest, ASetReplacesTheStoredType) {
    ASSERT_TRUE(settings.open(path));
    settings.setIntegerForKey("adData", 3);
    settings.setStringForKey("adData", "banner");
    ASSERT_TRUE(settings.reopen());
    EXPECT_EQ(settings.getStringForKey("adData", ""), "banner");
    // An old 3 surviving beside the text would show up here. "banner" is not a number, so the
    // default comes back.
    EXPECT_EQ(settings.getIntegerForKey("adData", -1), -1);
}

TEST_F(SettingsTest, ReadingAnotherTypeConvertsOrGivesTheDefault) {
    struct Case {
        Settings::Value stored;
        std::optional<bool> asBool;  // nullopt: the default comes back
        std::optional<int> asInteger;
        std::string asString;
    };
    // A number reads as a bool only when it is 0 or 1, and text only when it is exactly "true" or
    // "false". Text reads as an integer only when all of it is digits with an optional minus and
    // the result fits an int: "-3" gives -3, while " 42", "42abc" and "+5" give the default, as
    // does "99999999999", which is above INT_MAX. The text "1" is therefore the integer 1 but not
    // the bool true.
    const std::vector<Case> cases = {
        {true, true, 1, "true"},
        {false, false, 0, "false"},
        {int64_t{0}, false, 0, "0"},
        {int64_t{1}, true, 1, "1"},
        {int64_t{7}, std::nullopt, 7, "7"},
        {int64_t{-1}, std::nullopt, -1, "-1"},
        {std::string("true"), true, std::nullopt, "true"},
        {std::string("false"), false, std::nullopt, "false"},
        {std::string("42"), std::nullopt, 42, "42"},
        {std::string("-3"), std::nullopt, -3, "-3"},
        {std::string("1"), std::nullopt, 1, "1"},
        {std::string("TRUE"), std::nullopt, std::nullopt, "TRUE"},
        {std::string("abc"), std::nullopt, std::nullopt, "abc"},
        {std::string(""), std::nullopt, std::nullopt, ""},
        {std::string(" 42"), std::nullopt, std::nullopt, " 42"},
        {std::string("42abc"), std::nullopt, std::nullopt, "42abc"},
        {std::string("+5"), std::nullopt, std::nullopt, "+5"},
        {std::string("99999999999"), std::nullopt, std::nullopt, "99999999999"},
    };
    ASSERT_TRUE(settings.open(path));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        set("k", c.stored);
        // A convertible value is read with the opposite default. One that does not convert is read
        // with both defaults, and each must come back unchanged.
        if (c.asBool) {
            EXPECT_EQ(settings.getBoolForKey("k", !*c.asBool), *c.asBool);
        } else {
            EXPECT_TRUE(settings.getBoolForKey("k", true));
            EXPECT_FALSE(settings.getBoolForKey("k", false));
        }
        // No row stores -99, so getting it back can only mean that the default was used.
        EXPECT_EQ(settings.getIntegerForKey("k", -99), c.asInteger.value_or(-99));
        EXPECT_EQ(settings.getStringForKey("k", "<default>"), c.asString);
    }
}

TEST_F(SettingsTest, EverySetIsTracedWithItsType) {
    TraceCapture trace;
    settings.setBoolForKey("soundState", true);  // in memory: traced all the same
    ASSERT_TRUE(settings.open(path));
    settings.setIntegerForKey("useCase", 3);
    settings.setStringForKey("adImagePath", "NULL");
    auto events = trace.named("store");
    // One event for each set, in call order; opening the file adds none.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].toJson(), R"({"t":0,"ev":"store","key":"soundState","value":true})");
    EXPECT_EQ(events[1].toJson(), R"({"t":0,"ev":"store","key":"useCase","value":3})");
    EXPECT_EQ(events[2].toJson(), R"({"t":0,"ev":"store","key":"adImagePath","value":"NULL"})");
}

TEST_F(SettingsTest, WithoutAFileItWorksInMemoryAndSaysSoOnce) {
    // Starts before the first set, so a message from either set would be counted, and only one is
    // allowed.
    LogCapture logs;
    settings.setBoolForKey("touchState", false);
    settings.setIntegerForKey("cLevel", 2);
    EXPECT_FALSE(settings.isPersistent());
    EXPECT_FALSE(settings.getBoolForKey("touchState", true));
    EXPECT_EQ(settings.getIntegerForKey("cLevel", 0), 2);
    EXPECT_EQ(logs.lines.size(), 1u);
    EXPECT_EQ(logs.count("kept in memory"), 1);

    // Opening shows the file's contents; what lived only in memory is gone.
    ASSERT_TRUE(settings.open(path));
    EXPECT_FALSE(settings.hasKey("cLevel"));
}

TEST_F(SettingsTest, AnUnusablePathFallsBackToMemory) {
    writeFile(dir.file("plain"), "a file, not a folder");
    // Three ways to fail: a parent that is a plain file, so no folder can be made there; a folder
    // where the file should be; and no path at all.
    const std::vector<std::string> unusable = {dir.file("plain/settings.db"), dir.path(), ""};
    for (const std::string& bad : unusable) {
        SCOPED_TRACE(bad);
        settings.resetForTests();
        settings.setBoolForKey("before", true);
        // Created after the set above, because a set without a file logs a message of its own.
        // What is counted is the one line from the failed open.
        LogCapture logs;
        EXPECT_FALSE(settings.open(bad));
        EXPECT_FALSE(settings.isPersistent());
        EXPECT_EQ(logs.lines.size(), 1u);
        EXPECT_EQ(logs.count("kept in memory"), 1);
        EXPECT_TRUE(settings.getBoolForKey("before", false));  // what it held is still there
        settings.setStringForKey("after", "x");
        EXPECT_EQ(settings.getStringForKey("after", ""), "x");
        EXPECT_EQ(logs.lines.size(), 1u);  // the fallback was announced once
    }
    // A failed open must leave what it ran into as it was, both the plain file and the folder.
    EXPECT_EQ(readFile(dir.file("plain")), "a file, not a folder");
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

TEST_F(SettingsTest, MissingFoldersAreCreated) {
    std::string nested = dir.file("data/lullaby/settings.db");
    // Neither data nor lullaby exists yet, and SQLite creates a database file but not its folders,
    // so open has to make both.
    ASSERT_TRUE(settings.open(nested));
    settings.setBoolForKey("firstStart", true);
    ASSERT_TRUE(settings.reopen());
    EXPECT_TRUE(settings.getBoolForKey("firstStart", false));
}

TEST_F(SettingsTest, ALockedStoreIsNotTakenForDamaged) {
    ASSERT_TRUE(settings.open(path));
    settings.setIntegerForKey("cLevel", 6);
    // Closed first, since a connection of our own could keep the holder from getting its exclusive
    // lock.
    settings.close();

    // Another process holding the file exclusively.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // In exclusive locking mode a connection keeps its lock after COMMIT until it is closed. The
    // store therefore stays locked during the open below, although no transaction is running any
    // more.
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                           "INSERT OR REPLACE INTO settings VALUES ('held', 'bool', 1); COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    LogCapture logs;
    EXPECT_FALSE(settings.open(path));
    EXPECT_EQ(logs.count("kept in memory"), 1);
    // A lock passes, damage does not. Mistaking one for the other would move a good store aside
    // and start with empty settings.
    EXPECT_EQ(logs.count("damaged"), 0);
    sqlite3_close(holder);

    EXPECT_FALSE(fs::exists(path + ".corrupt"));
    ASSERT_TRUE(settings.open(path));
    EXPECT_EQ(settings.getIntegerForKey("cLevel", 0), 6);
    // The holder committed this row, so finding it next to the earlier 6 shows that the original
    // file was opened and not a fresh one.
    EXPECT_TRUE(settings.getBoolForKey("held", false));
}

TEST_F(SettingsTest, RowsOfAnUnknownKindAreSkippedAndKept) {
    ASSERT_TRUE(settings.open(path));
    settings.setBoolForKey("soundState", true);
    settings.close();
    // Three of the four rows cannot be loaded: a kind the store does not know, a bool of 5, and
    // text where an integer belongs. The value 1099511627776 is too large for an int but fits the
    // int64_t of a Value, so that row is loaded and not counted.
    rawSql(
        "INSERT INTO settings VALUES ('big', 'integer', 1099511627776);"
        "INSERT INTO settings VALUES ('weird', 'float', 1.5);"
        "INSERT INTO settings VALUES ('badBool', 'bool', 5);"
        "INSERT INTO settings VALUES ('textAsInteger', 'integer', 'twelve');");

    LogCapture logs;
    ASSERT_TRUE(settings.open(path));
    EXPECT_EQ(logs.count("skipped 3 unreadable entries"), 1);
    EXPECT_TRUE(settings.getBoolForKey("soundState", false));
    EXPECT_EQ(settings.getIntegerForKey("big", -1), -1);              // beyond int: the default...
    EXPECT_EQ(settings.getStringForKey("big", ""), "1099511627776");  // ...but readable as text
    EXPECT_FALSE(settings.hasKey("weird"));
    EXPECT_FALSE(settings.hasKey("badBool"));

    settings.setBoolForKey("weird", true);  // a set replaces the unreadable row
    ASSERT_TRUE(settings.reopen());
    EXPECT_TRUE(settings.getBoolForKey("weird", false));
    // The same capture saw the first open report 3. Setting weird repaired one row, so the reopen
    // reports the remaining badBool and textAsInteger, which also shows that skipped rows stay in
    // the file.
    EXPECT_EQ(logs.count("skipped 2 unreadable entries"), 1);
}

TEST_F(SettingsTest, AGarbageLogBesideAGoodStoreIsIgnored) {
    ASSERT_TRUE(settings.open(path));
    settings.setStringForKey("exitImagePath", "/data/exitImage.png");
    settings.close();
    // SQLite looks for the write-ahead log under this name. The close above has already moved the
    // rows into the main file, so ignoring these bytes loses nothing.
    writeFile(path + "-wal", std::string(5000, '\x5a'));
    LogCapture logs;
    ASSERT_TRUE(settings.open(path));
    EXPECT_EQ(settings.getStringForKey("exitImagePath", ""), "/data/exitImage.png");
    EXPECT_EQ(logs.count("damaged"), 0);
    EXPECT_FALSE(fs::exists(path + ".corrupt"));
}

// Fills a store with enough rows to span many pages, closes it (folding the log into the file) and returns
// the file's bytes.
std::string makeFullStore(const std::string& path) {
    // A local object keeps the shared instance out of this; that one is opened on the file only
    // once the damage is done.
    Settings store;
    store.open(path);
    // 400 values of 300 bytes make 120,000 bytes of text, so the file reaches well past offset
    // 24,576, where the scrambled case stops.
    for (int i = 0; i < 400; ++i)
        store.setStringForKey("key" + std::to_string(i), std::string(300, 'a' + i % 26));
    store.close();
    return readFile(path);
}

TEST_F(SettingsTest, ADamagedFileIsMovedAsideAndAFreshStoreStarts) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    // Each damage function gets a path where no file exists yet and must leave one there that the
    // store has to reject.
    const std::vector<Case> cases = {
        {"not a database", [](const std::string& p) { writeFile(p, "cLevel=3\nsoundState=true\n"); }},
        {"truncated",
         [](const std::string& p) {
             makeFullStore(p);
             // The start of the file survives, and its header still records the full number of
             // pages, so the loss shows only in comparison with the real size or when a missing
             // page is needed.
             fs::resize_file(p, fs::file_size(p) / 2);
         }},
        {"scrambled pages",
         [](const std::string& p) {
             std::string bytes = makeFullStore(p);
             // Overwrites bytes 12,288 to 24,575 and leaves the start whole, so the file still
             // opens as a database and the damage is met further in. The second condition keeps
             // the loop inside the string.
             for (size_t i = 4096 * 3; i < 4096 * 6 && i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(i * 7);
             writeFile(p, bytes);
         }},
        {"header wiped",
         [](const std::string& p) {
             std::string bytes = makeFullStore(p);
             // The SQLite header takes up the first 100 bytes; without it the file is not
             // recognised as a database, although the rows behind it are untouched.
             std::fill(bytes.begin(), bytes.begin() + 100, '\0');
             writeFile(p, bytes);
         }},
        {"someone else's table",
         [](const std::string& p) {
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             // This file is a valid database, but its settings table has other columns, so a check
             // of the file's integrity alone would accept it.
             sqlite3_exec(db, "CREATE TABLE settings (name TEXT, number INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no .corrupt file from an earlier one already holds
        // the name expected below.
        ScratchDir scratch;
        std::string file = scratch.file("settings.db");
        c.damage(file);
        // Read before open, which moves the file away; the copy is compared with these bytes.
        std::string damaged = readFile(file);

        settings.resetForTests();
        LogCapture logs;
        ASSERT_TRUE(settings.open(file));
        EXPECT_EQ(logs.count("is damaged"), 1);
        EXPECT_EQ(logs.count(file + ".corrupt"), 1);
        EXPECT_TRUE(readFile(file + ".corrupt") ==
                    damaged);  // nothing silently destroyed, not a byte changed
        // makeFullStore wrote key1, so its absence shows that the new store starts empty, with no
        // rows carried over from the damaged file.
        EXPECT_FALSE(settings.hasKey("key1"));

        settings.setBoolForKey("soundState", false);
        ASSERT_TRUE(settings.reopen());
        EXPECT_FALSE(settings.getBoolForKey("soundState", true));
        // The count is unchanged after the reopen: the fresh store loads normally and is not moved
        // aside in its turn.
        EXPECT_EQ(logs.count("is damaged"), 1);
    }
}

TEST_F(SettingsTest, AnEarlierDamagedCopyIsNeverOverwritten) {
    writeFile(path, "first damage");
    ASSERT_TRUE(settings.open(path));
    settings.close();
    // Replaces the fresh store that the first recovery made. It was closed before, so the next
    // open has to read these bytes from the file.
    writeFile(path, "second damage");
    ASSERT_TRUE(settings.open(path));
    EXPECT_EQ(readFile(path + ".corrupt"), "first damage");
    // The plain .corrupt name is taken, so the second copy gets a number, and both remain readable
    // side by side.
    EXPECT_EQ(readFile(path + ".corrupt.1"), "second damage");
}

}  // namespace
