#pragma once
// Internal: the network thread. One process-wide worker runs every transfer on one curl multi handle.
//
// Threading contract: jobs carry plain data only (no engine objects); their callbacks run on the network
// thread and may only post to the main thread. An owner (a client or a downloader) that goes away marks
// its TransferOwner closed: the worker then abandons that owner's transfers without calling back, and
// deliveries already posted find the owner gone on the main thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::net::detail {

// Shared by an owner, its jobs and its posted deliveries.
struct TransferOwner {
    std::atomic<bool> open{true};
    std::atomic<long> connectTimeoutMs{0};  // 0: no connect limit of our own
};

struct TransferOutcome {
    enum class Failure { None, Refused, Connect, TimeLimit, TooLarge, Network, File, Status };
    Failure failure = Failure::None;
    long status = 0;    // the status line received (also kept for failures, e.g. a cut body after 200)
    std::string body;   // memory jobs: the whole body when completed
    std::string error;  // why it failed
    int curlCode = 0;
    bool completed() const { return failure == Failure::None; }
};

struct TransferJob {
    std::string url;
    std::shared_ptr<TransferOwner> owner;
    size_t maxBytes = 0;
    long timeLimitMs = 0;
    // Empty: the body is kept in memory. Otherwise the body goes to a temporary file beside this path,
    // which is renamed onto it only when the transfer completed with status 200.
    std::string filePath;
    // Network thread. Throttled; never after done.
    std::function<void(int64_t total, int64_t now)> progress;
    // Network thread, exactly once unless the owner closed first.
    std::function<void(TransferOutcome)> done;
};

class TransferWorker {
  public:
    static TransferWorker& shared();
    TransferWorker();
    ~TransferWorker();  // abandons everything and joins the thread
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Any thread, also from a job's callback.
    void submit(TransferJob job);
    // Makes the worker look at closed owners now rather than at its next periodic check.
    void wake();
    // The same for owners that may outlive the shared worker at exit: does nothing once it is gone.
    static void wakeShared();

  private:
    struct Transfer;
    void run();
    void start(TransferJob job, std::vector<std::unique_ptr<Transfer>>& active);
    void finish(Transfer& transfer, TransferOutcome outcome);
    void discard(Transfer& transfer);

    void* multi_ = nullptr;  // CURLM*
    std::mutex mutex_;
    std::vector<TransferJob> incoming_;
    bool stopping_ = false;
    std::thread thread_;
};

// Any thread: hands a completion to the frame loop, counted by completionsWaiting() until it runs.
void postCompletion(std::function<void()> task);
// Seconds as a timeout in milliseconds; 0 for anything not positive and finite.
long toMilliseconds(double seconds);
// Main thread: in-flight accounting of requests and batches.
void transferStarted();
void transferEnded();

}  // namespace engine::net::detail
