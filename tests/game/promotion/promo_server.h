#pragma once
// A promotion server on 127.0.0.1 for the tests: the two configuration files and the pictures, each with a
// fault switch. "{base}" in a text becomes the server's own address.
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace promotest {

inline constexpr const char* kMainPath = "/velkoro_extra/universal/start_universal_portrait.txt";
inline constexpr const char* kExitPath = "/velkoro_extra/universal/back_exit.xml";
inline constexpr const char* kAdPath = "/pictures/adImage.png";
inline constexpr const char* kNewPath = "/pictures/newImage.png";
inline constexpr const char* kExitPicturePath = "/pictures/exitImage.png";

enum class Fault {
    None,
    NotFound,  // 404
    Silent,    // accepts and never answers (until the server stops)
    Cut,       // announces more than it sends, then closes
};

class PromoServer {
  public:
    // Serves the sample texts and pictures: switch 1 on, switch 2 off, plan 3/7/2, new apps n0..n3,
    // promoted app "promo.app", exit apps e0..e3, and real PNGs of the sizes the tiles need.
    PromoServer();
    ~PromoServer();

    std::string base() const;
    void setBody(const std::string& path, std::string body, const std::string& type = "text/plain");
    void setFault(const std::string& path, Fault fault);
    int hits(const std::string& path) const;

    static std::string mainText();  // the sample main configuration (with "{base}")
    static std::string exitText();
    // PNG bytes of a picture of that size.
    static std::string pngBytes(int width, int height);

  private:
    struct Entry {
        std::string body;
        std::string type;
        Fault fault = Fault::None;
        int hits = 0;
    };
    void answer(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::atomic<bool> stopping_{false};
};

}  // namespace promotest
