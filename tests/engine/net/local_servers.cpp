/*
 * Runs small servers on the loopback interface inside the test process, along with helpers that
 * drive engine frames while network work goes on. A constructor takes a port from the kernel and
 * stores it, and url() builds addresses from that number, so an object is usable as soon as it is
 * constructed. The servers that answer do so on a thread of their own, which the destructor stops
 * and joins; flags changed while such a thread runs are atomics. The two plain listeners need no
 * thread, because the kernel alone produces their behaviour. A test usually starts a request
 * against url() and then calls pumpUntil() until its callback has fired.
 */
#include "local_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace nettest {
namespace {
namespace fs = std::filesystem;

// Reads the query parameter n, so /big?n=5000 asks for 5000 bytes; without it the fallback holds.
// std::stoul throws on text that does not start with a number.
size_t sizeParam(const httplib::Request& request, size_t fallback) {
    return request.has_param("n") ? std::stoul(request.get_param_value("n")) : fallback;
}

// A socket bound to 127.0.0.1 on a free port, listening with the given backlog.
int listenOnLoopback(int backlog, int* port) {
    // Close-on-exec keeps the socket out of programs started by the process; a child that
    // inherited it would hold the port open after the test closed it.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, so test runs side by side do not collide.
    address.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // The chosen number is known only after the bind, so it is read back here, in network byte
    // order.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

std::string loopbackUrl(int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}
}  // namespace

// --- LocalHttpServer

LocalHttpServer::LocalHttpServer() {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello world", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("not here", "text/plain");
    });
    server_.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.get_param_value("v"), "text/plain");
    });
    server_.Get("/big", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(std::string(sizeParam(request, 0), 'x'), "text/plain");
    });
    server_.Get("/big-chunked", [](const httplib::Request& request, httplib::Response& response) {
        // The client is not told the size beforehand. With n=150000 the provider is called for
        // pieces of 65536, 65536 and 18928 bytes, then once more to finish; with n=0 the first
        // call already ends the body.
        size_t total = sizeParam(request, 0);
        // The handler returns before the body is produced, so the count lives on the heap, and
        // copies of the provider share it.
        auto sent = std::make_shared<size_t>(0);
        response.set_chunked_content_provider("text/plain", [total, sent](size_t, httplib::DataSink& sink) {
            if (*sent >= total) {
                sink.done();
                return true;
            }
            size_t piece = std::min<size_t>(64 * 1024, total - *sent);
            std::string bytes(piece, 'y');
            *sent += piece;
            return sink.write(bytes.data(), bytes.size());
        });
    });
    // A redirect that leaves HTTP for a local file, to see what a client does with a change of
    // scheme.
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("file:///etc/hostname");
    });
    server_.Get("/to-hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/hello");
    });
    // The name in the path has no effect on the answer. The bytes depend on n alone, so a test can
    // compute what to expect with pictureBytes(n). They are only labelled as PNG and do not decode
    // as one.
    server_.Get(R"(/picture/([\w.-]+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(pictureBytes(sizeParam(request, 2048)), "image/png");
    });
    // Sends a little, then holds the rest until released (or ten seconds pass).
    server_.Get("/hold", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("image/png", [this](size_t offset, httplib::DataSink& sink) {
            // The offset counts the body bytes already sent: 0 on the first call, 10 on the
            // second, which then waits in steps of 10 ms.
            if (offset == 0)
                return sink.write("0123456789", 10);
            for (int i = 0; i < 1000 && !released_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sink.done();
            return true;
        });
    });
    // One request per connection: stopping then never waits for an idle keep-alive connection.
    server_.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port is known, and a failure can be thrown
    // to the test, before anything runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot bind the test HTTP server to 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waiting for the loop means the server is ready when the constructor returns, and that a
    // destructor called right afterwards stops a loop that has really begun.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
    // This must come before the join: a handler still waiting in /hold would otherwise keep the
    // server's thread busy for up to ten seconds.
    released_ = true;
    server_.stop();
    thread_.join();
}

std::string LocalHttpServer::url(const std::string& path) const {
    return loopbackUrl(port_, path);
}

std::string LocalHttpServer::pictureBytes(size_t size) {
    std::string bytes(size, '\0');
    // The pattern starts 7, 138, 13 and changes from byte to byte, so lost, repeated or shifted
    // data shows up in a comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return bytes;
}

