/*
 * Sends each outgoing Java call to one process-wide side object held by shared pointer, copying
 * that pointer under sideMutex and running the side with the mutex free.
 */
#include "engine/platform/java_side.h"

namespace engine {
namespace {
std::mutex sideMutex;

// Built on first use, so a call made before any setSide still reaches a recording side. Hold
// sideMutex while using the returned reference.
std::shared_ptr<JavaSide>& currentSide() {
    static std::shared_ptr<JavaSide> side = std::make_shared<RecordingJavaSide>();
    return side;
}
}  // namespace

bool RecordingJavaSide::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                             const std::string& signature, const std::string& stringArg) {
    std::lock_guard lock(mutex_);
    calls_.push_back({className, methodName, signature, stringArg});
    return true;
}

// Returns a copy, since a reference would be read after the lock is released.
std::vector<RecordingJavaSide::Call> RecordingJavaSide::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void RecordingJavaSide::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool JavaCalls::callStaticVoidMethod(const std::string& className, const std::string& methodName,
                                     const std::string& signature, const std::string& stringArg) {
    // Called outside the lock: a side may install another side while it runs.
    std::shared_ptr<JavaSide> target = side();
    // The local handle keeps the side alive until the call returns.
    return target && target->callStaticVoidMethod(className, methodName, signature, stringArg);
}

void JavaCalls::setSide(std::shared_ptr<JavaSide> side) {
    if (!side)
        side = std::make_shared<RecordingJavaSide>();
    std::lock_guard lock(sideMutex);
    currentSide() = std::move(side);
}

std::shared_ptr<JavaSide> JavaCalls::side() {
    std::lock_guard lock(sideMutex);
    return currentSide();
}

}  // namespace engine
