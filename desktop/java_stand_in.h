#pragma once
// The desktop stand-in of the application's Java layer: the other end of the game's bridge.
//
//   desktop::JavaStandIn java(/*simulated=*/true);
//   java.install();  // the game's bridge messages now reach it
//
// It receives what the game sends to "com/Velkoro/LullabyLane/AndroidNDKHelper".RecieveCppMessage (any
// other class or method is "not found", as on a device; the bridge itself traces each send as `bridge_out`).
// Silent, it answers nothing: play scripts answer with `java` lines. Simulated, it answers the way the app's
// Java layer does, always later and on the main thread, never inside the send:
//   "loadAdMobBanner"          -> after 0.5 s the banner-size report of a 100-pixel banner
//                                 {"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}}
//   "requestAdMobInterstitial" -> after 3 s {"calling_method_name":"onCloseReturn"} (the player closed the
//   ad)
// Delays are game time, so runs are deterministic. Answers go to game::deliverJavaMessage, the same path
// as a script's `java` line.
//
// Who keeps what alive: the host owns the stand-in; the engine's Java-call facility shares its side while
// installed. Destroying the stand-in puts the default side back and drops answers not yet delivered.
#include <memory>

namespace desktop {

class JavaStandIn {
  public:
    static constexpr double kBannerReportDelay = 0.5;
    static constexpr const char* kBannerHeightPixels = "100";
    static constexpr double kInterstitialCloseDelay = 3.0;

    explicit JavaStandIn(bool simulated);
    ~JavaStandIn();
    JavaStandIn(const JavaStandIn&) = delete;
    JavaStandIn& operator=(const JavaStandIn&) = delete;

    // Makes this the Java side of the engine's static-Java-call facility.
    void install();
    bool isSimulated() const;

  private:
    class Side;
    std::shared_ptr<Side> side_;
};

}  // namespace desktop
