#pragma once
// What the host draws into: an SDL window or an off-screen EGL surface, behind one face.
#include <memory>
#include <string>

#include "engine/core.h"

namespace desktop {

class Surface {
  public:
    virtual ~Surface() = default;
    virtual bool isWindow() const = 0;
    virtual void present() = 0;
    // The last drawn frame, straight RGBA, top row first.
    virtual engine::Image readFrame() = 0;
    virtual engine::Renderer* renderer() = 0;
};

// A window when `headless` is false and a display exists; otherwise off-screen. Null (with `error`) when
// no GL ES 2 context can be had at all. `fellBack` tells that a window was asked for but none could open.
std::unique_ptr<Surface> makeSurface(bool headless, int width, int height, bool& fellBack,
                                     std::string& error);

}  // namespace desktop
