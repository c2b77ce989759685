#pragma once
// The HTTP client: GET requests run on the network thread, completions come back on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class HttpClient;
class HttpResponse;
namespace net::detail {
struct ClientLink;
struct TransferOutcome;
}  // namespace net::detail

// One request. Retained by the client from send() until its completion has been delivered or dropped.
class HttpRequest : public Ref {
  public:
    enum class Type { GET };
    using ResponseCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

    HttpRequest() = default;
    static HttpRequest* create();  // autoreleased
    bool init() { return true; }

    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getUrl() const { return url_; }
    void setRequestType(Type type) { type_ = type; }
    Type getRequestType() const { return type_; }
    // Free text that the completion handler can read back; traced with the URL.
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::string& getTag() const { return tag_; }
    void setResponseCallback(ResponseCallback callback) { callback_ = std::move(callback); }
    const ResponseCallback& getResponseCallback() const { return callback_; }

  private:
    std::string url_;
    std::string tag_;
    Type type_ = Type::GET;
    ResponseCallback callback_;
};

// What a completion handler receives. Lives at least until the handler returns.
//
// isSucceed(): the exchange completed, i.e. a status line and the whole body arrived; the status code then
// says what the server answered (a 404 is a completed exchange). A fault in the transfer (address refused,
// connect timeout, time limit, connection cut, body over the cap) gives false, status code 0, an empty
// body and the reason in getErrorBuffer(): a cut body is never handed over as if it were whole.
class HttpResponse : public Ref {
  public:
    HttpResponse() = default;
    bool init(HttpRequest* request) {
        request_ = request;
        return true;
    }

    HttpRequest* getHttpRequest() const { return request_.get(); }
    bool isSucceed() const { return succeeded_; }
    long getResponseCode() const { return responseCode_; }
    const std::vector<char>* getResponseData() const { return &body_; }
    std::string getResponseDataString() const { return {body_.begin(), body_.end()}; }
    const std::string& getErrorBuffer() const { return error_; }

    void setSucceed(bool succeeded) { succeeded_ = succeeded; }
    void setResponseCode(long code) { responseCode_ = code; }
    void setResponseData(std::vector<char> body) { body_ = std::move(body); }
    void setErrorBuffer(std::string error) { error_ = std::move(error); }

  private:
    RefPtr<HttpRequest> request_;
    bool succeeded_ = false;
    long responseCode_ = 0;
    std::vector<char> body_;
    std::string error_;
};

// The process's HTTP client. getInstance() makes one on first use; destroyInstance() deletes it and drops
// every completion still pending (none of them runs later); the next getInstance() makes a new one.
// Main thread only. Who keeps it alive: the static instance slot, nothing else.
class HttpClient {
  public:
    static HttpClient* getInstance();
    static void destroyInstance();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request; its completion handler runs on the main thread in a later frame, never inside
    // send(). Traced as `http` {url, tag}.
    void send(HttpRequest* request);

    // Seconds allowed from the start of a request until its connection is up (name lookup, TCP, TLS).
    // Applies to every request of this client that has not connected yet, also those already sent, so
    // "send, then set the timeout" behaves the same on every run. 0 leaves only the whole-request limit.
    void setTimeoutForConnect(double seconds);
    double getTimeoutForConnect() const;

    // Requests sent whose completion has not been delivered yet.
    size_t pendingCount() const { return pending_.size(); }

  private:
    friend struct net::detail::ClientLink;
    void deliver(uint64_t id, net::detail::TransferOutcome outcome);

    std::shared_ptr<net::detail::ClientLink> link_;
    std::unordered_map<uint64_t, RefPtr<HttpRequest>> pending_;
    uint64_t nextId_ = 1;
};

}  // namespace engine
