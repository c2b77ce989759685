/*
 * Formats each line once and hands the same text to stderr, the trace and the observers in id
 * order, over one process-wide observer table.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/core/trace.h"

namespace engine {
namespace {
std::map<int, std::function<void(const std::string&)>>& observers() {
    static std::map<int, std::function<void(const std::string&)>> all;
    return all;
}
int nextObserverId = 1;
bool toStderr = true;
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its va_list, so it runs on a copy and leaves args for the writing
    // pass.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    if (toStderr)
        std::fprintf(stderr, "%s\n", line.c_str());
    Trace::emit("log", {{"text", line}});
    // Walking a copy lets an observer add or remove observers, itself included; one removed midway
    // still gets this line.
    auto snapshot = observers();
    for (auto& [id, observer] : snapshot)
        observer(line);
}

int addLogObserver(std::function<void(const std::string&)> observer) {
    observers()[nextObserverId] = std::move(observer);
    return nextObserverId++;
}

void removeLogObserver(int id) {
    observers().erase(id);
}

void setLogToStderr(bool enabled) {
    toStderr = enabled;
}

}  // namespace engine
