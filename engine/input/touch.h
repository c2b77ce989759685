#pragma once
// Touch: one finger on the screen, from down to up (or cancel).
//
// The host reports points in view coordinates (window pixels, origin top-left); the dispatcher keeps them
// and their design-space (GL) conversions, so handlers read either. "Previous" is the point of the event
// before this one; "start" is where the finger went down.
//
// Ownership: the dispatcher keeps each active touch alive until its end or cancel; a handler that wants it
// longer retains it.
#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Touch : public Ref {
  public:
    Touch() = default;

    int getId() const { return id_; }
    // Design (GL) coordinates: origin bottom-left, in points.
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previousLocation_; }
    Vec2 getStartLocation() const { return startLocation_; }
    Vec2 getDelta() const { return location_ - previousLocation_; }
    // View coordinates: window pixels, origin top-left.
    Vec2 getLocationInView() const { return view_; }
    Vec2 getPreviousLocationInView() const { return previousView_; }
    Vec2 getStartLocationInView() const { return startView_; }

    // The first event of a touch: every point is this one.
    void begin(int id, Vec2 viewPoint, Vec2 glPoint);
    // A later event: the current point becomes the previous one.
    void moveTo(Vec2 viewPoint, Vec2 glPoint);

  private:
    int id_ = 0;
    Vec2 view_, previousView_, startView_;
    Vec2 location_, previousLocation_, startLocation_;
};

}  // namespace engine
