#pragma once
// GamePlaySceneSelection: the activity chooser. Ten houses, one per activity, on "selection.csb". After a
// short intro (the scene's arrival animation with five pop sounds) a shaking hand points at the suggested
// activity (the stored "cLevel" + 1) and any house starts its activity; the home button goes back to the
// title screen. All ten houses are always open: "cLevel" only decides where the hint shows.
//
// Who keeps what alive: the scene graph owns the nodes once they are added; what is made in init() and
// added only when the layer enters (the root, its timelines, the buttons, the particle systems), and the
// two particle systems that are never added, are held by this layer as well.
#include <array>

#include "engine/input.h"
#include "engine/scene.h"
#include "shell/scene_base.h"

class exitMenu;

class GamePlaySceneSelection : public loadAd {
  public:
    static constexpr int kHouses = 10;
    // From the end of the entry transition until the houses answer: 2 s, then "comingHome" and 4.16 s.
    static constexpr float kIntroWait = 2.0f;
    static constexpr float kArrivalTime = 4.16f;

    static engine::Scene* createScene();
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event);
    void onAcceleration(engine::Acceleration* acceleration, engine::Event* event);

    bool isSelectable() const { return selectable_; }
    int chosenIndex() const { return chosenIndex_; }

  private:
    // The end of the intro: the hand and the circle on house "cLevel" + 1, the sound button, the idle
    // animation of the scene.
    void showHint();
    void startActivity(int index);
    engine::Vec2 touchPoint(engine::Touch* touch) const;

    engine::EventListenerTouchOneByOne* touchListener_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    engine::RefPtr<engine::Node> root_;
    engine::RefPtr<engine::Sprite> homeButton_;
    std::array<engine::Node*, kHouses> houses_{};
    engine::RefPtr<engine::ActionTimeline> rootTimeline_;
    engine::RefPtr<engine::ActionTimeline> secondRootTimeline_;
    engine::Node* snapshotNode_ = nullptr;
    engine::Node* snapshotFrame_ = nullptr;
    engine::Node* snapshotPicture_ = nullptr;
    engine::ActionTimeline* snapshotTimeline_ = nullptr;
    int chosenIndex_ = 0;
    bool selectable_ = false;
    engine::RefPtr<engine::ParticleSystem> moveParticles_;
    engine::RefPtr<engine::ParticleSystem> clickParticles_;
    engine::RefPtr<engine::ParticleSystem> endSceneParticles_;
    engine::RefPtr<engine::ParticleSystem> endMiniParticles_;
    engine::RefPtr<engine::ParticleSystem> heartFallParticles_;
    engine::RefPtr<engine::ParticleSystem> changeParticles_;
    engine::RefPtr<engine::Sprite> nextButton_;
    engine::RefPtr<engine::Sprite> captureButton_;
};
