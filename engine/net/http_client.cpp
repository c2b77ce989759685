/*
 * Sends GET requests through the shared transfer worker and brings their results back to the main
 * thread. send() stores the request in pending_ under a fresh id and submits a job that knows only
 * the id; the job's completion posts a delivery, which finds the entry again, removes it, fills a
 * response and calls the request's callback. The link between client and jobs outlives the client,
 * so the destructor can cut off late deliveries by clearing and closing it.
 */
#include "engine/net/http_client.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/net/transfer_worker.h"
#include "engine/net/transfers.h"

namespace engine {
namespace net::detail {

// Shared by the client, its jobs on the network thread and its posted deliveries. `client` is read and
// written on the main thread only; it is null once the client is gone, so late deliveries are dropped.
struct ClientLink : TransferOwner {
    HttpClient* client = nullptr;

    static void deliver(const std::shared_ptr<ClientLink>& link, uint64_t id, TransferOutcome outcome) {
        postCompletion([link, id, outcome = std::move(outcome)]() mutable {
            if (link->client)
                link->client->deliver(id, std::move(outcome));
        });
    }
};

}  // namespace net::detail

namespace {
constexpr double kDefaultConnectTimeoutSeconds = 10;

std::unique_ptr<HttpClient>& instanceSlot() {
    // The worker is made first so that it outlives the instance at exit.
    net::detail::TransferWorker::shared();
    static std::unique_ptr<HttpClient> slot;
    return slot;
}
}  // namespace

HttpRequest* HttpRequest::create() {
    return makeRef<HttpRequest>();
}

HttpClient* HttpClient::getInstance() {
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<HttpClient>();
    return slot.get();
}

void HttpClient::destroyInstance() {
    instanceSlot().reset();
}

HttpClient::HttpClient() : link_(std::make_shared<net::detail::ClientLink>()) {
    link_->client = this;
    setTimeoutForConnect(kDefaultConnectTimeoutSeconds);
}

HttpClient::~HttpClient() {
    link_->client = nullptr;
    link_->open = false;
    // Queued deliveries will find no client and so never reach transferEnded(), which leaves the
    // matching calls to be made here, one for each request still pending.
    for (size_t i = 0; i < pending_.size(); ++i)
        net::detail::transferEnded();
    pending_.clear();
    net::detail::TransferWorker::wakeShared();
}

void HttpClient::setTimeoutForConnect(double seconds) {
    link_->connectTimeoutMs = net::detail::toMilliseconds(seconds);
    net::detail::TransferWorker::wakeShared();
}

double HttpClient::getTimeoutForConnect() const {
    return static_cast<double>(link_->connectTimeoutMs) / 1000.0;
}

void HttpClient::send(HttpRequest* request) {
    if (!request)
        return;
    Trace::emit("http", {{"url", request->getUrl()}, {"tag", request->getTag()}});
    uint64_t id = nextId_++;
    // The map's reference keeps the request alive while the job runs. Sending the same request
    // twice makes two entries, and two completions.
    pending_.emplace(id, RefPtr<HttpRequest>(request));
    net::detail::transferStarted();

    // A refusal takes the same posted route as a real transfer, so the caller's handler is not
    // entered from inside send().
    if (!net::isAllowedUrl(request->getUrl())) {
        net::detail::TransferOutcome refused;
        refused.failure = net::detail::TransferOutcome::Failure::Refused;
        refused.error = "refused address (only http and https): " + request->getUrl();
        net::detail::ClientLink::deliver(link_, id, std::move(refused));
        return;
    }
    net::detail::TransferJob job;
    job.url = request->getUrl();
    job.owner = link_;
    job.maxBytes = net::limits().maxBodyBytes;
    job.timeLimitMs = std::max(1L, net::detail::toMilliseconds(net::limits().requestTimeLimitSeconds));
    job.done = [link = link_, id](net::detail::TransferOutcome outcome) {
        net::detail::ClientLink::deliver(link, id, std::move(outcome));
    };
    net::detail::TransferWorker::shared().submit(std::move(job));
}

void HttpClient::deliver(uint64_t id, net::detail::TransferOutcome outcome) {
    auto entry = pending_.find(id);
    if (entry == pending_.end())
        return;
    // Taken out of the map before the handler runs: the local reference keeps the request alive,
    // and a client destroyed by the handler no longer counts it a second time.
    RefPtr<HttpRequest> request = std::move(entry->second);
    pending_.erase(entry);
    net::detail::transferEnded();

    HttpResponse* response = makeRef<HttpResponse>(request.get());
    if (!response)
        return;
    bool completed = outcome.completed();
    response->setSucceed(completed);
    // A complete 404 gives success, 404 and its body; a transfer cut after a 200 status line gives
    // failure, 0 and no body.
    response->setResponseCode(completed ? outcome.status : 0);
    if (completed)
        response->setResponseData(std::vector<char>(outcome.body.begin(), outcome.body.end()));
    response->setErrorBuffer(std::move(outcome.error));
    if (!completed) {
        log("HTTP GET %s (%s) failed: %s", request->getUrl().c_str(), request->getTag().c_str(),
            response->getErrorBuffer().c_str());
    }
    // The handler may destroy this client: nothing here touches it afterwards.
    HttpRequest::ResponseCallback callback = request->getResponseCallback();
    if (callback)
        callback(this, response);
}

}  // namespace engine
