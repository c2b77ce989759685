/*
 * Sends real requests to servers on this machine and checks what the completion callback receives,
 * on which thread and when. The get helper copies each response into an optional owned by the
 * test, and fetch builds on it by pumping until that optional is filled. Answers wait in a queue
 * until the main loop delivers them, so a test that doesn't pump can look at the state between
 * arrival and delivery. The client is a single shared instance and the limits are global, so each
 * test destroys the one and restores the other when it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/net.h"
#include "local_servers.h"

using namespace engine;
using namespace engine::net;
using nettest::pumpFor;
using nettest::pumpUntil;

namespace {

// A copy of what the response held, so that tests can compare it after the callback has returned.
struct Received {
    bool succeeded = false;
    // Starts at -1 to tell "never delivered" apart from 0, the code of a failed request.
    long code = -1;
    std::string body;
    std::string error;
    std::string tag;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::Director::instance().reset();
        saved_ = limits();
    }
    void TearDown() override {
        // Destroying the client drops whatever a test left pending, such as a request to a server
        // that never answers. Callbacks that point at the finished test's local variables
        // therefore can't run later.
        HttpClient::destroyInstance();
        setLimits(saved_);
        pumpFor(0.01);  // lets dropped deliveries of this test drain
        EXPECT_EQ(transfersInFlight(), 0);
    }

    // Sends a GET whose completion lands in `into`.
    void get(const std::string& url, std::optional<Received>& into, const std::string& tag = "t") {
        auto* request = HttpRequest::create();
        request->setUrl(url);
        request->setTag(tag);
        // Holds a reference to `into`, so that variable must outlive the delivery or the client
        // must be destroyed first.
        request->setResponseCallback([&into](HttpClient*, HttpResponse* response) {
            into = Received{response->isSucceed(),
                            response->getResponseCode(),
                            response->getResponseDataString(),
                            response->getErrorBuffer(),
                            response->getHttpRequest()->getTag(),
                            std::this_thread::get_id()};
        });
        HttpClient::getInstance()->send(request);
    }

    // Sends and waits in one step, for tests that care about the answer and not about its timing.
    Received fetch(const std::string& url) {
        std::optional<Received> got;
        get(url, got);
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); })) << url;
        // If nothing arrived, a default value with code -1 is returned, so the caller's checks
        // fail instead of reading an empty optional.
        return got.value_or(Received{});
    }

    Limits saved_;
};

TEST_F(HttpClientTest, AnswersFromARealServer) {
    nettest::LocalHttpServer server;
    Limits small = limits();
    // This is 65536 bytes, the largest body still accepted: the row with n=65536 succeeds and the
    // one with 65537 fails.
    small.maxBodyBytes = 64 * 1024;
    setLimits(small);
    // Uses a port on which nothing listens, so the connection itself is refused.
    std::string closed = "http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/x";
    // Success means that a complete answer came back, whatever its status, so the 404 row succeeds
    // and keeps its body. Failed rows have code 0 and no body.
    struct Case {
        std::string url;
        bool succeeded;
        long code;
        std::string body;
        // An empty part is found in any text, so rows that leave it empty make no claim about the
        // wording.
        std::string errorPart;
    } cases[] = {
        {server.url("/hello"), true, 200, "hello world", ""},
        {server.url("/missing"), true, 404, "not here", ""},
        {server.url("/to-hello"), true, 200, "hello world", ""},
        {server.url("/big?n=65536"), true, 200, std::string(65536, 'x'), ""},
        {server.url("/big?n=65537"), false, 0, "", "body larger than 65536 bytes"},
        {server.url("/big-chunked?n=200000"), false, 0, "", "body larger than 65536 bytes"},
        {server.url("/to-file"), false, 0, "", "refused address"},
        {"file:///etc/hostname", false, 0, "", "refused address"},
        {"ftp://127.0.0.1/x", false, 0, "", "refused address"},
        {"http://", false, 0, "", "refused address"},
        {closed, false, 0, "", ""},
    };
    for (const Case& c : cases) {
        Received got = fetch(c.url);
        EXPECT_EQ(got.succeeded, c.succeeded) << c.url << ": " << got.error;
        EXPECT_EQ(got.code, c.code) << c.url;
        EXPECT_EQ(got.body, c.body) << c.url;
        EXPECT_NE(got.error.find(c.errorPart), std::string::npos) << c.url << ": " << got.error;
        // The error text is filled exactly when the request failed, and callers may use either to
        // tell.
        EXPECT_EQ(got.error.empty(), c.succeeded) << c.url;
    }
}

TEST_F(HttpClientTest, ACutBodyIsAFailureWithNothingHandedOver) {
    // Fewer bytes are sent than the answer promises before the connection is broken.
    nettest::ResettingServer server(100000, 1000);
    Received got = fetch(server.url("/start.txt"));
    EXPECT_FALSE(got.succeeded);
    EXPECT_EQ(got.code, 0);  // the 200 that came first must not make the cut body look whole
    // The part that did arrive is withheld, so a handler can't take it for a whole answer.
    EXPECT_TRUE(got.body.empty());
    EXPECT_FALSE(got.error.empty());
}

TEST_F(HttpClientTest, AnHttpsPeerWhoseCertificateNobodySignedIsRefused) {
    nettest::SelfSignedHttpsServer server;
    Received got = fetch(server.url("/hello"));
    EXPECT_FALSE(got.succeeded);
    EXPECT_TRUE(got.body.empty());
    // The reason must be the certificate; a failed connection would satisfy the two checks before
    // this one as well.
    EXPECT_NE(got.error.find("certificate"), std::string::npos) << got.error;
}

// One request that is answered and one that is refused at once take the same path: both wait for
// the main loop, so a caller never meets its callback inside send.
TEST_F(HttpClientTest, CompletionRunsOnTheMainThreadInALaterFrameNeverInsideSend) {
    nettest::LocalHttpServer server;
    std::vector<engine::TraceEvent> traced;
    int sink = engine::Trace::addSink([&](const engine::TraceEvent& e) {
        if (e.name == "http")
            traced.push_back(e);
    });
    std::optional<Received> good, refused;
    get(server.url("/hello"), good, "Get Response");
    get("file:///etc/passwd", refused, "local");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the answer is surely back by now
    EXPECT_FALSE(good.has_value());
    EXPECT_FALSE(refused.has_value());
    // A request counts as in flight until its callback has run, and the refused one is no
    // exception.
    EXPECT_EQ(transfersInFlight(), 2);

    ASSERT_TRUE(pumpUntil([&] { return good && refused; }));
    EXPECT_EQ(good->thread, std::this_thread::get_id());
    EXPECT_EQ(good->tag, "Get Response");
    EXPECT_EQ(refused->thread, std::this_thread::get_id());
    EXPECT_EQ(transfersInFlight(), 0);
    // The sink writes to a local vector, so it is removed before that vector goes out of scope.
    engine::Trace::removeSink(sink);
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0].str("url"), server.url("/hello"));
    EXPECT_EQ(traced[0].str("tag"), "Get Response");
    // A refused request is traced like one that is sent, and the events keep the order of the send
    // calls.
    EXPECT_EQ(traced[1].str("url"), "file:///etc/passwd");
}

// Once a completion is queued, a single frame must deliver it. This is checked step by step with
// explicit waiting instead of pumping.
TEST_F(HttpClientTest, AnAnswerThatIsBackIsSeenOnTheNextFrame) {
    nettest::LocalHttpServer server;
    // Repeated because the worker and the main thread run side by side, so a slip in their
    // hand-over might show only now and then.
    for (int run = 0; run < 20; ++run) {
        std::optional<Received> got;
        get(server.url("/echo?v=" + std::to_string(run)), got);
        EXPECT_FALSE(got.has_value());  // never inside the call; the worker may already be done
        // Waits until an answer is queued but doesn't deliver it, which is why one completion is
        // still waiting below.
        ASSERT_TRUE(waitForCompletion(10));
        EXPECT_EQ(completionsWaiting(), 1);
        EXPECT_EQ(transfersInFlight(), 1);
        engine::Director::instance().mainLoop();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->body, std::to_string(run));
        EXPECT_EQ(completionsWaiting(), 0);
        EXPECT_EQ(transfersInFlight(), 0);
    }
    // With the queue empty and nothing in flight, the wait runs out and returns false.
    EXPECT_FALSE(waitForCompletion(0.01));
}

TEST_F(HttpClientTest, ManyRequestsAtOnceEachGetItsOwnAnswer) {
    nettest::LocalHttpServer server;
    // Sized once and never resized, because each callback holds a reference to its element and a
    // reallocation would leave it dangling.
    std::vector<std::optional<Received>> got(12);
    for (size_t i = 0; i < got.size(); ++i)
        get(server.url("/echo?v=" + std::to_string(i)), got[i], "tag" + std::to_string(i));
    ASSERT_TRUE(pumpUntil(
        [&] { return std::all_of(got.begin(), got.end(), [](auto& g) { return g.has_value(); }); }));
    // Answers may finish in any order. Body and tag are both checked against the index, so an
    // answer delivered to the wrong callback would show.
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i]->body, std::to_string(i));
        EXPECT_EQ(got[i]->tag, "tag" + std::to_string(i));
    }
}

TEST_F(HttpClientTest, AServerThatAcceptsAndNeverAnswersHitsTheWholeRequestLimit) {
    nettest::SilentListener silent;
    Limits quick = limits();
    quick.requestTimeLimitSeconds = 0.5;
    setLimits(quick);
    // The connect timeout is ten times the request limit of 0.5 s, so an end after about half a
    // second must come from the limit on the whole request.
    HttpClient::getInstance()->setTimeoutForConnect(5);
    auto start = std::chrono::steady_clock::now();
    Received got = fetch(silent.url("/start.txt"));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(got.succeeded);
    EXPECT_NE(got.error.find("no complete answer within 500 ms"), std::string::npos) << got.error;
    // The lower bound leaves a little room for timer rounding, and the wide upper one allows for a
    // slow machine.
    EXPECT_GE(elapsed, 0.45);
    EXPECT_LT(elapsed, 4.0);
}

TEST_F(HttpClientTest, AConnectionThatNeverCompletesHitsTheConnectTimeoutSetAfterSend) {
    nettest::FullBacklog backlog;
    Limits generous = limits();
    // Far above the connect timeout of 0.3 s, so the two limits can't be confused in the result.
    generous.requestTimeLimitSeconds = 10;
    setLimits(generous);
    std::optional<Received> got;
    auto start = std::chrono::steady_clock::now();
    get(backlog.url("/start.txt"), got);
    HttpClient::getInstance()->setTimeoutForConnect(0.3);  // the order the game uses
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(got->succeeded);
    EXPECT_NE(got->error.find("connect timed out after 300 ms"), std::string::npos) << got->error;
    // Together with the message this shows that the new value was used: the default of 10 s would
    // break the upper bound below.
    EXPECT_GE(elapsed, 0.25);
    EXPECT_LT(elapsed, 5.0);
}

// Two kinds of pending work are dropped here: a request that is still waiting for its server, and
// an answer that is queued but not delivered.
TEST_F(HttpClientTest, DestroyingTheClientDropsPendingCompletionsAndTheNextUseStartsAfresh) {
    nettest::SilentListener silent;
    nettest::LocalHttpServer server;
    std::optional<Received> hanging, answered;
    get(silent.url("/start.txt"), hanging);
    get(server.url("/hello"), answered);
    ASSERT_TRUE(waitForCompletion(10));  // the answer is queued for the main thread, not yet delivered
    EXPECT_EQ(transfersInFlight(), 2);
    HttpClient::destroyInstance();
    EXPECT_EQ(transfersInFlight(), 0);
    // Time for a dropped answer to turn up after all; neither callback may run.
    pumpFor(0.3);
    EXPECT_FALSE(hanging.has_value());
    EXPECT_FALSE(answered.has_value());

    HttpClient* fresh = HttpClient::getInstance();
    EXPECT_EQ(fresh->pendingCount(), 0u);
    // A timeout set on the old client doesn't carry over, as a new instance starts with the
    // default.
    EXPECT_DOUBLE_EQ(fresh->getTimeoutForConnect(), 10.0);
    Received again = fetch(server.url("/hello"));
    EXPECT_EQ(again.body, "hello world");
}

// The client is destroyed from within one of its own callbacks, so the code that delivers answers
// must not touch the client after the handler returns.
TEST_F(HttpClientTest, AHandlerMayDestroyTheClientWhileOthersArePending) {
    nettest::SilentListener silent;
    nettest::LocalHttpServer server;
    std::optional<Received> hanging;
    bool handled = false;
    get(silent.url("/start.txt"), hanging);
    auto* request = HttpRequest::create();
    request->setUrl(server.url("/hello"));
    request->setResponseCallback([&](HttpClient* client, HttpResponse* response) {
        EXPECT_EQ(client, HttpClient::getInstance());
        EXPECT_EQ(response->getResponseCode(), 200);
        // The last use of the client in this handler; both `client` and `response` are left alone
        // after it.
        HttpClient::destroyInstance();
        handled = true;
    });
    HttpClient::getInstance()->send(request);
    ASSERT_TRUE(pumpUntil([&] { return handled; }));
    pumpFor(0.2);
    // The request to the silent server was pending at that moment and is dropped without a call.
    EXPECT_FALSE(hanging.has_value());
    EXPECT_EQ(transfersInFlight(), 0);
}

TEST_F(HttpClientTest, AFailedRequestIsLogged) {
    std::vector<std::string> lines;
    int observer = engine::addLogObserver([&](const std::string& line) { lines.push_back(line); });
    // The result is ignored because only the log matters; a refused address fails without needing
    // a server.
    fetch("file:///etc/passwd");
    engine::removeLogObserver(observer);
    // Exactly one line: a failure is neither passed over nor logged again on delivery.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("file:///etc/passwd"), std::string::npos);
}

TEST(UrlCheck, OnlyAbsoluteHttpAndHttpsAddressesAreAllowed) {
    EXPECT_TRUE(isAllowedUrl("http://127.0.0.1:8080/a"));
    // The scheme is compared without regard to case.
    EXPECT_TRUE(isAllowedUrl("HTTPS://example.org/x?y=1"));
    // Refused are other schemes, addresses without a scheme or a host, those with a space or line
    // break, and "httpx", which merely begins like an allowed scheme.
    for (const char* refused :
         {"file:///etc/passwd", "ftp://h/x", "gopher://h", "//h/x", "/local", "", "http://", "http:///x",
          "https://h/a b", "https://h/\nx", "javascript:alert(1)", "httpx://h"})
        EXPECT_FALSE(isAllowedUrl(refused)) << refused;
}

}  // namespace
