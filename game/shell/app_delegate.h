#pragma once
// The application object the engine drives: launch, background and foreground.
#include <functional>

#include "engine/core.h"

class AppDelegate : public engine::Application {
  public:
    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The desktop host's --start: run this scene first instead of the boot scene (the boot scene is still
    // built, so the launch settings are written).
    void setFirstSceneOverride(std::function<engine::Scene*()> factory) { firstScene_ = std::move(factory); }

  private:
    std::function<engine::Scene*()> firstScene_;
};

// The native start-up entry of the library.
extern "C" void lullabyNativeInit();
