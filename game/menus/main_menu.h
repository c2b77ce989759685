#pragma once
// MainMenu: the title screen. An animated title, the play and more-games buttons and three idle
// characters from "mainPage.csb"; the background music, a spoken greeting, the new-apps popup on top.
// Play leads to the activity chooser; the title replays its touch animation at most once a second.
//
// Who keeps what alive: the scene graph owns every node (the root, the popup, the black strip); the
// timelines belong to the action managers of the nodes they run on. The root and the four timelines that
// are attached only when the layer enters are also held by this layer, so they live until then.
#include "engine/input.h"
#include "engine/scene.h"
#include "shell/scene_base.h"

class mainAd;

class MainMenu : public loadAd {
  public:
    static engine::Scene* createScene();
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event);
    void onAcceleration(engine::Acceleration* acceleration, engine::Event* event);

    bool isLeaving() const { return leaving_; }
    bool isTitleTappable() const { return titleTappable_; }

  private:
    // The characters' idle loops: each plays its animations once in turn, with the given waits between.
    void startIdleLoops();
    // The touch point in this layer's space.
    engine::Vec2 touchPoint(engine::Touch* touch) const;
    void leaveForChooser();

    engine::EventListenerTouchOneByOne* touchListener_ = nullptr;
    mainAd* promotionPopup_ = nullptr;
    engine::Sprite* blackStrip_ = nullptr;
    engine::RefPtr<engine::Node> root_;
    engine::Node* playButton_ = nullptr;
    engine::Node* moreGamesButton_ = nullptr;
    engine::Node* title_ = nullptr;
    engine::RefPtr<engine::ActionTimeline> rootTimeline_;
    engine::RefPtr<engine::ActionTimeline> moreGamesTimeline_;
    engine::RefPtr<engine::ActionTimeline> playTimeline_;
    engine::RefPtr<engine::ActionTimeline> titleTimeline_;
    engine::Node* baby_ = nullptr;
    engine::Node* mother_ = nullptr;
    engine::Node* girl_ = nullptr;
    engine::ActionTimeline* babyTimeline_ = nullptr;
    engine::ActionTimeline* motherTimeline_ = nullptr;
    engine::ActionTimeline* girlTimeline_ = nullptr;
    bool leaving_ = false;
    bool titleTappable_ = false;
};
