/*
 * Copies trace events to a file through a sink that lives from open() to close(), which the
 * destructor also calls.
 */
#include "desktop/trace_writer.h"

#include <cerrno>
#include <cstring>

#include "engine/core/trace.h"

namespace desktop {

TraceWriter::~TraceWriter() {
    close();
}

bool TraceWriter::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "lullaby: cannot write the trace " + path + ": " + std::strerror(errno);
        return false;
    }
    // The sink captures `this`, so the writer must stay at the same address while it is
    // registered.
    sink_ = engine::Trace::addSink([this](const engine::TraceEvent& event) {
        std::string line = event.toJson();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    });
    return true;
}

void TraceWriter::close() {
    // The sink goes before the file is closed, since it writes through file_. Clearing both
    // members makes a second close() harmless.
    if (sink_)
        engine::Trace::removeSink(sink_);
    sink_ = 0;
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

}  // namespace desktop
