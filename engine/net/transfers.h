#pragma once
// What every transfer shares: the limits, the address check, and the in-flight count the host's clock
// pacing reads.
#include <cstddef>
#include <string>

namespace engine::net {

// Process-wide limits, read when a request or a download unit is handed over (main thread).
struct Limits {
    size_t maxBodyBytes = 1 << 20;          // an HTTP body larger than this fails the request
    double requestTimeLimitSeconds = 20;    // a whole HTTP request, connect to last byte
    size_t maxDownloadBytes = 8 << 20;      // one downloaded file
    double downloadTimeLimitSeconds = 120;  // one downloaded file, connect to last byte
};
const Limits& limits();
void setLimits(const Limits& limits);

// True for an absolute http:// or https:// address with a host (scheme case-insensitive). Everything
// else (file://, ftp://, relative paths, text with control characters) is refused before any I/O.
bool isAllowedUrl(const std::string& url);

// Requests and download batches started whose last report has not yet been delivered on the main thread.
// While it is above zero the host keeps game time from running ahead of real time.
int transfersInFlight();
// Completions already handed to the main thread that the next frame will deliver.
int completionsWaiting();
// Blocks the calling (host) thread until a completion is waiting or `maxSeconds` of real time passed.
// Returns whether a completion is waiting. Never runs any completion itself.
bool waitForCompletion(double maxSeconds);

}  // namespace engine::net
