/*
 * Turns a key code into a constant string that callers need not free.
 */
#include "engine/input/event.h"

namespace engine {

const char* keyCodeName(KeyCode code) {
    switch (code) {
        case KeyCode::NONE:
            return "NONE";
        case KeyCode::BACK:
            return "BACK";
        case KeyCode::MENU:
            return "MENU";
        case KeyCode::ENTER:
            return "ENTER";
        case KeyCode::SPACE:
            return "SPACE";
        case KeyCode::TAB:
            return "TAB";
        case KeyCode::LEFT_ARROW:
            return "LEFT_ARROW";
        case KeyCode::RIGHT_ARROW:
            return "RIGHT_ARROW";
        case KeyCode::UP_ARROW:
            return "UP_ARROW";
        case KeyCode::DOWN_ARROW:
            return "DOWN_ARROW";
    }
    // Reached only by a value that matches no enumerator. With no default case, compilers can warn
    // when a new key lacks a name.
    return "UNKNOWN";
}

}  // namespace engine
