#pragma once
// LevelUp: the level-complete popup over activities 1 to 9. Slides in from "levelUpMenu.csb", bursts two
// heart effects, congratulates, then offers home (the chooser, suggesting the activity after the stored
// "cLevel"), replay (the same activity) and next (the following one).
//
//   LevelUp* popup = LevelUp::createLevelUp(nullptr, this, 4);   // activity 4's layer
//   addChild(popup, 20);
//   popup->showLevel();
//
// A layer added to the activity's own layer, not a scene: the activity's layer keeps it alive and it goes
// with the activity's scene. It points back at that layer without keeping it. Touches are ignored until
// the intro has played (0.48 s after showLevel); a touch is never claimed, so the activity below hears it
// too unless a button took the player away.
#include "engine/input.h"
#include "engine/scene.h"
#include "shell/animations.h"
#include "shell/layer_factory.h"
#include "shell/music.h"

class LevelUp : public Animations, public Music {
  public:
    // The intro: the timeline's "inComingSE", the first hearts 0.33 s later, the second hearts with the
    // congratulation 0.15 s after that, and then the buttons answer.
    static constexpr float kFirstHeartsDelay = 0.33f;
    static constexpr float kSecondHeartsDelay = 0.15f;

    // Null when the popup cannot be built. `menu` (may be null) is disabled and hidden for good; `layer` is
    // the activity that made the popup and `number` its activity number (1 to 9).
    static LevelUp* createLevelUp(engine::Menu* menu, engine::Node* layer, int number);
    bool init(engine::Menu* menu, engine::Node* layer, int number);
    using Animations::init;
    ~LevelUp() override;

    void onEnterTransitionDidFinish() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);

    void showLevel();
    // Stores "cLevel" and starts activity n: n = 10 stores 0 (the chooser suggests the first activity
    // after the last one), 1 to 9 store n; any other n is stored and starts nothing.
    void runSceneNumber(int n);

    bool isReady() const { return ready_; }
    int activityNumber() const { return activityNumber_; }

  private:
    engine::EventListenerTouchOneByOne* touchListener_ = nullptr;
    engine::Node* parentLayer_ = nullptr;
    engine::Node* replayButton_ = nullptr;
    engine::Node* homeButton_ = nullptr;
    engine::Node* nextButton_ = nullptr;
    int activityNumber_ = 0;
    engine::Node* root_ = nullptr;
    engine::ActionTimeline* timeline_ = nullptr;
    engine::ParticleSystem* firstHearts_ = nullptr;
    engine::ParticleSystem* secondHearts_ = nullptr;
    bool ready_ = false;
};
