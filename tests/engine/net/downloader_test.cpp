/*
 * Runs download batches against small servers on this machine and checks which reports arrive, in
 * which order, and which files are left on disk. The fixture makes a temporary directory the
 * writable path and turns the success, error and progress callbacks into lines of one list, so
 * order can be compared across all three. A test starts a batch, pumps until no batch is pending
 * and then compares the list and the directory. Limits and the writable path are shared by the
 * whole process, so they are saved before each test and put back after it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/director.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/net.h"
#include "local_servers.h"

using namespace engine;
using namespace engine::net;
using nettest::pumpFor;
using nettest::pumpUntil;

namespace {

// A file that can't be opened gives an empty string, so whether a file exists has to be checked
// through the directory's entries.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read or replaced at once. Earlier content is overwritten.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every report in the order it arrived, as one line each.
class DownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::Director::instance().reset();
        // Both settings are saved before anything is changed, as TearDown can only restore what
        // was read here.
        savedLimits_ = limits();
        savedWritable_ = engine::Files::instance().writablePath();
        // Must point at the temporary directory before a batch starts, because storage paths
        // outside the writable path are refused.
        engine::Files::instance().setWritablePath(dir_.path());
        downloader_ = Downloader::create();
        downloader_->setSuccessCallback(
            [this](const std::string& url, const std::string& path, const std::string& id) {
                // The report for a whole batch comes through this callback too, with empty address
                // and path. That gives "success", three spaces and the batch id.
                reports_.push_back("success " + url + " " + path + " " + id);
            });
        downloader_->setErrorCallback([this](const DownloadError& error) {
            reports_.push_back("error " + error.url + " " + error.customId);
            // The line shows the order; the full error is kept beside it for its code, status and
            // message.
            errors_.push_back(error);
        });
        downloader_->setProgressCallback(
            [this](int64_t total, int64_t now, const std::string& url, const std::string&) {
                progress_.push_back({total, now});
                reports_.push_back("progress " + url);
            });
    }
    void TearDown() override {
        // The downloader goes first, while the fixture its callbacks write to is still whole and
        // the test's own limits still apply.
        downloader_.reset();
        setLimits(savedLimits_);
        engine::Files::instance().setWritablePath(savedWritable_);
        pumpFor(0.01);
        // A test that leaves a transfer running fails here instead of disturbing the next one.
        EXPECT_EQ(transfersInFlight(), 0);
    }

    // Joins without adding a separator, so the directory's path must end in one. Names such as
    // "../adImage.png" pass through unchanged, which the refusal test relies on.
    std::string path(const std::string& name) const { return dir_.path() + name; }

    // Starts one batch; each unit's custom id is its address, as the promotion code does.
    void start(const std::vector<std::pair<std::string, std::string>>& urlAndPath,
               const std::string& batchId) {
        DownloadUnits units;
        // Units are keyed by address: if one address is listed twice, the later storage path wins
        // and a single unit remains.
        for (auto& [url, storage] : urlAndPath)
            units[url] = DownloadUnit{url, storage, url};
        downloader_->batchDownloadAsync(units, batchId);
    }

    bool finished() { return downloader_->pendingBatches() == 0; }

    // Progress may be reported a varying number of times per file, so exact comparisons leave it
    // out. The search is anchored at position 0 and drops only lines that begin with the word, not
    // those with it in an address.
    std::vector<std::string> withoutProgress() const {
        std::vector<std::string> out;
        for (auto& r : reports_)
            if (r.rfind("progress", 0) != 0)
                out.push_back(r);
        return out;
    }

    nettest::TempDir dir_;
    Limits savedLimits_;
    std::string savedWritable_;
    std::shared_ptr<Downloader> downloader_;
    std::vector<std::string> reports_;
    std::vector<DownloadError> errors_;
    // Pairs of the expected total and the bytes received so far.
    std::vector<std::pair<int64_t, int64_t>> progress_;
};

// Each file is reported with its own id, and the batch id follows once all units have succeeded.
TEST_F(DownloaderTest, AGoodBatchReportsEachFileThenTheBatch) {
    nettest::LocalHttpServer server;
    std::string a = server.url("/picture/a.png?n=3000"), b = server.url("/picture/b.png?n=5000");
    start({{a, path("adImage.png")}, {b, path("newImage.png")}}, "promotionLoader");
    // Starting a batch must not call back from inside the call.
    EXPECT_TRUE(reports_.empty());
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    EXPECT_EQ(withoutProgress(),
              (std::vector<std::string>{"success " + a + " " + path("adImage.png") + " " + a,
                                        "success " + b + " " + path("newImage.png") + " " + b,
                                        "success   promotionLoader"}));
    EXPECT_EQ(readFile(path("adImage.png")), nettest::LocalHttpServer::pictureBytes(3000));
    EXPECT_EQ(readFile(path("newImage.png")), nettest::LocalHttpServer::pictureBytes(5000));
    // No temporary file may remain beside the two finished ones.
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"adImage.png", "newImage.png"}));
    // A file with a known length reports its progress at least once, complete, before its success.
    ASSERT_FALSE(progress_.empty());
    // The first report concerns the 3000 byte file and already shows it complete: total 3000,
    // received 3000.
    EXPECT_EQ(progress_.front(), (std::pair<int64_t, int64_t>{3000, 3000}));
    EXPECT_EQ(reports_.front(), "progress " + a);
}

TEST_F(DownloaderTest, OneGoodAndOneFailingUnitReportInOrderAndLeaveNoPartialFile) {
    nettest::LocalHttpServer server;
    std::string good = server.url("/picture/a.png"), missing = server.url("/missing");
    // Units run in address order: "/missing" comes before "/picture/a.png", so the batch ends with the good
    // file's success and, having had a failure, with no batch report.
    start({{good, path("adImage.png")}, {missing, path("exitImage.png")}}, "exitLoader");
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    EXPECT_EQ(withoutProgress(),
              (std::vector<std::string>{"error " + missing + " " + missing,
                                        "success " + good + " " + path("adImage.png") + " " + good}));
    ASSERT_EQ(errors_.size(), 1u);
    // An answer of 404 counts as a failed download, and the error carries the status and the path
    // that was not written.
    EXPECT_EQ(errors_[0].code, DownloadError::Code::HttpStatus);
    EXPECT_EQ(errors_[0].httpStatus, 404);
    EXPECT_EQ(errors_[0].storagePath, path("exitImage.png"));
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{"adImage.png"});
}

// A new picture replaces the old one only when it has arrived whole, so a failure at any point
// leaves the earlier file as it was.
TEST_F(DownloaderTest, ACutOrOversizedDownloadLeavesThePreviousPictureUntouched) {
    nettest::ResettingServer resetting(9000, 4000);  // under the cap, cut short
    nettest::LocalHttpServer server;
    Limits small = limits();
    // The cap lies between the cases: the 9000 byte answer fits and can only fail by being cut,
    // while 10001 bytes is one too many.
    small.maxDownloadBytes = 10000;
    setLimits(small);
    // The two oversized cases differ in how the excess shows: one is a single byte over, the other
    // is sent in chunks and far beyond the cap.
    struct Case {
        std::string url;
        DownloadError::Code code;
    } cases[] = {
        {resetting.url("/adImage.png"), DownloadError::Code::Network},
        {server.url("/picture/big.png?n=10001"), DownloadError::Code::TooLarge},
        {server.url("/big-chunked?n=300000"), DownloadError::Code::TooLarge},
    };
    writeFile(path("adImage.png"), "old picture");
    for (const Case& c : cases) {
        reports_.clear();
        errors_.clear();
        start({{c.url, path("adImage.png")}}, "promotionLoader");
        ASSERT_TRUE(pumpUntil([&] { return finished(); })) << c.url;
        // A batch with a failed unit ends without a batch report, so the error is the only line.
        EXPECT_EQ(withoutProgress(), std::vector<std::string>{"error " + c.url + " " + c.url});
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].code, c.code) << c.url << ": " << errors_[0].message;
        EXPECT_EQ(readFile(path("adImage.png")), "old picture") << c.url;
        // The directory is compared as well, since a leftover temporary file would not change the
        // old picture.
        EXPECT_EQ(dir_.entries(), std::vector<std::string>{"adImage.png"}) << c.url;
    }
}

TEST_F(DownloaderTest, RefusedAddressesAndStoragePathsAreReportedInTheNextFrame) {
    nettest::LocalHttpServer server;
    // The temporary directory object is gone after this statement; only its path is needed, as a
    // place outside the writable one.
    std::string outside = nettest::TempDir().path() + "x.png";
    // The first two rows are refused for their address. The second of them starts as a plain http
    // address, so the check also covers where the server leads. The others are refused for their
    // path: outside the directory, climbing out of it, in a subdirectory, without a file name, and
    // relative.
    struct Case {
        std::string url;
        std::string storage;
        DownloadError::Code code;
    } cases[] = {
        {"file:///etc/hostname", path("adImage.png"), DownloadError::Code::InvalidUrl},
        {server.url("/to-file"), path("adImage.png"), DownloadError::Code::InvalidUrl},
        {server.url("/picture/a.png"), outside, DownloadError::Code::InvalidStoragePath},
        {server.url("/picture/a.png"), path("../adImage.png"), DownloadError::Code::InvalidStoragePath},
        {server.url("/picture/a.png"), path("sub/adImage.png"), DownloadError::Code::InvalidStoragePath},
        {server.url("/picture/a.png"), path(""), DownloadError::Code::InvalidStoragePath},
        {server.url("/picture/a.png"), "adImage.png", DownloadError::Code::InvalidStoragePath},
    };
    for (const Case& c : cases) {
        errors_.clear();
        start({{c.url, c.storage}}, "thumbLoader");
        EXPECT_TRUE(errors_.empty());  // never inside the call
        ASSERT_TRUE(pumpUntil([&] { return finished(); })) << c.url;
        ASSERT_EQ(errors_.size(), 1u) << c.url << " " << c.storage;
        EXPECT_EQ(errors_[0].code, c.code) << c.url << " " << c.storage << ": " << errors_[0].message;
    }
    EXPECT_TRUE(dir_.entries().empty());
}

TEST_F(DownloaderTest, TheConnectionTimeoutSetAfterStartingApplies) {
    // Connections to this server never complete, so nothing but the connection timeout can end the
    // download.
    nettest::FullBacklog backlog;
    std::string url = backlog.url("/adImage.png");
    start({{url, path("adImage.png")}}, "promotionLoader");
    // Set after the batch has started, so the value must reach a transfer that is already under
    // way. 0.3 s appears as 300 ms in the message.
    downloader_->setConnectionTimeout(0.3);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].code, DownloadError::Code::Network);
    EXPECT_NE(errors_[0].message.find("connect timed out after 300 ms"), std::string::npos)
        << errors_[0].message;
    EXPECT_TRUE(dir_.entries().empty());
}

TEST_F(DownloaderTest, DestroyingTheDownloaderDropsItsReportsAndItsTemporaryFile) {
    nettest::LocalHttpServer server;
    nettest::SilentListener silent;
    start({{server.url("/hold"), path("adImage.png")}}, "promotionLoader");
    // The second server never answers, so there are two batches pending in different states when
    // the downloader is destroyed.
    start({{silent.url("/exitImage.png"), path("exitImage.png")}}, "exitLoader");
    // The held download has begun writing its temporary file.
    ASSERT_TRUE(pumpUntil([&] { return !dir_.entries().empty(); }));
    EXPECT_EQ(transfersInFlight(), 2);
    downloader_.reset();
    // Transfers stop counting as soon as the owner is gone, though the temporary file may take a
    // little longer to disappear.
    EXPECT_EQ(transfersInFlight(), 0);
    EXPECT_TRUE(pumpUntil([&] { return dir_.entries().empty(); }, 5));
    // Gives a late report time to arrive, since an empty list checked at once would prove little.
    pumpFor(0.2);
    EXPECT_EQ(withoutProgress(), std::vector<std::string>{});
}

TEST_F(DownloaderTest, EachUnitIsTracedWhenTheBatchStarts) {
    nettest::LocalHttpServer server;
    std::vector<engine::TraceEvent> traced;
    int sink = engine::Trace::addSink([&](const engine::TraceEvent& e) {
        if (e.name == "download")
            traced.push_back(e);
    });
    std::string a = server.url("/picture/a.png"), b = server.url("/picture/b.png");
    // The units are given with `b` first, yet the trace shows `a` first, because units run in
    // address order.
    start({{b, path("newImage.png")}, {a, path("adImage.png")}}, "thumbLoader");
    // Removed before any pumping, so both events must have been sent during the call that started
    // the batch.
    engine::Trace::removeSink(sink);
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0].str("url"), a);
    EXPECT_EQ(traced[0].str("path"), path("adImage.png"));
    EXPECT_EQ(traced[1].str("url"), b);
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
}

// With no units nothing can fail, so the batch counts as a success. Its report still waits until
// the call has returned.
TEST_F(DownloaderTest, AnEmptyBatchStillReportsTheBatch) {
    downloader_->batchDownloadAsync({}, "exitLoader");
    EXPECT_TRUE(reports_.empty());
    ASSERT_TRUE(pumpUntil([&] { return finished(); }));
    EXPECT_EQ(reports_, std::vector<std::string>{"success   exitLoader"});
}

}  // namespace
