/*
 * Starts the game and pauses or resumes its frame loop. On launch the view and its design size are
 * set up first, then the search paths, then the boot scene, so that scenes are built with all of
 * these in place.
 */
#include "shell/app_delegate.h"

#include <algorithm>

#include "engine/storage.h"
#include "shell/policy.h"

namespace {
constexpr float kDesignWidth = 960, kDesignHeight = 640;
constexpr double kFrameInterval = 1.0f / 30;  // the float 0.033333335
const char* const kSearchPaths[] = {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"};
}  // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
    // Eight bits each for red, green, blue and alpha, 24 for depth and 8 for stencil.
    engine::Application::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director& director = engine::Director::instance();
    // A view that a host has already set is kept.
    if (!engine::GLView::current())
        engine::GLView::setCurrent(engine::GLView::create("thisGame"));
    director.setDisplayStats(false);
    director.setAnimationInterval(kFrameInterval);
    engine::GLView::current()->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                                       engine::ResolutionPolicy::EXACT_FIT);
    engine::Files& files = engine::Files::instance();
    for (const char* path : kSearchPaths) {
        const auto& known = files.searchPaths();
        // Launching again in the same process must not add a path twice.
        if (std::find(known.begin(), known.end(), path) == known.end())
            files.addSearchPath(path);
    }

    engine::Scene* boot = Policy::createScene();
    engine::Settings::instance().setBoolForKey("isAdLoaded", false);
    // The override replaces the boot scene even when its factory returns null; then no scene runs,
    // yet the launch still reports success.
    engine::Scene* first = firstScene_ ? firstScene_() : boot;
    if (first)
        director.runWithScene(first);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::instance().stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::instance().startAnimation();
}

extern "C" void lullabyNativeInit() {
    engine::log("main: native library initialised");
    // Created on the first call only and kept for the life of the process.
    static AppDelegate* app = new AppDelegate();
    (void)app;
}
