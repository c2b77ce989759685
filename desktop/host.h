#pragma once
// The desktop host: drives the application object the way the phone's engine glue does (launch hook,
// 1/30 s frames, background and foreground), in a window or headless, optionally playing a script and
// writing the trace.
//
// Game time is virtual: every frame advances exactly one frame interval. Without --fast frames are paced
// to real time; with --fast they run as fast as possible, except while a network transfer is in flight,
// when game time is held to real time so fetches keep their real timing against the game's waits.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "desktop/options.h"
#include "desktop/script.h"
#include "desktop/surface.h"
#include "desktop/trace_writer.h"

class AppDelegate;

namespace desktop {

class JavaStandIn;

class Host {
  public:
    explicit Host(Options options);
    ~Host();
    // Runs to the end; returns the process exit status.
    int run();

  private:
    // --demo's defaults: headless, fast, the trace in its folder, the bundled tour with the simulated Java
    // side.
    void applyDemoDefaults();
    bool knownStartClass() const;
    bool loadScript(std::vector<ScriptCommand>& script);
    bool setUp(std::string& error);
    bool launch();
    // One frame of the game; false once the game or the window asked to stop.
    bool frame();
    bool runFrames(long count);
    void pace();
    void pollWindowEvents();
    int playScript(const std::vector<ScriptCommand>& script);
    bool touch(int phase, engine::Vec2 designPoint);
    bool screenshot(const std::string& path);
    void onSceneEvent(const std::string& sceneClass, double time);
    std::string dataDirectory() const;
    std::string assetsDirectory() const;

    Options options_;
    std::unique_ptr<Surface> surface_;
    TraceWriter trace_;
    std::unique_ptr<JavaStandIn> java_;
    AppDelegate* app_ = nullptr;
    bool quit_ = false;
    bool touchHeld_ = false;
    engine::Vec2 lastTouch_;
    bool mouseDown_ = false;

    // real-time pacing
    std::chrono::steady_clock::time_point realAnchor_;
    double gameAnchor_ = 0;
    bool realAnchored_ = false;

    // demo
    long framesPerShot_ = 0;
    int shots_ = 0;
    int sceneTraceSink_ = 0;
    std::string currentScene_;
    double currentSceneSince_ = 0;
};

}  // namespace desktop
