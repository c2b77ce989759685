#pragma once
// Splash: the publisher's logo with its jingle. Clears the promotion state of the last run, starts the
// promotion fetch, and after six seconds moves on to the main menu.
#include "engine/scene.h"
#include "shell/scene_base.h"

class Splash : public loadAd {
public:
    static engine::Scene* createScene();
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void loadNextScene();

private:
    engine::Node* logoNode_ = nullptr;
    engine::ActionTimeline* logoTimeline_ = nullptr;
    engine::ParticleSystem* podiumParticles_ = nullptr;
    engine::ParticleSystem* candyParticles_ = nullptr;
    bool movingOn_ = false;
};
