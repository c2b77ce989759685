#pragma once
// A game process for the promotion tests: the bridge's other end recorded, a fresh writable directory, a
// promotion server on 127.0.0.1, the promotion singleton and the HTTP client as at launch, and the settings
// as the splash leaves them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_fixture.h"
#include "engine/core/image.h"
#include "engine/input.h"
#include "engine/net.h"
#include "engine/net/local_servers.h"
#include "engine/storage.h"
#include "game_entry.h"
#include "promo_server.h"
#include "promotion/promotion.h"

namespace promotest {

class PromotionTest : public bridgetest::BridgeTest {
  public:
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

    // A PNG of that size in the writable directory; its full path.
    std::string writePicture(const std::string& name, int width, int height) {
        engine::Image image;
        image.width = width;
        image.height = height;
        image.rgba.assign(static_cast<size_t>(width) * height * 4, 200);
        std::string path = dir.path() + name;
        EXPECT_TRUE(engine::encodePngFile(image, path));
        return path;
    }
    // What the splash's fetch leaves when the pictures of these kinds arrived whole.
    void picturesReady(bool exit, bool promotion, bool thumbnail) {
        if (exit) {
            store().setStringForKey("exitImagePath", writePicture("exitImage.png", 400, 400));
            store().setBoolForKey("downloadExitImageComplete", true);
        }
        if (promotion) {
            store().setStringForKey("adImagePath", writePicture("adImage.png", 560, 400));
            store().setBoolForKey("downloadAdImageComplete", true);
        }
        if (thumbnail) {
            store().setStringForKey("newImagePath", writePicture("newImage.png", 300, 300));
            store().setBoolForKey("downloadThumbImageComplete", true);
        }
    }
    // A scene of `owner` with `popup` on top (z 30), run as the first scene.
    static engine::Scene* stageWith(engine::Node* owner, engine::Node* popup) {
        engine::Scene* scene = stage(owner);
        if (popup)
            owner->addChild(popup, 30);
        engine::Director::instance().flushPending();
        return scene;
    }
    // A tap (down and up in one frame) at a design-space point, or at the middle of a node.
    static void tap(engine::Vec2 point) {
        engine::Vec2 view = engine::Director::instance().convertToUI(point);
        engine::EventDispatcher::instance().handleTouchBegan(0, view);
        engine::EventDispatcher::instance().handleTouchEnded(0, view);
    }
    static void tap(const engine::Node* node) {
        ASSERT_TRUE(node && node->getParent());
        engine::Rect box = node->getBoundingBox();
        tap(node->getParent()->convertToWorldSpace(box.center()));
    }
    static void back() { engine::EventDispatcher::instance().dispatchKeyReleased(engine::KeyCode::BACK); }
    std::vector<std::string> urls() const { return traced("url", "url"); }
    std::vector<std::string> played() const { return traced("timeline", "anim"); }

    PromoServer server;
    nettest::TempDir dir;

  private:
    std::string savedWritable_;
};

}  // namespace promotest
