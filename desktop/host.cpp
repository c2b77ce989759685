/*
 * Turns parsed options into one run of the game and an exit status. run() settles the demo
 * defaults, checks the start class and script, then calls setUp() and launch(). After that
 * playScript() or a plain loop calls frame(), which polls the window, waits in pace(), advances
 * the director and presents. Script and mouse input share one touch id and the same event
 * dispatcher. quit_ is the common stop flag, set by the window, the script or the director's end.
 * setUp() must succeed before launch(), since frames use the surface it makes.
 */
#include "desktop/host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "desktop/java_stand_in.h"
#include "desktop/targets.h"
#include "desktop/window_events.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/net.h"
#include "engine/platform.h"
#include "engine/storage.h"
#include "game_entry.h"
#include "shell/app_delegate.h"

namespace desktop {
namespace fs = std::filesystem;

namespace {
constexpr const char* kTourScript = "tour.script";
enum TouchPhase { kBegan, kMoved, kEnded };
constexpr int kScriptTouchId = 0;
constexpr double kMaxLag = 0.25;  // seconds of real time the clock may fall behind before re-anchoring

// Reading this link finds the bundled assets whatever the working directory is; if it fails, the
// working directory is the fallback.
fs::path executableDirectory() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}
}  // namespace

Host::Host(Options options) : options_(std::move(options)) {}

Host::~Host() {
    // The sink's lambda captures this, so it must go before the members are destroyed. Zero means
    // no sink was added, as in a run without --demo.
    if (sceneTraceSink_)
        engine::Trace::removeSink(sceneTraceSink_);
}

// Absolute, so that pictures the game writes there are never taken for asset names.
std::string Host::dataDirectory() const {
    std::error_code ec;
    if (!options_.dataDir.empty())
        return fs::absolute(options_.dataDir, ec).lexically_normal().string();
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. XDG_DATA_HOME=/x gives /x/lullaby-lane; without it
    // HOME=/home/p gives /home/p/.local/share/lullaby-lane; with neither, the folder lies under
    // /tmp/.local/share.
    fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home && *home ? home : "/tmp") / ".local/share";
    return (base / "lullaby-lane").string();
}

std::string Host::assetsDirectory() const {
    if (!options_.assetsDir.empty())
        return options_.assetsDir;
    return (executableDirectory() / "assets").string();
}

// Rewrites the options in place, so it must run before anything reads them. A trace or script
// named on the command line is kept.
void Host::applyDemoDefaults() {
    if (options_.demoDir.empty())
        return;
    options_.headless = true;
    options_.fast = true;
    std::error_code ec;
    fs::create_directories(options_.demoDir, ec);
    if (options_.traceFile.empty())
        options_.traceFile = (fs::path(options_.demoDir) / "trace.jsonl").string();
    if (options_.scriptFile.empty()) {
        options_.scriptFile = (fs::path(assetsDirectory()) / kTourScript).string();
        // The tour's moves are laid out for the full-height scene, so no banner report shrinks it.
        options_.java = "silent";
    }
}

bool Host::knownStartClass() const {
    if (options_.startClass.empty())
        return true;
    std::vector<std::string> names = game::sceneClassNames();
    if (std::find(names.begin(), names.end(), options_.startClass) != names.end())
        return true;
    std::string known;
    for (const std::string& name : names)
        known += " " + name;
    std::fprintf(stderr, "lullaby: no scene class '%s' (known:%s)\n", options_.startClass.c_str(),
                 known.c_str());
    return false;
}

// Parses the whole script up front, so a syntax error in its last line stops the run before the
// first command plays.
bool Host::loadScript(std::vector<ScriptCommand>& script) {
    auto text = engine::readWholeFile(options_.scriptFile);
    if (!text) {
        std::fprintf(stderr, "lullaby: cannot read the script %s\n", options_.scriptFile.c_str());
        return false;
    }
    std::string error;
    auto parsed = parseScript(*text, options_.scriptFile, error);
    if (!parsed) {
        std::fprintf(stderr, "lullaby: %s\n", error.c_str());
        return false;
    }
    script = std::move(*parsed);
    return true;
}

