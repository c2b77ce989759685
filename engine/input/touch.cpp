/*
 * Keeps a finger's start, previous and current points, in view and design coordinates alike.
 */
#include "engine/input/touch.h"

namespace engine {

void Touch::begin(int id, Vec2 viewPoint, Vec2 glPoint) {
    id_ = id;
    view_ = previousView_ = startView_ = viewPoint;
    location_ = previousLocation_ = startLocation_ = glPoint;
}

void Touch::moveTo(Vec2 viewPoint, Vec2 glPoint) {
    // Saved before being overwritten: moving from x 10 to 14 leaves previous 10, a delta of 4.
    previousView_ = view_;
    previousLocation_ = location_;
    view_ = viewPoint;
    location_ = glPoint;
}

}  // namespace engine
