/*
 * Fetches a batch of files by turning its units into a chain of jobs on the shared transfer
 * worker. batchDownloadAsync judges the units on the main thread and submits the first acceptable
 * one; a job's completion on the network thread then submits the next, so a batch has at most one
 * job out at a time. Results travel back as closures queued for the main thread, where they reach
 * the callbacks through a link that outlives the downloader. Destroying the downloader clears and
 * closes that link, which silences queued reports and lets the worker abandon its transfer.
 */
#include "engine/net/downloader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/net/transfer_worker.h"
#include "engine/net/transfers.h"
#include "engine/storage/writable.h"

namespace engine {
namespace net::detail {

// Shared by the downloader, its jobs and its posted reports. `downloader` is main-thread only and null
// once the downloader is gone, so late reports are dropped.
struct DownloaderLink : TransferOwner {
    Downloader* downloader = nullptr;

    // Main thread: runs `report` against the downloader if it still exists.
    template <class Report>
    static void post(const std::shared_ptr<DownloaderLink>& link, Report report) {
        // The downloader is looked up when the task runs, not when it is posted, so one destroyed
        // in between is seen as null.
        postCompletion([link, report = std::move(report)]() mutable {
            if (Downloader* d = link->downloader)
                report(*d);
        });
    }

    static void reportSuccess(Downloader& d, const std::string& url, const std::string& path,
                              const std::string& id) {
        Downloader::SuccessCallback callback = d.onSuccess_;  // the handler may destroy the downloader
        if (callback)
            callback(url, path, id);
    }
    static void reportError(Downloader& d, const DownloadError& error) {
        // Logged before the handler is looked at, so a failure leaves a trace even when no error
        // callback is set.
        log("download %s to %s failed: %s", error.url.c_str(), error.storagePath.c_str(),
            error.message.c_str());
        Downloader::ErrorCallback callback = d.onError_;
        if (callback)
            callback(error);
    }
    static void reportProgress(Downloader& d, int64_t total, int64_t now, const std::string& url,
                               const std::string& id) {
        Downloader::ProgressCallback callback = d.onProgress_;
        if (callback)
            callback(total, now, url, id);
    }
    // Lowers both counts together. The destructor ends whatever pendingBatches_ still holds, so a
    // batch must leave that count in the same step as the global one or it would be ended twice.
    static void batchEnded(Downloader& d) {
        --d.pendingBatches_;
        transferEnded();
    }
};

namespace {

struct BatchUnit {
    DownloadUnit unit;
    std::optional<DownloadError> refused;  // found on the main thread before anything started
};

// One running batch. Its units run one after another: the first from batchDownloadAsync, each next one
// from the previous one's completion on the network thread.
struct Batch {
    std::shared_ptr<DownloaderLink> link;
    std::string batchId;
    std::vector<BatchUnit> units;
    size_t maxBytes = 0;
    long timeLimitMs = 0;
    // Index of the unit now running or about to run. Touched by one thread at a time, because a
    // batch never has two jobs out at once.
    size_t next = 0;
    bool anyFailed = false;
};

DownloadError errorFor(const DownloadUnit& unit, DownloadError::Code code, std::string message) {
    DownloadError error;
    error.code = code;
    error.message = std::move(message);
    error.customId = unit.customId;
    error.url = unit.srcUrl;
    error.storagePath = unit.storagePath;
    return error;
}

// Only for failed outcomes. Connect, TimeLimit and Network all land in the default and become
// Network; the message keeps them apart.
DownloadError::Code codeFor(TransferOutcome::Failure failure) {
    using Failure = TransferOutcome::Failure;
    switch (failure) {
        case Failure::Refused:
            return DownloadError::Code::InvalidUrl;
        case Failure::TooLarge:
            return DownloadError::Code::TooLarge;
        case Failure::File:
            return DownloadError::Code::CreateFile;
        case Failure::Status:
            return DownloadError::Code::HttpStatus;
        default:
            return DownloadError::Code::Network;
    }
}

// The storage path must be the writable directory followed by a plain file name.
bool isWritableFilePath(const std::string& path) {
    // The strict size comparison refuses the bare directory: with a root of 8 characters, a path
    // of 8 fails and one of 13 leaves a 5-character name to check.
    std::string root = Files::instance().writablePath();
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           isPlainFileName(path.substr(root.size()));
}

void runNextUnit(const std::shared_ptr<Batch>& batch);

void unitFinished(const std::shared_ptr<Batch>& batch, const DownloadUnit& unit, TransferOutcome outcome) {
    if (outcome.completed()) {
        DownloaderLink::post(batch->link, [unit](Downloader& d) {
            DownloaderLink::reportSuccess(d, unit.srcUrl, unit.storagePath, unit.customId);
        });
    } else {
        batch->anyFailed = true;
        DownloadError error = errorFor(unit, codeFor(outcome.failure), std::move(outcome.error));
        error.curlCode = outcome.curlCode;
        error.httpStatus = outcome.status;
        DownloaderLink::post(batch->link, [error](Downloader& d) { DownloaderLink::reportError(d, error); });
    }
    ++batch->next;
    runNextUnit(batch);
}

// Walks over refused units without a job, reporting them in their turn, and stops at the first one
// to submit. With units A, refused B and C: A is submitted; its completion sets next to 1, B is
// reported, C is submitted; after C next is 3 and the batch end is posted. An empty batch goes
// straight to that end.
void runNextUnit(const std::shared_ptr<Batch>& batch) {
    while (batch->next < batch->units.size()) {
        BatchUnit& current = batch->units[batch->next];
        if (current.refused) {
            batch->anyFailed = true;
            DownloaderLink::post(batch->link, [error = *current.refused](Downloader& d) {
                DownloaderLink::reportError(d, error);
            });
            ++batch->next;
            continue;
        }
        TransferJob job;
        job.url = current.unit.srcUrl;
        job.owner = batch->link;
        job.maxBytes = batch->maxBytes;
        job.timeLimitMs = batch->timeLimitMs;
        job.filePath = current.unit.storagePath;
        job.progress = [link = batch->link, unit = current.unit](int64_t total, int64_t now) {
            DownloaderLink::post(link, [total, now, unit](Downloader& d) {
                DownloaderLink::reportProgress(d, total, now, unit.srcUrl, unit.customId);
            });
        };
        job.done = [batch, unit = current.unit](TransferOutcome outcome) {
            unitFinished(batch, unit, std::move(outcome));
        };
        TransferWorker::shared().submit(std::move(job));
        // Nothing may touch the batch after submit: the job can already have completed on the
        // network thread and advanced next.
        return;
    }
    DownloaderLink::post(batch->link, [ok = !batch->anyFailed, id = batch->batchId](Downloader& d) {
        // The count goes down first, because the success handler may destroy the downloader and d
        // with it.
        DownloaderLink::batchEnded(d);
        if (ok)
            DownloaderLink::reportSuccess(d, "", "", id);
    });
}

}  // namespace
}  // namespace net::detail

namespace {
constexpr double kDefaultConnectionTimeoutSeconds = 10;
}

std::shared_ptr<Downloader> Downloader::create() {
    return std::make_shared<Downloader>();
}

Downloader::Downloader() : link_(std::make_shared<net::detail::DownloaderLink>()) {
    net::detail::TransferWorker::shared();
    link_->downloader = this;
    setConnectionTimeout(kDefaultConnectionTimeoutSeconds);
}

Downloader::~Downloader() {
    link_->downloader = nullptr;
    link_->open = false;
    // Batch-end reports still queued will find no downloader, so their share of the in-flight
    // count is given back here.
    for (size_t i = 0; i < pendingBatches_; ++i)
        net::detail::transferEnded();
    net::detail::TransferWorker::wakeShared();
}

void Downloader::setConnectionTimeout(double seconds) {
    link_->connectTimeoutMs = net::detail::toMilliseconds(seconds);
    net::detail::TransferWorker::wakeShared();
}

double Downloader::getConnectionTimeout() const {
    return static_cast<double>(link_->connectTimeoutMs) / 1000.0;
}

void Downloader::batchDownloadAsync(const DownloadUnits& units, const std::string& batchId) {
    auto batch = std::make_shared<net::detail::Batch>();
    batch->link = link_;
    batch->batchId = batchId;
    batch->maxBytes = net::limits().maxDownloadBytes;
    // At least 1, since curl takes a timeout of 0 as no limit at all.
    batch->timeLimitMs = std::max(1L, net::detail::toMilliseconds(net::limits().downloadTimeLimitSeconds));
    for (const auto& [key, unit] : units) {
        Trace::emit("download", {{"url", unit.srcUrl}, {"path", unit.storagePath}});
        net::detail::BatchUnit entry{unit, std::nullopt};
        if (!net::isAllowedUrl(unit.srcUrl)) {
            entry.refused = net::detail::errorFor(unit, DownloadError::Code::InvalidUrl,
                                                  "refused address (only http and https): " + unit.srcUrl);
        } else if (!net::detail::isWritableFilePath(unit.storagePath)) {
            entry.refused =
                net::detail::errorFor(unit, DownloadError::Code::InvalidStoragePath,
                                      "not a file in the writable directory: " + unit.storagePath);
        }
        batch->units.push_back(std::move(entry));
    }
    // Counted before the chain starts, because an empty or wholly refused batch posts its end from
    // inside runNextUnit.
    ++pendingBatches_;
    net::detail::transferStarted();
    net::detail::runNextUnit(batch);
}

}  // namespace engine
