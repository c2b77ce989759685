#pragma once
// What a listener's callback receives besides the touch, key or sample: the event itself, which can stop
// its own propagation, and the key codes and accelerometer samples the host reports.
#include <cstdint>

namespace engine {

class Node;

// Keys the game can hear. The host maps its own keys: Escape and Backspace both arrive as BACK (the
// Android Back key).
enum class KeyCode : uint16_t {
    NONE,
    BACK,
    MENU,
    ENTER,
    SPACE,
    TAB,
    LEFT_ARROW,
    RIGHT_ARROW,
    UP_ARROW,
    DOWN_ARROW,
};
// "BACK", "ENTER"...: for log lines and the trace.
const char* keyCodeName(KeyCode code);

// One accelerometer sample in g along the device axes; timestamp in seconds.
struct Acceleration {
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

// Lives on the stack of one dispatch; handlers must not keep it.
class Event {
  public:
    enum class Type { TOUCH, KEYBOARD, ACCELERATION };
    explicit Event(Type type) : type_(type) {}

    Type getType() const { return type_; }
    // No listener after the current one hears this event.
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the listener being called (the owner of a fixed-priority one; null without one).
    Node* getCurrentTarget() const { return currentTarget_; }

  private:
    friend class EventDispatcher;
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

}  // namespace engine
