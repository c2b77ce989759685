/*
 * Runs an HTTP server on a loopback port in its own thread and answers GET requests from a table
 * that maps a path to a body, a content type, a fault and a hit count. Tests change the table
 * through the setters while the server's threads read it, so both sides take the same mutex. A
 * request is answered from a copy of its entry, made under the lock and used after it is released,
 * so a request that hangs on purpose blocks neither a setter nor the hit counter.
 */
#include "promo_server.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/core/image.h"

namespace promotest {
namespace {
// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, or the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}  // namespace

PromoServer::PromoServer() {
    entries_[kMainPath] = {mainText(), "text/plain"};
    entries_[kExitPath] = {exitText(), "text/plain"};
    entries_[kAdPath] = {pngBytes(560, 400), "image/png"};
    entries_[kNewPath] = {pngBytes(300, 300), "image/png"};
    entries_[kExitPicturePath] = {pngBytes(400, 400), "image/png"};
    // One handler takes every GET path. The table is filled before the thread starts, so the
    // constructor needs no lock.
    server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    });
    server_.set_keep_alive_max_count(1);  // stopping never waits for an idle connection
    // The system picks a free port, so test processes can run side by side. Binding comes before
    // the thread starts, so the port is known to base() from then on.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("cannot bind the promotion test server to 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The constructor returns only once the accept loop runs, so a test that ends at once still
    // has a running server to stop.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PromoServer::~PromoServer() {
    // The flag must be set first: a handler in the Silent case leaves its loop only on this flag,
    // and the join below would otherwise wait for it forever.
    stopping_ = true;
    server_.stop();
    thread_.join();
}

std::string PromoServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void PromoServer::setBody(const std::string& path, std::string body, const std::string& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A new path gets an entry here. An existing one keeps its fault and hit count, so a new body
    // does not lift a fault.
    entries_[path].body = std::move(body);
    entries_[path].type = type;
}

void PromoServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[path].fault = fault;
}

int PromoServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(path);
    return it == entries_.end() ? 0 : it->second.hits;
}

void PromoServer::answer(const httplib::Request& request, httplib::Response& response) {
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(request.path);
        if (it == entries_.end()) {
            response.status = 404;
            return;
        }
        // Counted before the fault is applied, so failed answers are hits too; a path without an
        // entry is not counted.
        ++it->second.hits;
        entry = it->second;
    }
    std::string body = replaceAll(entry.body, "{base}", base());
    switch (entry.fault) {
        case Fault::None:
            response.set_content(body, entry.type);
            break;
        case Fault::NotFound:
            response.status = 404;
            response.set_content("not here", "text/plain");
            break;
        case Fault::Silent:
            while (!stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
        case Fault::Cut:
            // The announced length is 100000 bytes above the real one, and half the body is sent:
            // a body of 1000 bytes announces 101000 and delivers 500.
            response.set_content_provider(body.size() + 100000, entry.type,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0)
                                                  sink.write(body.data(), body.size() / 2);
                                              return false;  // the connection is closed short of the length
                                          });
            break;
    }
}

std::string PromoServer::mainText() {
    return "a=on|b=off|c=3|d=7|e=2|f=n0,n1,n2,n3|g={base}/pictures/newImage.png|h=promo.app|"
           "i={base}/pictures/adImage.png";
}

std::string PromoServer::exitText() {
    return "<?xml version=\"1.0\"?><ids>e0,e1,e2,e3</ids><img>{base}/pictures/exitImage.png</img>";
}

std::string PromoServer::pngBytes(int width, int height) {
    engine::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            // A gradient: at width 400, column 200 gives red 127 and the last column 254.
            p[0] = static_cast<uint8_t>(x * 255 / width), p[1] = static_cast<uint8_t>(y * 255 / height),
            p[2] = 128;
            p[3] = 255;
        }
    char name[] = "/tmp/promo-png-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("no temporary file for a test picture");
    ::close(fd);
    // The encoder writes to a path, so the bytes take a detour through a temporary file whose name
    // mkstemp has reserved.
    if (!engine::encodePngFile(image, name))
        throw std::runtime_error("cannot encode a test picture");
    std::ifstream file(name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    ::unlink(name);
    return bytes.str();
}

}  // namespace promotest
