#pragma once
// A game process for the promotion tests: the bridge's other end recorded, a fresh writable directory, a
// promotion server on 127.0.0.1, the promotion singleton and the HTTP client as at launch, and the settings
// as the splash leaves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_fixture.h"
#include "engine/net.h"
#include "engine/net/local_servers.h"
#include "engine/storage.h"
#include "game_entry.h"
#include "promo_server.h"
#include "promotion/promotion.h"

namespace promotest {

class PromotionTest : public bridgetest::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        engine::HttpClient::destroyInstance();
        Promotion::instance()->resetForTests();
        savedWritable_ = engine::Files::instance().writablePath();
        engine::Files::instance().setWritablePath(dir.path());
        game::setServerBases(server.base(), "http://127.0.0.1:9/site");
        launchReset();
    }
    void TearDown() override {
        engine::HttpClient::destroyInstance();
        Promotion::instance()->resetForTests();
        engine::net::setLimits({});
        game::setServerBases("", "");
        engine::Files::instance().setWritablePath(savedWritable_);
        BridgeTest::TearDown();
    }

    // What the splash writes at every launch.
    static void launchReset() {
        engine::Settings& s = engine::Settings::instance();
        for (const char* key :
             {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath", "adImagePath", "newImagePath"})
            s.setStringForKey(key, "NULL");
        s.setBoolForKey("laodingImages", true);
        for (const char* key :
             {"downloadAdImageComplete", "downloadExitImageComplete", "downloadThumbImageComplete"})
            s.setBoolForKey(key, false);
    }
    static engine::Settings& store() { return engine::Settings::instance(); }

    // Frames until `done` holds (real time: transfers take it), at most `seconds`.
    static bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
        return nettest::pumpUntil(done, seconds);
    }
    // Frames until every transfer has reported.
    static bool settle(double seconds = 10) {
        return pumpUntil([] { return engine::net::transfersInFlight() == 0; }, seconds);
    }
    // The values of one field of the trace events of that name, in order.
    std::vector<std::string> traced(const std::string& event, const std::string& field) const {
        std::vector<std::string> values;
        for (const auto& e : eventsNamed(event))
            values.push_back(e.str(field));
        return values;
    }
    bool loggedWith(const std::string& part) const {
        for (const auto& line : logs)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string url(const std::string& path) const { return server.base() + path; }

    PromoServer server;
    nettest::TempDir dir;

  private:
    std::string savedWritable_;
};

}  // namespace promotest
