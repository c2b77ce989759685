#pragma once
// Splash: the publisher's logo with its jingle. Clears the promotion state of the last run, starts the
// promotion fetch, and after six seconds moves on to the main menu.
//
// Built: the texture cache emptied; the promotion texts, picture paths and flags reset ("NULL",
// "laodingImages" true, the three "download...Complete" false); the podium burst and the candies made
// stopped; the logo ("splashLandVelkoro.csb") paused on frame 0; the promotion fetch started. 5 s later
// the HTTP client is destroyed (a fetch that has not answered is dropped) and loadNextScene runs. When the
// entry fade ends the logo plays "timeLineSN"; 1 s later the jingle and the podium burst start together.
//
// Who keeps what alive: the nodes belong to this layer; the members are plain pointers to them.
#include "engine/scene.h"
#include "shell/scene_base.h"

class Splash : public loadAd {
  public:
    static engine::Scene* createScene();
    bool init() override;
    void onEnterTransitionDidFinish() override;
    // Schedules the switch to the main menu (1 s later, every listener removed first), once.
    void loadNextScene();

  private:
    engine::Node* logoNode_ = nullptr;
    engine::ActionTimeline* logoTimeline_ = nullptr;
    engine::ParticleSystem* podiumParticles_ = nullptr;
    engine::ParticleSystem* candyParticles_ = nullptr;
    bool movingOn_ = false;
};
