/*
 * Keeps the accelerometer switch and sample interval as process-wide state, tracing the switch
 * only when it really changes.
 */
#include "engine/input/device.h"

#include "engine/core/trace.h"

namespace engine {
namespace {
bool accelerometerOn = false;
double accelerometerInterval = 1.0 / 60;
}  // namespace

void Device::setAccelerometerEnabled(bool enabled) {
    if (enabled == accelerometerOn)
        return;
    accelerometerOn = enabled;
    Trace::emit("accelerometer", {{"enabled", enabled}});
}

bool Device::isAccelerometerEnabled() {
    return accelerometerOn;
}

void Device::setAccelerometerInterval(double seconds) {
    // Zero, negative and NaN values fail this test and leave the previous interval in place.
    if (seconds > 0)
        accelerometerInterval = seconds;
}

double Device::getAccelerometerInterval() {
    return accelerometerInterval;
}

// Emits no trace event.
void Device::reset() {
    accelerometerOn = false;
    accelerometerInterval = 1.0 / 60;
}

}  // namespace engine
