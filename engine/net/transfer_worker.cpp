/*
 * Runs transfers on one network thread that drives a curl multi handle. submit() queues a job
 * under the mutex and wakes the thread; run() takes the queue, opens each job with start(), lets
 * curl move data, and ends transfers through finish(), which reports to the job's done, or
 * discard(), which reports nothing. Only that thread touches the transfers and their files, so
 * they need no lock. The functions at the end carry results to the main thread and keep the counts
 * that a host can read or wait on.
 */
#include "engine/net/transfer_worker.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/director.h"
#include "engine/net/transfers.h"

namespace engine::net::detail {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr long kIdlePollMs = 10000;  // nothing to do: sleep until woken
constexpr long kBusyPollMs = 100;    // transfers running: look at closed owners this often
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

long millisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void syncDirectory(const fs::path& directory) {
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // makes the rename durable; the file is complete either way
    ::close(fd);
}

std::string systemError(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}
}  // namespace

// State of one job while curl works on it. Curl holds this object's address for its callbacks and
// error buffer, so it lives behind a unique_ptr and must not move. It has no destructor of its
// own: finish() or discard() must release the handle and file before it is dropped.
struct TransferWorker::Transfer {
    TransferJob job;
    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string body;
    FILE* file = nullptr;
    std::string tempPath;
    size_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    bool connected = false;
    Clock::time_point started = Clock::now();
    Clock::time_point lastProgress = Clock::now();
    int64_t lastProgressBytes = -1;

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        // The whole chunk is rejected, not just the excess: with a cap of 1000 and 900 received, a
        // chunk of 200 writes nothing, while one of 100 is accepted. This also catches bodies that
        // announced no length.
        if (self->received + bytes > self->job.maxBytes) {
            self->tooLarge = true;
            return 0;  // anything but `bytes` aborts the transfer
        }
        self->received += bytes;
        if (self->file) {
            if (std::fwrite(data, 1, bytes, self->file) != bytes) {
                self->writeFailed = true;
                return 0;
            }
        } else {
            self->body.append(data, bytes);
        }
        return bytes;
    }

    // Curl calls this once the connection is up, TLS included, or an existing one is reused, just
    // before the request goes out. It ends the connect limit that run() checks.
    static int onConnected(void* user, char*, char*, int, int) {
        static_cast<Transfer*>(user)->connected = true;
        return CURL_PREREQFUNC_OK;
    }

    static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* self = static_cast<Transfer*>(user);
        if (!self->job.progress || now <= 0 || now == self->lastProgressBytes)
            return 0;
        // Reports at most once per interval, except for the last bytes: of 1000, 400 arriving
        // after 50 ms is held back but 1000 at 60 ms goes through. With an unknown total of 0 that
        // exception does not apply.
        if (Clock::now() - self->lastProgress < kProgressInterval && now != total)
            return 0;
        self->lastProgress = Clock::now();
        self->lastProgressBytes = now;
        self->job.progress(total, now);
        return 0;
    }
};

namespace {
std::atomic<TransferWorker*> sharedWorker{nullptr};
}

TransferWorker& TransferWorker::shared() {
    static TransferWorker worker;
    sharedWorker = &worker;
    return worker;
}

void TransferWorker::wakeShared() {
    // Null before the worker exists and once its destructor has begun; waking must not create one.
    if (TransferWorker* worker = sharedWorker)
        worker->wake();
}

TransferWorker::TransferWorker() {
    // Completions post to the director's scheduler: make sure it exists first, so that it is destroyed
    // after this worker at exit.
    Director::instance();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
}

TransferWorker::~TransferWorker() {
    if (sharedWorker == this)
        sharedWorker = nullptr;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable())
        thread_.join();
    // Only after the join: run() removes its remaining easy handles from the multi handle on its
    // way out. Jobs still queued are dropped without a call to done.
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void TransferWorker::submit(TransferJob job) {
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(job));
    }
    wake();
}

