// A player's device may kill the game at any moment, also in the middle of saving a setting. A child process
// writes settings as fast as it can and reports every finished set through a pipe; the test kills it with
// SIGKILL somewhere in that stream and then opens the store again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "engine/storage/settings.h"
#include "storage_fixtures.h"

namespace {
using engine::Settings;

std::string keyFor(int i) {
    return "key" + std::to_string(i);
}

// Values of three kinds; strings of up to several pages, so that a set spans more than one page of the log
// and a torn write would show as a wrong length or a wrong byte.
std::string textFor(int i) {
    std::string text = "v" + std::to_string(i) + ":";
    size_t length = 10 + static_cast<size_t>(i * 997) % 9000;
    for (size_t n = 0; text.size() < length; ++n)
        text += static_cast<char>('a' + (i + n) % 26);
    return text;
}

void writeOne(Settings& settings, int i) {
    switch (i % 3) {
        case 0:
            settings.setStringForKey(keyFor(i), textFor(i));
            break;
        case 1:
            settings.setIntegerForKey(keyFor(i), i * 31);
            break;
        default:
            settings.setBoolForKey(keyFor(i), i % 2 == 0);
            break;
    }
}

// True when key i holds exactly what writeOne wrote.
bool isIntact(const Settings& settings, int i) {
    if (!settings.hasKey(keyFor(i)))
        return false;
    switch (i % 3) {
        case 0:
            return settings.getStringForKey(keyFor(i), "") == textFor(i);
        case 1:
            return settings.getIntegerForKey(keyFor(i), -1) == i * 31;
        default: {
            bool expected = i % 2 == 0;
            return settings.getBoolForKey(keyFor(i), !expected) == expected;
        }
    }
}

[[noreturn]] void runWriter(const std::string& path, int first, int reportFd) {
    engine::setLogToStderr(false);
    Settings& settings = Settings::instance();
    if (!settings.open(path))
        _exit(2);
    for (int i = first; i < first + 2000000; ++i) {
        writeOne(settings, i);
        settings.setIntegerForKey("counter", i);
        if (::write(reportFd, &i, sizeof i) != sizeof i)
            _exit(3);
    }
    _exit(0);
}

// Starts a writer from index first, kills it once it has reported killAfter sets, and returns the last index
// it reported (-1 if none).
int writeUntilKilled(const std::string& path, int first, int killAfter) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        runWriter(path, first, fds[1]);
    }
    ::close(fds[1]);
    int last = -1;
    int reported = 0;
    bool killed = false;
    char buffer[4096];
    size_t pending = 0;
    for (;;) {
        ssize_t got = ::read(fds[0], buffer + pending, sizeof buffer - pending);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending += static_cast<size_t>(got);
        size_t whole = pending / sizeof(int) * sizeof(int);
        for (size_t at = 0; at < whole; at += sizeof(int)) {
            std::memcpy(&last, buffer + at, sizeof(int));
            ++reported;
        }
        std::memmove(buffer, buffer + whole, pending - whole);
        pending -= whole;
        if (!killed && reported >= killAfter) {
            ::kill(child, SIGKILL);
            killed = true;  // go on reading: what it reported before dying was acknowledged
        }
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself: " << status;
    return last;
}

TEST(SettingsCrash, AWriterKilledMidWayLosesAtMostItsLastSet) {
    storage_test::ScratchDir dir;
    const std::string path = dir.file("settings.db");
    Settings& settings = Settings::instance();
    settings.resetForTests();  // no connection may cross the fork

    std::vector<std::pair<int, int>> acknowledged;  // [first, last] of each round
    int first = 0;
    for (int killAfter : {150, 700, 40, 1500, 5, 300, 90, 1000, 20, 450}) {
        SCOPED_TRACE("kill after " + std::to_string(killAfter));
        int last = writeUntilKilled(path, first, killAfter);
        ASSERT_GE(last, first + killAfter - 1);
        acknowledged.push_back({first, last});

        storage_test::LogCapture logs;
        ASSERT_TRUE(settings.open(path));
        EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
        EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));

        // The last acknowledged value is there; the set in flight may or may not be.
        int counter = settings.getIntegerForKey("counter", -1);
        EXPECT_TRUE(counter == last || counter == last + 1) << counter << " after " << last;
        for (auto [from, to] : acknowledged)
            for (int i = from; i <= to; ++i)
                ASSERT_TRUE(isIntact(settings, i)) << keyFor(i);
        if (settings.hasKey(keyFor(last + 1))) {
            EXPECT_TRUE(isIntact(settings, last + 1));  // complete, never half a value
        } else {
            EXPECT_EQ(counter, last);
        }
        EXPECT_FALSE(settings.hasKey(keyFor(last + 2)));

        settings.resetForTests();
        first = last + 2;  // the next writer starts past the one that may be in flight
    }
}

}  // namespace
