#pragma once
// The window's input, mapped for the game: the left mouse button is a touch, Escape and Backspace are the
// Back key, minimising and restoring the window are background and foreground.
#include <vector>

#include "engine/core/geometry.h"

namespace desktop {

struct WindowEvent {
    enum class Kind { Quit, MouseDown, MouseMove, MouseUp, Back, Hidden, Shown };
    Kind kind;
    engine::Vec2 point;  // window pixels, origin top-left
};

using WindowEvents = std::vector<WindowEvent>;

// Drains the SDL event queue.
WindowEvents pollEvents();

}  // namespace desktop