bool Host::setUp(std::string& error) {
    if (!options_.traceFile.empty() && !trace_.open(options_.traceFile, error))
        return false;

    std::string assets = assetsDirectory();
    if (!fs::is_directory(assets)) {
        error = "lullaby: no asset folder at " + assets + " (give one with --assets)";
        return false;
    }
    engine::Files::instance().setDefaultRoots({assets});
    std::string data = dataDirectory();
    std::error_code ec;
    // The folder must exist before the settings database is opened in it: SQLite creates a missing
    // file but not a missing folder.
    fs::create_directories(data, ec);
    engine::Files::instance().setWritablePath(data);
    engine::Settings::instance().open((fs::path(data) / engine::Settings::kFileName).string());

    bool fellBack = false;
    // A window request may end in a headless surface, reported through fellBack. Later code asks
    // surface_->isWindow(), because options_.headless still holds what was requested.
    surface_ = makeSurface(options_.headless, options_.windowWidth, options_.windowHeight, fellBack, error);
    if (!surface_)
        return false;
    if (fellBack)
        std::fprintf(stderr, "lullaby: no display, running headless\n");
    engine::Director& director = engine::Director::instance();
    director.setFrameSize(
        {static_cast<float>(options_.windowWidth), static_cast<float>(options_.windowHeight)});
    director.setRenderer(surface_->renderer());

    engine::Audio::instance().initialise(surface_->isWindow());
    engine::setOpenUrlsWithSystem(options_.openUrls);
    game::setServerBases(options_.promoBase, options_.siteBase);
    java_ = std::make_unique<JavaStandIn>(options_.java == "simulated");
    java_->install();
    return true;
}

bool Host::launch() {
    app_ = game::createApplication();
    if (!options_.startClass.empty() && !game::overrideFirstScene(app_, options_.startClass)) {
        std::string known;
        for (const std::string& name : game::sceneClassNames())
            known += " " + name;
        std::fprintf(stderr, "lullaby: no scene class '%s' (known:%s)\n", options_.startClass.c_str(),
                     known.c_str());
        return false;
    }
    app_->initGLContextAttrs();
    app_->applicationDidFinishLaunching();
    engine::Director::instance().flushPending();
    return true;
}