void TransferWorker::wake() {
    // A wake sent while the thread is not polling is remembered by curl and ends its next poll at
    // once, so a job queued between taking the queue and sleeping is not left waiting.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void TransferWorker::start(TransferJob job, std::vector<std::unique_ptr<Transfer>>& active) {
    auto transfer = std::make_unique<Transfer>();
    transfer->job = std::move(job);
    Transfer& t = *transfer;
    // Before anything is opened: a closed owner wants neither the file nor a call to done.
    if (!t.job.owner->open)
        return;
    if (!isAllowedUrl(t.job.url)) {
        TransferOutcome refused;
        refused.failure = TransferOutcome::Failure::Refused;
        refused.error = "refused address (only http and https): " + t.job.url;
        finish(t, std::move(refused));
        return;
    }
    if (!t.job.filePath.empty()) {
        // A hidden temporary name in the same folder, so the rename onto the target is atomic.
        fs::path target(t.job.filePath);
        std::string pattern =
            (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
        int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            ::fchmod(fd, 0644);  // mkostemp makes 0600; these are ordinary pictures
        if (fd < 0 || !(t.file = ::fdopen(fd, "wb"))) {
            TransferOutcome failed;
            failed.failure = TransferOutcome::Failure::File;
            // Built before close and unlink, which could change errno. t.file is still null, so
            // finish() will only report.
            failed.error = systemError("cannot create a temporary file beside", t.job.filePath);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(pattern.c_str());
            }
            finish(t, std::move(failed));
            return;
        }
        t.tempPath = pattern;
    }

    CURL* easy = curl_easy_init();
    t.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, t.job.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A pending name lookup must not hold up abandoning a transfer.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // isAllowedUrl saw only the first address; this holds redirects to the same schemes.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "LullabyLane");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, t.job.timeLimitMs));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.job.maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
    if (t.job.progress) {
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    }
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    active.push_back(std::move(transfer));
}

namespace {
TransferOutcome outcomeOf(CURLcode code, long status, bool tooLarge, bool writeFailed, size_t maxBytes,
                          long timeLimitMs, const char* errorBuffer) {
    TransferOutcome outcome;
    outcome.status = status;
    outcome.curlCode = static_cast<int>(code);
    std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    using Failure = TransferOutcome::Failure;
    // The flags come before the code, because an abort from onData reaches here as a plain write
    // error and would otherwise be filed under Network. An HTTP status such as 404 is not a
    // failure at this point; finish() makes it one for file downloads only.
    if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        outcome.failure = Failure::TooLarge;
        outcome.error = "body larger than " + std::to_string(maxBytes) + " bytes";
    } else if (writeFailed) {
        outcome.failure = Failure::File;
        outcome.error = "cannot write the downloaded data";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        outcome.failure = Failure::TimeLimit;
        outcome.error = "no complete answer within " + std::to_string(timeLimitMs) + " ms: " + detail;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        outcome.failure = Failure::Refused;
        outcome.error = "refused address (only http and https): " + detail;
    } else if (code != CURLE_OK) {
        outcome.failure = Failure::Network;
        outcome.error = detail;
    }
    return outcome;
}
}  // namespace

void TransferWorker::finish(Transfer& t, TransferOutcome outcome) {
    if (t.easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.file) {
        // Data is forced to disk before the rename, so the new name is not put on content still
        // only in memory. fclose runs even when the flush failed.
        bool closedCleanly = std::fflush(t.file) == 0 && ::fsync(fileno(t.file)) == 0;
        closedCleanly = std::fclose(t.file) == 0 && closedCleanly;
        t.file = nullptr;
        // From here each step runs only if the earlier ones succeeded, so the first failure is the
        // one reported. A complete 404 page fails here, its temporary file is removed and the
        // target stays as it was.
        if (outcome.completed() && outcome.status != 200) {
            outcome.failure = TransferOutcome::Failure::Status;
            outcome.error = "HTTP status " + std::to_string(outcome.status);
        }
        if (outcome.completed() && !closedCleanly) {
            outcome.failure = TransferOutcome::Failure::File;
            outcome.error = systemError("cannot write", t.tempPath);
        }
        if (outcome.completed() && std::rename(t.tempPath.c_str(), t.job.filePath.c_str()) != 0) {
            outcome.failure = TransferOutcome::Failure::File;
            outcome.error = systemError("cannot move the download into place at", t.job.filePath);
        }
        if (outcome.completed())
            syncDirectory(fs::path(t.job.filePath).parent_path());
        if (!outcome.completed())
            ::unlink(t.tempPath.c_str());
    }
    if (!outcome.completed())
        outcome.body.clear();
    if (t.job.owner->open && t.job.done)
        t.job.done(std::move(outcome));
}

