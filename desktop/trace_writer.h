#pragma once
// Writes the trace as JSON Lines: one event a line, flushed as it happens, so a run that is cut short
// still leaves everything up to that moment.
#include <cstdio>
#include <string>

namespace desktop {

class TraceWriter {
  public:
    ~TraceWriter();
    // Opens the file and registers the trace sink; false (with a message in `error`) if it cannot be written.
    bool open(const std::string& path, std::string& error);
    void close();

  private:
    std::FILE* file_ = nullptr;
    int sink_ = 0;
};

}  // namespace desktop
