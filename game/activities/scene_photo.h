#pragma once
// The photo that activities 2 and 8 keep in the scene after a capture: the captured picture shown at half
// the window's size in the middle, then, a second later, sliding down past the lower edge while it shrinks
// to a small print, where it stays (each photo taken adds one).
//
//   engine::Sprite* photo = keepPhotoInScene(this, engine::Files::instance().writablePath() +
//                                                      "GalleryImageName.png");
//
// The photo is a child of the layer (z 5 while it shows, 0 once it has landed); the layer's tree keeps it.
#include <string>

#include "engine/core.h"

inline constexpr engine::Vec2 kPhotoShownAt{480, 320};
inline constexpr engine::Vec2 kPhotoLandsAt{480, -130};
inline constexpr int kPhotoShownZ = 5;
inline constexpr int kPhotoLandedZ = 0;
inline constexpr const char* kPhotoNodeName = "photo";

// The window measured the way a capture measures it: the design area at the content scale factor. (The
// frame size in pixels would make the photo larger than the design area on any window but 960 x 640,
// because a photo's size in points is the frame's size in pixels.)
engine::Size photoWindowSize();

// Null when the layer is missing. A missing picture gives an empty photo (nothing drawn).
engine::Sprite* keepPhotoInScene(engine::Node* layer, const std::string& fullPath);