// Used when the owner has closed or the worker is stopping: everything is released, the partial
// file removed and done not called.
void TransferWorker::discard(Transfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.file) {
        std::fclose(t.file);
        t.file = nullptr;
        ::unlink(t.tempPath.c_str());
    }
}

void TransferWorker::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Transfer>> active;
    auto drop = [&active](Transfer* t) {
        std::erase_if(active, [t](const std::unique_ptr<Transfer>& p) { return p.get() == t; });
    };
    for (;;) {
        std::vector<TransferJob> fresh;
        {
            // Held only while taking the queue: done callbacks run from this thread can call
            // submit(), which locks the same mutex.
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            fresh.swap(incoming_);
        }
        for (TransferJob& job : fresh)
            start(std::move(job), active);

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            char* privateData = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
            auto* t = reinterpret_cast<Transfer*>(privateData);
            // Copied now, because finish() removes the handle and the message is not valid after
            // that.
            CURLcode code = message->data.result;
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            TransferOutcome outcome = outcomeOf(code, status, t->tooLarge, t->writeFailed, t->job.maxBytes,
                                                t->job.timeLimitMs, t->errorBuffer);
            if (outcome.completed())
                outcome.body = std::move(t->body);
            finish(*t, std::move(outcome));
            drop(t);
        }

        long waitMs = active.empty() ? kIdlePollMs : kBusyPollMs;
        std::vector<Transfer*> ended;
        for (auto& transfer : active) {
            Transfer& t = *transfer;
            if (!t.job.owner->open) {
                discard(t);
                ended.push_back(&t);
                continue;
            }
            // Read anew on each pass, so a changed limit reaches transfers already connecting.
            // With a limit of 10000 ms and 9960 elapsed, the next sleep is cut to 40 ms.
            long connectLimit = t.job.owner->connectTimeoutMs;
            if (t.connected || connectLimit <= 0)
                continue;
            long elapsed = millisecondsSince(t.started);
            if (elapsed >= connectLimit) {
                TransferOutcome timedOut;
                timedOut.failure = TransferOutcome::Failure::Connect;
                timedOut.error = "connect timed out after " + std::to_string(connectLimit) + " ms";
                finish(t, std::move(timedOut));
                ended.push_back(&t);
                continue;
            }
            waitMs = std::min(waitMs, connectLimit - elapsed);
        }
        for (Transfer* t : ended)
            drop(t);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max(1L, waitMs)), nullptr);
    }
    for (auto& transfer : active)
        discard(*transfer);
}

// --- completions and the in-flight count

namespace {
std::mutex waitingMutex;
std::condition_variable waitingChanged;
int waiting = 0;  // guarded by waitingMutex
std::atomic<int> inFlight{0};
}  // namespace

void postCompletion(std::function<void()> task) {
    {
        // Counted and queued together, so a host that saw the count finds the task in the next frame.
        std::lock_guard lock(waitingMutex);
        // The task locks waitingMutex itself, so it cannot lower the count before ++waiting below
        // has run. This relies on performInMainThread queueing the task; run inline, it would lock
        // the mutex twice.
        Director::instance().getScheduler().performInMainThread([task = std::move(task)] {
            {
                std::lock_guard lock(waitingMutex);
                --waiting;
            }
            task();
        });
        ++waiting;
    }
    waitingChanged.notify_all();
}

// Calls must pair up with transferEnded(): one pair per request or per batch, however many files
// the batch has.
void transferStarted() {
    ++inFlight;
}
void transferEnded() {
    --inFlight;
}

// 2.5 gives 2500. Zero, negative, infinite and NaN inputs give 0, and so does a positive value
// that rounds below 1 ms, such as 0.0004.
long toMilliseconds(double seconds) {
    return seconds > 0 && std::isfinite(seconds) ? std::lround(seconds * 1000.0) : 0;
}

}  // namespace engine::net::detail

namespace engine::net {

int transfersInFlight() {
    return detail::inFlight;
}

int completionsWaiting() {
    std::lock_guard lock(detail::waitingMutex);
    return detail::waiting;
}

// Returns true at once if a completion is already queued, and false when the time runs out with
// none. It only waits: the tasks still run through the scheduler.
bool waitForCompletion(double maxSeconds) {
    std::unique_lock lock(detail::waitingMutex);
    auto limit = std::chrono::duration<double>(std::max(0.0, maxSeconds));
    return detail::waitingChanged.wait_for(lock, limit, [] { return detail::waiting > 0; });
}

}  // namespace engine::net
