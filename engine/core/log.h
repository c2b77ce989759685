#pragma once
// Log: printf-style lines to stderr. Every line also goes to the trace as a `log` event and to observers.
#include <functional>
#include <string>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Observers see every line (without the newline). Returns an id for removeLogObserver.
int addLogObserver(std::function<void(const std::string&)> observer);
void removeLogObserver(int id);
// Tests and headless runs can silence stderr; observers and the trace still see every line.
void setLogToStderr(bool enabled);

}  // namespace engine
