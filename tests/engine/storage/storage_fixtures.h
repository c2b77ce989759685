/*
 * Gives storage tests real files to work on and a record of what the engine reported meanwhile.
 * ScratchDir makes a unique folder and deletes it in its destructor, and the free functions move
 * whole files in binary mode so that bytes compare exactly. The two captures subscribe to the
 * engine's log and trace when built and unsubscribe when destroyed, appending to public vectors
 * that tests read directly or through count and named. Their callbacks hold this, so neither
 * capture can be copied.
 */
#pragma once
// Shared by the storage tests: a scratch folder, and captures of log lines and trace events.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace storage_test {

// A fresh folder under the system temp directory, removed with everything in it at the end.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lullaby-storage-XXXXXX").string();
        // mkdtemp writes the real name over the six X's in place, so pattern must be a writable
        // string. On failure path_ stays empty, which the destructor checks before deleting.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string{};
    }
    ~ScratchDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogCapture {
  public:
    LogCapture() {
        engine::setLogToStderr(false);
        id_ = engine::addLogObserver([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() {
        engine::removeLogObserver(id_);
        engine::setLogToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Counts matching lines, not matches: a line that holds part twice adds one.
    int count(const std::string& part) const {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(part) != std::string::npos;
        return n;
    }

    std::vector<std::string> lines;

  private:
    int id_ = 0;
};

class TraceCapture {
  public:
    TraceCapture() {
        id_ = engine::Trace::addSink([this](const engine::TraceEvent& event) { events.push_back(event); });
    }
    ~TraceCapture() { engine::Trace::removeSink(id_); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<engine::TraceEvent> named(const std::string& name) const {
        std::vector<engine::TraceEvent> out;
        for (const auto& event : events)
            if (event.name == name)
                out.push_back(event);
        return out;
    }

    std::vector<engine::TraceEvent> events;

  private:
    int id_ = 0;
};

}  // namespace storage_test
