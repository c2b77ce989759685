#pragma once
// The numbers behind fitting a scene under a banner of known height.
//
// Device height: the view's vertical scale factor (pixels per design point, Director::getScaleY) times the
// window height in design points (Director::getWinSize().height), i.e. the height of the screen in device
// pixels. A phone whose screen is 1920 pixels high shows the 640-point design at 3 pixels a point, so the
// device height is 3 x 640 = 1920, and a 120-pixel banner leaves 1 - 120 / 1920 = 0.9375 of it to the scene.

// The screen height in device pixels, truncated to an integer. A tolerance of a thousandth of a pixel keeps a
// factor that float arithmetic left just under a whole pixel count from losing that pixel.
int deviceSceneHeight();

// The vertical scale that leaves a strip of `bannerHeight` pixels free at the top: 1 - banner / device.
// A negative height, or one that would leave the scene no room (the screen's height or more), can only come
// from a bad report: it gives 1, so the scene is never flipped, stretched or squashed away. A device height
// that is not positive gives 1 too.
float sceneScaleForBanner(int bannerHeight, int deviceHeight);
