#pragma once
// Servers on 127.0.0.1 for the network tests, each on a free port the kernel picks.
//   LocalHttpServer: a real HTTP server (cpp-httplib) with the routes the tests need.
//   SilentListener:  accepts connections (the kernel completes the handshake) and never answers.
//   FullBacklog:     a listener whose accept queue is full, so a new connection never completes.
//   ResettingServer: answers 200 with a Content-Length larger than what it sends, then resets.
//   SelfSignedHttpsServer: HTTPS with a certificate no authority signed.
//   closedPort():    a port nothing listens on (connection refused).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/director.h"

namespace nettest {

class LocalHttpServer {
  public:
    LocalHttpServer();
    ~LocalHttpServer();
    std::string url(const std::string& path) const;
    int port() const { return port_; }
    // Lets a route that holds its answer (/hold) finish.
    void releaseHeld() { released_ = true; }

    static std::string pictureBytes(size_t size);  // deterministic bytes of the given size

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> released_{false};
};

class SelfSignedHttpsServer {
  public:
    SelfSignedHttpsServer();
    ~SelfSignedHttpsServer();
    std::string url(const std::string& path) const;

  private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};

class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    std::string url(const std::string& path) const;

  private:
    int fd_ = -1;
    int port_ = 0;
};

class FullBacklog {
  public:
    FullBacklog();
    ~FullBacklog();
    std::string url(const std::string& path) const;

  private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

class ResettingServer {
  public:
    explicit ResettingServer(size_t announced = 100000, size_t sent = 1000);
    ~ResettingServer();
    std::string url(const std::string& path) const;

  private:
    void serve();
    int fd_ = -1;
    int port_ = 0;
    size_t announced_;
    size_t sent_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int closedPort();

// Runs frames until `done` holds or `maxSeconds` of real time passed; returns whether it holds.
bool pumpUntil(const std::function<bool()>& done, double maxSeconds = 10);
// Runs frames for `seconds` of real time.
void pumpFor(double seconds);

// A fresh, empty directory under the system's temporary folder, removed at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }  // ends in '/'
    std::vector<std::string> entries() const;          // file names, sorted

  private:
    std::string path_;
};

}  // namespace nettest
