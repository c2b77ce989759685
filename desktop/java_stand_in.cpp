/*
 * Plays the far end of the game's bridge with a queue of timed answers. callStaticVoidMethod()
 * checks the call, reads the message's name and, when simulated, lets later() queue the answer to
 * a known request. poll() then schedules deliverDue() on the main thread, which hands due answers
 * to the game and polls again while some remain. polling_ keeps this to one scheduled task at a
 * time.
 */
#include "desktop/java_stand_in.h"

#include <jansson.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/platform.h"
#include "game_entry.h"

namespace desktop {

// Shared, so that a scheduled task can hold a weak pointer: one that fires after the side is gone
// does nothing.
class JavaStandIn::Side : public engine::JavaSide, public std::enable_shared_from_this<Side> {
  public:
    explicit Side(bool simulated) : simulated_(simulated) {}

    bool simulated() const { return simulated_; }

    bool callStaticVoidMethod(const std::string& className, const std::string& methodName,
                              const std::string& signature, const std::string& stringArg) override {
        if (className != "com/Velkoro/LullabyLane/AndroidNDKHelper" || methodName != "RecieveCppMessage" ||
            signature != "(Ljava/lang/String;)V")
            return false;
        if (simulated_)
            answer(messageName(stringArg));
        return true;
    }

  private:
    struct Answer {
        double due;
        std::string text;
    };

    static std::string messageName(const std::string& text) {
        // Text that is not JSON gives a null message, which jansson's getters and json_decref()
        // accept, so the name comes out empty and no answer follows. The name belongs to the
        // message and is copied before the release.
        json_t* message = json_loadb(text.data(), text.size(), 0, nullptr);
        json_t* name = json_object_get(message, "calling_method_name");
        std::string result = json_is_string(name) ? json_string_value(name) : "";
        json_decref(message);
        return result;
    }

    void answer(const std::string& name) {
        if (name == "loadAdMobBanner") {
            later(kBannerReportDelay, std::string(R"({"calling_method_name":"returnFromBanner",)") +
                                          R"("calling_method_params":{"bundleid":")" + kBannerHeightPixels +
                                          R"("}})");
        } else if (name == "requestAdMobInterstitial") {
            later(kInterstitialCloseDelay, R"({"calling_method_name":"onCloseReturn"})");
        }
    }

    void later(double delay, std::string text) {
        double due = engine::Director::instance().getGameTime() + delay;
        // Kept in due order; answers due at the same time keep the order they were asked in.
        auto place = std::upper_bound(pending_.begin(), pending_.end(), due,
                                      [](double t, const Answer& a) { return t < a.due; });
        pending_.insert(place, {due, std::move(text)});
        if (!polling_)
            poll();
    }

    // One main-thread task at a time looks at the clock each frame until nothing is pending.
    void poll() {
        polling_ = true;
        std::weak_ptr<Side> self = weak_from_this();
        engine::Director::instance().getScheduler().performInMainThread([self] {
            if (auto side = self.lock())
                side->deliverDue();
        });
    }

    void deliverDue() {
        double now = engine::Director::instance().getGameTime();
        // Game time adds up in frame steps and can land a hair below the due time; the epsilon
        // saves waiting one more frame.
        while (!pending_.empty() && pending_.front().due <= now + engine::Action::kTimeEpsilon) {
            // Taken out of the queue before delivery, since the game may send a new request from
            // inside it and later() then changes pending_. polling_ is still true there, so no
            // second poll starts.
            std::string text = std::move(pending_.front().text);
            pending_.erase(pending_.begin());
            game::deliverJavaMessage(text);
        }
        polling_ = false;
        if (!pending_.empty())
            poll();
    }

    bool simulated_;
    bool polling_ = false;
    std::vector<Answer> pending_;
};

JavaStandIn::JavaStandIn(bool simulated) : side_(std::make_shared<Side>(simulated)) {}

JavaStandIn::~JavaStandIn() {
    // Another side may have been installed since; that one is left in place.
    if (engine::JavaCalls::side() == side_)
        engine::JavaCalls::setSide(nullptr);
}

void JavaStandIn::install() {
    engine::JavaCalls::setSide(side_);
}

bool JavaStandIn::isSimulated() const {
    return side_->simulated();
}

}  // namespace desktop
