#pragma once
// GamePlaySceneFirst: activity 1, the baby waking up. A bedroom in the morning: the player opens the
// curtain, drags four pieces of rubbish into the bin and four toys into the basket, rubs the dust off the
// floor with the cleaner and off the mirror with the soap, plays the musical toy (the "valon"), and in the
// second picture ("part2") wakes the baby, lets the mother hug it and play with it. Then the
// level-complete popup opens. Every step is marked by a looping hint of the root timeline and a bobbing
// indicator; each finished group ends with a two-burst celebration. This activity never closes the touch
// gate itself (the exit dialog keeps it closed for the first 3 s).
//
// A plain activity (activity_frame.h): home at (723, 41), next at (899, 41), the sound button at (811, 41).
//
// Who keeps what alive: the layer's tree owns the nodes; what is made in the build and added only when the
// scene enters (the root, its timelines, the particle systems, two of which are never added) is held here
// too. Node pointers looked up by name are plain and may be null when the scene file lacks them.
#include <array>

#include "activities/activity_frame.h"
#include "activities/activity_mechanics.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "shell/scene_base.h"

class exitMenu;

class GamePlaySceneFirst : public loadAd {
  public:
    static constexpr int kNumber = 1;
    static constexpr int kItems = 8;  // waste0 to waste3, then toy0 to toy3

    static engine::Scene* createScene();
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    // A cancelled touch ends as a lifted one (the listener routes it here).
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    // For tests and tools: where the chain stands.
    const CarriedPiece& item(int i) const { return items_[static_cast<size_t>(i)]; }
    const RubTool& cleaner() const { return cleaner_; }
    const RubTool& soap() const { return soap_; }
    int rubCounter() const { return rubCounter_; }

  private:
    engine::Node* rootChild(const char* name) const;
    engine::Node* part2Child(const char* name) const;
    void attachTimelines();
    void setUpTasks();

    // The steps, in play order.
    void openCurtain();
    void pickItem(int i);
    void deliverItem(int i);
    void releaseItem(int i);
    void pickTool(RubTool& tool);
    void rubWith(RubTool& tool);
    void finishRubbing(RubTool& tool);
    void releaseTool(RubTool& tool);
    void bringMusicalToy();
    void playMusicalToy();
    void wakeBaby();
    void hugBaby();
    void playWithBaby();

    engine::EventListenerTouchOneByOne* touchListener_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    engine::RefPtr<engine::Node> root_;
    ActivityFrame frame_;  // home, next and the capture sprite (never used)
    engine::RefPtr<engine::ActionTimeline> rootTimeline_;
    engine::RefPtr<engine::ActionTimeline> secondRootTimeline_;  // attached, never played
    engine::Node* baby_ = nullptr;
    engine::Node* part2_ = nullptr;
    engine::ActionTimeline* part2Timeline_ = nullptr;
    engine::Node* part2Baby_ = nullptr;
    engine::Node* mommy_ = nullptr;
    engine::Node* mommyBaby_ = nullptr;
    engine::ActionTimeline* babyTimeline_ = nullptr;
    engine::ActionTimeline* part2BabyTimeline_ = nullptr;
    engine::ActionTimeline* mommyTimeline_ = nullptr;
    engine::ActionTimeline* mommyBabyTimeline_ = nullptr;

    TapStep curtain_;
    std::array<CarriedPiece, kItems> items_;
    RubTool cleaner_;
    RubTool soap_;
    TapStep musicalToyFirst_;
    TapStep musicalToySecond_;
    TapStep babyStep_;
    TapStep hug_;
    TapStep play_;
    int rubCounter_ = 0;  // shared by the dust and the mirror

    engine::RefPtr<engine::ParticleSystem> moveParticles_;
    engine::RefPtr<engine::ParticleSystem> endSceneParticles_;
    engine::RefPtr<engine::ParticleSystem> changeParticles_;  // made, never added
    engine::RefPtr<engine::ParticleSystem> endExplosion_;
    engine::RefPtr<engine::ParticleSystem> endMini_;
    engine::RefPtr<engine::ParticleSystem> clickParticles_;
    engine::RefPtr<engine::ParticleSystem> heartFall_;  // made, never added
    engine::RefPtr<engine::ParticleSystem> endMiniExplosion_;
    Celebration celebration_;
};
