#pragma once
// Device: the sensors the game can switch. The accelerometer starts off; while it is off the dispatcher
// drops the samples the host reports.
namespace engine {

class Device {
  public:
    // Traced as `accelerometer` {enabled} when the state changes.
    static void setAccelerometerEnabled(bool enabled);
    static bool isAccelerometerEnabled();
    // Seconds between samples the host should report (a hint; default 1/60).
    static void setAccelerometerInterval(double seconds);
    static double getAccelerometerInterval();
    // Back to a new process's state (tests).
    static void reset();
};

}  // namespace engine
