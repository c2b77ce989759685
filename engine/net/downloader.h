#pragma once
// The batch downloader: files fetched on the network thread into the writable directory, reports on the
// main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

namespace net::detail {
struct DownloaderLink;
}

struct DownloadUnit {
    std::string srcUrl;
    std::string storagePath;  // a path inside the writable directory
    std::string customId;     // handed back in this unit's reports
};
// Units keyed by source address; a batch runs and reports them one after another in key order.
using DownloadUnits = std::map<std::string, DownloadUnit>;

struct DownloadError {
    enum class Code {
        InvalidUrl,          // not an http or https address
        InvalidStoragePath,  // outside the writable directory, or no file name
        CreateFile,          // the temporary file could not be written or moved into place
        Network,             // connect, time limit, connection cut
        HttpStatus,          // the server answered with a status other than 200
        TooLarge,            // the file is larger than the download cap
    };
    Code code = Code::Network;
    int curlCode = 0;     // the transfer library's code, 0 when it was not involved
    long httpStatus = 0;  // the status line received, 0 when none
    std::string message;
    std::string customId;
    std::string url;
    std::string storagePath;
};

// One downloader; the game keeps it by shared handle. Destroying it drops every report still pending and
// abandons its transfers (their temporary files are removed). Main thread only.
//
// Reports, all on the main thread in a later frame than the batchDownloadAsync call:
//   - progress (bytes expected, 0 when unknown; bytes so far; url; custom id) now and then while a file
//     arrives;
//   - success (source address, storage path, custom id) for each file, after it has been moved into place;
//   - error (the failing unit) for each file that failed; the batch goes on with its next unit;
//   - once every unit of a batch has succeeded, success ("", "", batch identifier). A batch with a failed
//     unit ends with that unit's error report and no batch report: a failure is never reported as success.
// A file is written to a temporary name beside its storage path and renamed into place only when complete,
// so a failed or cut download leaves whatever was at the storage path before untouched.
class Downloader : public std::enable_shared_from_this<Downloader> {
  public:
    using SuccessCallback = std::function<void(const std::string& srcUrl, const std::string& storagePath,
                                               const std::string& customId)>;
    using ErrorCallback = std::function<void(const DownloadError& error)>;
    using ProgressCallback = std::function<void(int64_t totalBytes, int64_t downloadedBytes,
                                                const std::string& url, const std::string& customId)>;

    static std::shared_ptr<Downloader> create();
    Downloader();
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    void setSuccessCallback(SuccessCallback callback) { onSuccess_ = std::move(callback); }
    void setErrorCallback(ErrorCallback callback) { onError_ = std::move(callback); }
    void setProgressCallback(ProgressCallback callback) { onProgress_ = std::move(callback); }

    // Seconds allowed from the start of a file until its connection is up; applies to units that have not
    // connected yet, also those of batches already started. 0 leaves only the per-file time limit.
    void setConnectionTimeout(double seconds);
    double getConnectionTimeout() const;

    // Starts the batch; traced as `download` {url, path} for each unit.
    void batchDownloadAsync(const DownloadUnits& units, const std::string& batchId);

    // Batches started whose last report has not been delivered yet.
    size_t pendingBatches() const { return pendingBatches_; }

  private:
    friend struct net::detail::DownloaderLink;
    std::shared_ptr<net::detail::DownloaderLink> link_;
    SuccessCallback onSuccess_;
    ErrorCallback onError_;
    ProgressCallback onProgress_;
    size_t pendingBatches_ = 0;
};

}  // namespace engine
