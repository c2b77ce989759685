/*
 * Derives the screen height in pixels and the share left under a banner; unusable heights return
 * early, so the division never meets a zero device height.
 */
#include "bridge/banner_metrics.h"

#include "engine/core.h"

int deviceSceneHeight() {
    engine::Director& director = engine::Director::instance();
    double pixels = static_cast<double>(director.getScaleY()) * director.getWinSize().height;
    return static_cast<int>(pixels + 1e-3);
}

float sceneScaleForBanner(int bannerHeight, int deviceHeight) {
    if (deviceHeight <= 0 || bannerHeight < 0 || bannerHeight >= deviceHeight)
        return 1.0f;
    return 1.0f - static_cast<float>(bannerHeight) / static_cast<float>(deviceHeight);
}