// --- SelfSignedHttpsServer

SelfSignedHttpsServer::SelfSignedHttpsServer() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // The certificate is valid from now for one hour, so its dates give a client no reason to
    // refuse it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Subject and issuer are the same name, and the key signs its own certificate. The signature
    // covers these fields, so they are all filled in before X509_sign.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    server_ = std::make_unique<httplib::SSLServer>(certificate, key);  // the server keeps its own references
    X509_free(certificate);
    EVP_PKEY_free(key);
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello world", "text/plain");
    });
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot bind the test HTTPS server to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SelfSignedHttpsServer::~SelfSignedHttpsServer() {
    server_->stop();
    thread_.join();
}

std::string SelfSignedHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

// --- SilentListener

SilentListener::SilentListener() {
    // Nothing ever calls accept. A client connects and can send its request into the socket
    // buffer, but then only its own timeout ends the wait.
    fd_ = listenOnLoopback(16, &port_);
}
SilentListener::~SilentListener() {
    ::close(fd_);
}
std::string SilentListener::url(const std::string& path) const {
    return loopbackUrl(port_, path);
}

// --- FullBacklog

FullBacklog::FullBacklog() {
    // With a backlog of 0 the accept queue holds one connection; two fillers make sure it is full, and the
    // kernel then drops every new handshake, so a client's connect never completes.
    fd_ = listenOnLoopback(0, &port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because connect on a filler that finds the queue full would otherwise hang
        // the constructor.
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(filler);
    }
    // Waiting until the first filler is writable makes sure the queue is occupied before a test
    // connects.
    pollfd first{fillers_[0], POLLOUT, 0};
    ::poll(&first, 1, 2000);  // the first filler's handshake completes at once
}

FullBacklog::~FullBacklog() {
    for (int filler : fillers_)
        ::close(filler);
    ::close(fd_);
}

std::string FullBacklog::url(const std::string& path) const {
    return loopbackUrl(port_, path);
}

// --- ResettingServer

ResettingServer::ResettingServer(size_t announced, size_t sent) : announced_(announced), sent_(sent) {
    fd_ = listenOnLoopback(16, &port_);
    // The thread starts last, since serve() uses the descriptor straight away.
    thread_ = std::thread([this] { serve(); });
}

ResettingServer::~ResettingServer() {
    // An idle serve() sees the flag within about 20 ms. The socket is closed only after the join,
    // so the thread never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(fd_);
}

std::string ResettingServer::url(const std::string& path) const {
    return loopbackUrl(port_, path);
}

// Handles one client at a time: wait, read the head, send a short answer, reset.
void ResettingServer::serve() {
    while (!stop_) {
        pollfd listening{fd_, POLLIN, 0};
        if (::poll(&listening, 1, 20) <= 0)
            continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Read the request head, then answer with a body that stops short.
        std::string head;
        char buffer[1024];
        // The head may arrive in pieces and the blank line may be split between two reads, so the
        // whole text is searched each time. A client that closes, or stays quiet for two seconds,
        // still gets the answer.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0)
                break;
            ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<size_t>(n));
        }
        // With the defaults the header promises 100000 bytes and 1000 follow, leaving the client
        // 99000 short.
        std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(announced_) +
            "\r\n\r\n" + std::string(sent_, 'z');
        ssize_t written = ::write(client, answer.data(), answer.size());
        (void)written;
        // The pause gives the client time to read what was sent, because a reset can discard data
        // still waiting on its side.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        linger reset{1, 0};  // close with RST instead of FIN
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(client);
    }
}

// Takes a free port from the kernel and gives it back at once, so connecting is refused as long as
// no other program picks it up.
int closedPort() {
    int port = 0;
    int fd = listenOnLoopback(1, &port);
    ::close(fd);
    return port;
}

// --- frames

bool pumpUntil(const std::function<bool()>& done, double maxSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    // The condition is tested before the first frame, so one that already holds costs no frame,
    // and again after each frame. The steady clock keeps changes of the system time out of the
    // limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        engine::Director::instance().mainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void pumpFor(double seconds) {
    // A condition that never holds makes the loop run for the full time.
    pumpUntil([] { return false; }, seconds);
}

// --- TempDir

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string, which
    // afterwards holds the real name.
    std::string pattern = (fs::temp_directory_path() / "lullaby-net-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace nettest