void Host::pace() {
    engine::Director& director = engine::Director::instance();
    bool holdToRealTime = !options_.fast || engine::net::transfersInFlight() > 0;
    if (!holdToRealTime) {
        // Dropping the anchor makes the next held stretch start from its own moment. With the old
        // one kept, 60 s of game time run in 1 s of real time would make the next held frame sleep
        // about 59 s.
        realAnchored_ = false;
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (!realAnchored_) {
        realAnchor_ = now;
        gameAnchor_ = director.getGameTime();
        realAnchored_ = true;
    }
    // The game time this frame reaches may not be ahead of the real time since the anchor: the first held
    // frame waits a whole interval, so an answer that is back within it is delivered in that frame.
    double reached = director.getGameTime() + director.getAnimationInterval() - gameAnchor_;
    // With a 1/30 s interval, a frame just anchored reaches 0.033 s at real time 0 and sleeps 33
    // ms. If its work takes 10 ms, the next call compares 0.067 s with 0.043 s and sleeps about 23
    // ms, so the work is absorbed. A lag of up to kMaxLag keeps the anchor, and frames run without
    // sleeping until they catch up.
    double ahead = reached - std::chrono::duration<double>(now - realAnchor_).count();
    if (ahead > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
    } else if (ahead < -kMaxLag) {
        realAnchored_ = false;  // far behind (a stall, or back from the background): start again from now
    }
}

// Polling comes first, so a quit event stops the run before another frame. The wait comes before
// mainLoop(), so a held frame starts its work once its game time is due.
bool Host::frame() {
    if (surface_->isWindow())
        pollWindowEvents();
    if (quit_)
        return false;
    engine::Director& director = engine::Director::instance();
    pace();
    bool stopped = director.isAnimationStopped();
    if (stopped && !options_.fast)  // in the background: no frames, and no busy loop either
        std::this_thread::sleep_for(std::chrono::duration<double>(director.getAnimationInterval()));
    director.mainLoop();
    if (!stopped)
        surface_->present();
    // The first test also guards the modulo, as framesPerShot_ stays 0 outside a demo. At 30
    // frames per shot, frames 30 and 60 give shot_0001.png and shot_0002.png.
    if (framesPerShot_ > 0 && !stopped &&
        director.getFrameCount() % static_cast<uint64_t>(framesPerShot_) == 0) {
        char name[64];
        std::snprintf(name, sizeof name, "shot_%04d.png", ++shots_);
        screenshot((fs::path(options_.demoDir) / name).string());
    }
    if (director.hasEnded())
        quit_ = true;
    return !quit_;
}

bool Host::runFrames(long count) {
    for (long i = 0; i < count; ++i)
        if (!frame())
            return false;
    return true;
}

void Host::pollWindowEvents() {
    WindowEvents events = pollEvents();
    engine::EventDispatcher& dispatcher = engine::EventDispatcher::instance();
    for (const WindowEvent& e : events) {
        switch (e.kind) {
            case WindowEvent::Kind::Quit:
                quit_ = true;
                break;
            case WindowEvent::Kind::MouseDown:
                mouseDown_ = true;
                dispatcher.handleTouchBegan(kScriptTouchId, e.point);
                break;
            case WindowEvent::Kind::MouseMove:
                // Hovering is no touch for the game, so moves and releases count only after a
                // press seen here.
                if (mouseDown_)
                    dispatcher.handleTouchMoved(kScriptTouchId, e.point);
                break;
            case WindowEvent::Kind::MouseUp:
                if (mouseDown_)
                    dispatcher.handleTouchEnded(kScriptTouchId, e.point);
                mouseDown_ = false;
                break;
            case WindowEvent::Kind::Back:
                dispatcher.dispatchKeyReleased(engine::KeyCode::BACK);
                break;
            case WindowEvent::Kind::Hidden:
                app_->applicationDidEnterBackground();
                break;
            case WindowEvent::Kind::Shown:
                app_->applicationWillEnterForeground();
                break;
        }
    }
    engine::Director::instance().flushPending();
}

bool Host::touch(int phase, engine::Vec2 designPoint) {
    // Script targets are design points while the dispatcher takes view coordinates. lastTouch_
    // keeps the design point, because a later `up` passes it through this conversion again.
    engine::Vec2 view = engine::Director::instance().convertToUI(designPoint);
    engine::EventDispatcher& dispatcher = engine::EventDispatcher::instance();
    if (phase == kBegan) {
        dispatcher.handleTouchBegan(kScriptTouchId, view);
        touchHeld_ = true;
    } else if (phase == kMoved) {
        dispatcher.handleTouchMoved(kScriptTouchId, view);
    } else {
        dispatcher.handleTouchEnded(kScriptTouchId, view);
        touchHeld_ = false;
    }
    lastTouch_ = designPoint;
    engine::Director::instance().flushPending();
    return true;
}

bool Host::screenshot(const std::string& path) {
    engine::Image frame = surface_->readFrame();
    if (frame.width == 0 || !engine::encodePngFile(frame, path)) {
        std::fprintf(stderr, "lullaby: cannot write the screenshot %s\n", path.c_str());
        return false;
    }
    return true;
}

// Returns 2 at the first target that cannot be resolved, else 0, also when the game ends early.
// Only wait, drag and rub run frames, so a script needs a wait to let the game react to its other
// commands. A failed screenshot is reported and the script goes on.
int Host::playScript(const std::vector<ScriptCommand>& script) {
    using Kind = ScriptCommand::Kind;
    engine::Director& director = engine::Director::instance();
    for (const ScriptCommand& c : script) {
        if (quit_)
            break;
        // Resolved when its command runs, against the scene then on show, so a target may live in
        // a scene that an earlier command opened.
        auto target = [&](const std::string& t) -> std::optional<engine::Vec2> {
            auto p = resolveTarget(t, director.getRunningScene());
            if (!p)
                std::fprintf(stderr, "lullaby: %s line %d: no target '%s'\n", options_.scriptFile.c_str(),
                             c.line, t.c_str());
            return p;
        };
        switch (c.kind) {
            case Kind::Wait:
                // At 1/30 s per frame, 0.5 s is 15 frames and 0.01 s rounds to none.
                runFrames(std::lround(c.seconds / director.getAnimationInterval()));
                break;
            case Kind::Tap: {
                auto p = target(c.target);
                if (!p)
                    return 2;
                touch(kBegan, *p);
                touch(kEnded, *p);
                break;
            }
            case Kind::Down:
            case Kind::Move: {
                auto p = target(c.target);
                if (!p)
                    return 2;
                touch(c.kind == Kind::Down ? kBegan : kMoved, *p);
                break;
            }
            case Kind::Up:
                touch(kEnded, lastTouch_);
                break;
            case Kind::Drag: {
                auto from = target(c.target);
                if (!from)
                    return 2;
                // Both ends are resolved before the touch begins, so an unknown one cannot leave a
                // finger down.
                auto to = target(c.target2);
                if (!to)
                    return 2;
                touch(kBegan, *from);
                // With a count of 4 the finger moves to 0.25, 0.5, 0.75 and 1 of the way, with a
                // frame before each step. Each point is worked out from the start, so rounding
                // does not pile up.
                for (int i = 1; i <= c.count && !quit_; ++i) {
                    runFrames(1);
                    float f = static_cast<float>(i) / static_cast<float>(c.count);
                    touch(kMoved, *from + (*to - *from) * f);
                }
                runFrames(1);
                // Sent even when quit_ cut the loop short, so the touch that began also ends.
                touch(kEnded, *to);
                break;
            }
            case Kind::Rub: {
                auto p = target(c.target);
                if (!p)
                    return 2;
                touch(kBegan, *p);
                engine::Vec2 last = *p;
                for (int i = 0; i < c.count && !quit_; ++i) {
                    runFrames(1);
                    // The offset is taken from the target, not from the last point, so the finger
                    // does not drift: a count of 3 gives -10, 10, -10, and the touch ends at that
                    // last point.
                    last = *p + engine::Vec2{i % 2 == 0 ? -10.0f : 10.0f, 0};
                    touch(kMoved, last);
                }
                runFrames(1);
                touch(kEnded, last);
                break;
            }
            case Kind::Back:
                engine::EventDispatcher::instance().dispatchKeyReleased(engine::KeyCode::BACK);
                director.flushPending();
                break;
            case Kind::Java:
                game::deliverJavaMessage(c.text);
                director.flushPending();
                break;
            case Kind::Background:
                app_->applicationDidEnterBackground();
                break;
            case Kind::Foreground:
                app_->applicationWillEnterForeground();
                break;
            case Kind::Screenshot:
                screenshot(c.text);
                break;
            case Kind::Dump: {
                engine::Node* root = director.getRunningScene();
                if (!c.target.empty()) {
                    root = findNodeByPath(c.target, root);
                    if (!root) {
                        std::fprintf(stderr, "lullaby: %s line %d: no target '%s'\n",
                                     options_.scriptFile.c_str(), c.line, c.target.c_str());
                        return 2;
                    }
                }
                engine::Trace::emit("tree", {{"nodes", engine::RawJson{dumpTree(root)}}});
                break;
            }
            case Kind::Quit:
                quit_ = true;
                break;
        }
    }
    return 0;
}

// A scene's length is known when the next one starts, so a call prints the scene before it, if
// any, and remembers the new one. With scenes starting at 0 and 2.5 s, the second call prints
// 2.500 s for the first. The empty class run() sends at the end prints the last scene.
void Host::onSceneEvent(const std::string& sceneClass, double time) {
    if (!currentScene_.empty())
        std::printf("%8.3f s  %-28s shown for %.3f s\n", currentSceneSince_, currentScene_.c_str(),
                    time - currentSceneSince_);
    currentScene_ = sceneClass;
    currentSceneSince_ = time;
}

int Host::run() {
    // A wrong start class or an unusable script is told in one line before any window or context opens.
    applyDemoDefaults();
    if (!knownStartClass())
        return 2;
    std::vector<ScriptCommand> script;
    bool scripted = !options_.scriptFile.empty();
    if (scripted && !loadScript(script))
        return 1;
    std::string error;
    if (!setUp(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!options_.demoDir.empty()) {
        // An interval of 1/30 s gives 30 frames, one shot per second of game time. The sink is
        // added before launch(), so the first scene's event is seen too.
        framesPerShot_ = std::lround(1.0 / engine::Director::instance().getAnimationInterval());
        sceneTraceSink_ = engine::Trace::addSink([this](const engine::TraceEvent& e) {
            if (e.name == "scene")
                onSceneEvent(e.str("class"), e.time);
        });
    }
    if (!launch())
        return 2;
    int status = 0;
    // A script sets the length of the run: after its last command the host stops, even without a
    // quit. Otherwise frames run until the window or the game ends.
    if (scripted) {
        status = playScript(script);
    } else {
        while (frame()) {
        }
    }
    if (!currentScene_.empty())
        onSceneEvent("", engine::Director::instance().getGameTime());
    engine::Trace::emit("exit", {{"status", static_cast<int64_t>(status)}});
    trace_.close();
    return status;
}

}  // namespace desktop
