/*
 * Sorts an address by its scheme, then starts an external program with it, logs it or refuses it.
 * openURL traces the address first and lets kindOf decide; only the web kind can reach
 * spawnOpener. The switch and the program name are process-wide and have no lock, so the setters
 * must not overlap with openURL on another thread.
 */
#include "engine/platform/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"

extern char** environ;

namespace engine {
namespace {
bool withSystem = false;

std::string& openerProgram() {
    static std::string program = "xdg-open";
    return program;
}

enum class Kind { Web, Market, Refused };

// Empty both when there is no colon and when the colon comes first; kindOf refuses either.
std::string lowerScheme(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos)
        return {};
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

Kind kindOf(const std::string& url) {
    bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
    if (!clean)
        return Kind::Refused;
    std::string scheme = lowerScheme(url);
    if (scheme.empty())
        return Kind::Refused;
    size_t rest = scheme.size() + 1;
    bool hasAuthority = url.size() > rest + 2 && url.compare(rest, 2, "//") == 0;
    if ((scheme == "http" || scheme == "https") && hasAuthority)
        return Kind::Web;
    if (scheme == "market" && url.size() > rest)
        return Kind::Market;
    return Kind::Refused;
}

// A printable, bounded copy for the log.
std::string printable(const std::string& text) {
    // The limit of 200 counts bytes, and bytes above 0x7f pass unchanged.
    std::string out;
    for (unsigned char c : text.substr(0, 200))
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    if (text.size() > 200)
        out += "...";
    return out;
}

bool spawnOpener(const std::string& url) {
    // A local copy, because argv needs a writable char pointer.
    std::string program = openerProgram();
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input becomes /dev/null, so the opener cannot read the game's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so strerror takes it rather than errno.
    if (failed != 0) {
        log("cannot start %s for %s: %s", program.c_str(), printable(url).c_str(), std::strerror(failed));
        return false;
    }
    // Reaped in the background: an opener may stay until the browser closes.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait; without the retry the child would stay a zombie after
        // it exits.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
}  // namespace

bool openURL(const std::string& url) {
    Trace::emit("url", {{"url", url}});
    switch (kindOf(url)) {
        case Kind::Web:
            // With the switch off this is true although nothing was started.
            return !withSystem || spawnOpener(url);
        case Kind::Market:
            log("store link not opened on the desktop: %s", printable(url).c_str());
            return true;
        case Kind::Refused:
            break;
    }
    log("refused to open %s", printable(url).c_str());
    return false;
}

void setOpenUrlsWithSystem(bool enabled) {
    withSystem = enabled;
}
bool openUrlsWithSystem() {
    return withSystem;
}
void setSystemUrlOpener(const std::string& program) {
    openerProgram() = program;
}
const std::string& systemUrlOpener() {
    return openerProgram();
}

}  // namespace engine
