/*
 * Tests the two ways the engine reaches its host: opening addresses and calling static Java
 * methods. The address tests compare the result of openURL with the trace events, the log lines
 * and the records left by a fake opener script. The Java tests send calls through JavaCalls and
 * look at what the installed side received. The opener, the switch that hands addresses to it and
 * the Java side are shared by the whole process, so a test that changes one puts it back before it
 * ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/platform.h"

namespace fs = std::filesystem;

namespace {

// A stand-in for the system opener: writes its arguments, one a line, to <dir>/args-<first argument's
// length>, so each call leaves its own file.
class FakeOpener {
  public:
    FakeOpener() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("lullaby-opener-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        script_ = dir_ / "opener";
        // The script writes the argument count, then each argument on its own line; called with
        // just abc, it leaves args-3 holding 1 and abc. It writes to a .tmp name and renames it,
        // so a waiting reader never sees half a record. The stream is a temporary, so the script
        // is closed before anything runs it.
        std::ofstream(script_) << "#!/bin/sh\n"
                                  "out=\""
                               << dir_.string()
                               << "/args-${#1}\"\n"
                                  "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
        // A newly written file is not executable, and the opener has to be.
        fs::permissions(script_, fs::perms::owner_all);
        engine::setSystemUrlOpener(script_.string());
    }
    // The settings go back first, so nothing can be sent to a script whose folder is being
    // deleted. As a destructor this also runs when an ASSERT leaves the test early.
    ~FakeOpener() {
        engine::setSystemUrlOpener("xdg-open");
        engine::setOpenUrlsWithSystem(false);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The name depends on the length alone, so addresses whose records must be told apart need
    // different lengths, like the 25, 21 and 18 characters of the three that must leave none.
    fs::path output(const std::string& url) const { return dir_ / ("args-" + std::to_string(url.size())); }
    // Waits (bounded) for the opener's record of `url`.
    std::string waitFor(const std::string& url) const {
        // Waits at most about five seconds. If no record appears, the result is an empty string,
        // so the comparison fails and the test does not hang.
        for (int i = 0; i < 500 && !fs::exists(output(url)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(output(url));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
    fs::path script_;
};

TEST(OpenUrl, EveryCallIsTracedAndOnlyWebAndStoreLinksAreAccepted) {
    engine::setLogToStderr(false);
    std::vector<std::string> traced;
    int sink = engine::Trace::addSink([&](const engine::TraceEvent& e) {
        if (e.name == "url")
            traced.push_back(e.str("url"));
    });
    // Besides plain links, the list tries an upper-case scheme, a store link, foreign schemes,
    // white space, a missing host and an empty text.
    struct Case {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://play.example/store/apps/details?id=com.example.app", true},
        {"HTTP://example.org/privacy", true},
        {"market://details?id=com.example.app", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"https://", false},
        {"", false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(engine::openURL(c.url), c.accepted) << c.url;
        // Refused addresses are expected in the trace too, so all nine must appear, in the order
        // of the calls.
        expected.push_back(c.url);
    }
    // The sink writes to a local vector by reference, so it has to go before the test returns.
    engine::Trace::removeSink(sink);
    EXPECT_EQ(traced, expected);
}

TEST(OpenUrl, TheSystemOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    FakeOpener opener;
    // Not handed over while the host has not asked for it, nor a store link, nor a refused address.
    std::string quiet = "https://example.org/quiet";
    // The result says that the address was accepted, even though no opener is started for it.
    EXPECT_TRUE(engine::openURL(quiet));
    engine::setOpenUrlsWithSystem(true);
    std::string store = "market://details?id=x";
    EXPECT_TRUE(engine::openURL(store));
    EXPECT_FALSE(engine::openURL("file:///etc/passwd"));

    // Full of characters a shell would act on: a separator, a variable that stands for white
    // space, command substitutions, a pipe and quotes. Had a shell parsed it, the touch command
    // would create the file pwned.
    std::string tricky =
        "https://example.org/p?a=1;touch${IFS}" + (opener.dir() / "pwned").string() + "&b=$(id)|`id`'\"";
    ASSERT_TRUE(engine::openURL(tricky));
    // The leading 1 is the argument count: the address arrived whole, not split into several
    // arguments.
    EXPECT_EQ(opener.waitFor(tricky), "1\n" + tricky + "\n");
    EXPECT_FALSE(fs::exists(opener.dir() / "pwned"));
    // The calls above ran before this one; had any been handed over, its record would be there by now.
    EXPECT_FALSE(fs::exists(opener.output(quiet)));
    EXPECT_FALSE(fs::exists(opener.output(store)));
    EXPECT_FALSE(fs::exists(opener.output("file:///etc/passwd")));
}

TEST(OpenUrl, AMissingOpenerIsLoggedAndReportedAsNotOpened) {
    engine::setLogToStderr(false);
    engine::setSystemUrlOpener("lullaby-no-such-opener");
    engine::setOpenUrlsWithSystem(true);
    std::vector<std::string> lines;
    int observer = engine::addLogObserver([&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(engine::openURL("https://example.org/privacy"));
    engine::removeLogObserver(observer);
    // Restored before the ASSERT below, which would leave the function on failure and skip
    // anything after it.
    engine::setOpenUrlsWithSystem(false);
    engine::setSystemUrlOpener("xdg-open");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("lullaby-no-such-opener"), std::string::npos);
}

// A Java side that knows one class and method, as a device's virtual machine would.
class OneMethodSide : public engine::JavaSide {
  public:
    bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                              const std::string& signature, const std::string& arg) override {
        // All three parts must match exactly. The signature is in JNI form: one String argument
        // and no result. Returning false tells the caller that no such method is known.
        if (className != "com/example/Helper" || methodName != "receive" ||
            signature != "(Ljava/lang/String;)V")
            return false;
        received.push_back(arg);
        return true;
    }
    std::vector<std::string> received;
};

TEST(JavaCalls, TheDefaultDesktopSideRecordsEveryCallInOrder) {
    // A null side brings back the default one, whatever was installed before.
    engine::JavaCalls::setSide(nullptr);
    auto recording = std::dynamic_pointer_cast<engine::RecordingJavaSide>(engine::JavaCalls::side());
    ASSERT_TRUE(recording);
    EXPECT_TRUE(engine::JavaCalls::callStaticVoidMethod("a/B", "m", "(Ljava/lang/String;)V", "one"));
    // Quotes and a non-ASCII letter check that the argument is passed on unchanged.
    EXPECT_TRUE(engine::JavaCalls::callStaticVoidMethod("a/B", "m", "(Ljava/lang/String;)V", "{\"é\":1}"));
    using Call = engine::RecordingJavaSide::Call;
    EXPECT_EQ(recording->calls(), (std::vector<Call>{{"a/B", "m", "(Ljava/lang/String;)V", "one"},
                                                     {"a/B", "m", "(Ljava/lang/String;)V", "{\"é\":1}"}}));
    recording->clear();
    EXPECT_TRUE(recording->calls().empty());
}

TEST(JavaCalls, AnInstalledSideAnswersAndReportsWhatItDoesNotKnow) {
    auto side = std::make_shared<OneMethodSide>();
    engine::JavaCalls::setSide(side);
    EXPECT_TRUE(engine::JavaCalls::callStaticVoidMethod("com/example/Helper", "receive",
                                                        "(Ljava/lang/String;)V", "hi"));
    EXPECT_FALSE(engine::JavaCalls::callStaticVoidMethod("com/example/Other", "receive",
                                                         "(Ljava/lang/String;)V", "x"));
    // Right class and method, but a signature taking an int, so the side must refuse it.
    EXPECT_FALSE(engine::JavaCalls::callStaticVoidMethod("com/example/Helper", "receive", "(I)V", "x"));
    EXPECT_EQ(side->received, std::vector<std::string>{"hi"});
    engine::JavaCalls::setSide(nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::RecordingJavaSide>(engine::JavaCalls::side()));
}

// A side that replaces itself while it is being called must stay alive until its call returns.
class SelfReplacingSide : public engine::JavaSide {
  public:
    bool callStaticVoidMethod(const std::string&, const std::string&, const std::string&,
                              const std::string& arg) override {
        // This drops the installed reference to the object. The write on the next line is valid
        // only because the caller holds a reference of its own for the length of the call.
        engine::JavaCalls::setSide(nullptr);
        last = arg;  // touches this object after it lost its last outside reference
        return true;
    }
    std::string last;
};

TEST(JavaCalls, ASideMayReplaceItselfDuringACall) {
    // The side is handed over as a temporary, so no variable in the test keeps it alive and hides
    // a missing reference.
    engine::JavaCalls::setSide(std::make_shared<SelfReplacingSide>());
    EXPECT_TRUE(engine::JavaCalls::callStaticVoidMethod("a/B", "m", "(Ljava/lang/String;)V", "bye"));
    // The replacement made during the call is still in place after it.
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::RecordingJavaSide>(engine::JavaCalls::side()));
}

}  // namespace
