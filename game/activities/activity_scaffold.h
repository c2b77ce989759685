#pragma once
// The ten activities by number, and the values of the frame that the eight physics activities share.
//
//   engine::Scene* scene = createActivityScene(4);       // GamePlaySceneEating, or null
//   const PhysicsActivityRow* row = findPhysicsActivity(4);
//   row->homeAt;                                         // (300, 565)
//
// Numbers run 1 to 10 in play order: 1 GamePlaySceneFirst, 2 GamePlaySceneSecond, 3 GamePlaySceneThird,
// 4 GamePlaySceneEating, 5 GamePlaySceneitemFinding, 6 GamePlaySceneMommySpa, 7 GamePlaySceneDinnerMaking,
// 8 GamePlayScenePlaying, 9 GamePlaySceneClothWashing, 10 GamePlaySceneBabySpa. Activities 1 and 2 are
// plain scenes; 3 to 10 have a physics world (which plays no part in the game: contacts are refused).
//
// The frame itself (buttons, leaving, the popup hand-off, the photo) is in activity_frame.h; the task
// mechanics (drags, rubbing, taps, celebrations, timed steps) in activity_mechanics.h.
#include <span>

#include "engine/core.h"
#include "shell/layer_factory.h"

inline constexpr int kFirstActivity = 1;
inline constexpr int kLastActivity = 10;

// A new scene of activity `number`; null for a number outside 1 to 10 (logged) or when its layer cannot be
// built.
engine::Scene* createActivityScene(int number);
// The class name of activity `number` ("GamePlaySceneFirst" ...); "" outside 1 to 10.
const char* activityClassName(int number);
// The scene factory of activity `number`; null outside 1 to 10.
using ActivitySceneFactory = engine::Scene* (*)();
ActivitySceneFactory activitySceneFactory(int number);
// What the home button of activity `number` stores under "cLevel": the number itself, 0 for the last
// activity (the chooser then suggests the first one again).
int homeLevelOf(int number);

// What sets some physics activities' frames apart.
enum PhysicsFrameFlag : unsigned {
    kBlackStrip = 1,       // the strip above the design area when the scene enters (all but activity 3)
    kHandHint = 2,         // the "HandPointer" hint of the root (all but activity 8)
    kHiddenCapture = 4,    // activity 8: a hidden "capture.png" at captureAt, made before the next button
    kIndicatorStar = 8,    // activities 5 and 6 also keep the root's "indicatstar"
    kCaptureInPrefix = 16  // activity 10: the touch-down prefix answers the capture button
};

// One physics activity's frame: the buttons, the sound button, the two particle systems besides the
// celebration burst, and the sound that starts play.
struct PhysicsActivityRow {
    int number;
    const char* className;
    const char* startSound;   // played when the entry transition has finished
    const char* firstButton;  // "next_btn.png", or "capture.png" for the last activity (it has no next)
    engine::Vec2 firstButtonAt;
    engine::Vec2 homeAt;
    engine::Vec2 soundAt;
    const char* touchParticles;  // the touch burst, always at (480, 320)
    const char* thirdParticles;
    engine::Vec2 thirdParticlesAt;
    unsigned flags;          // PhysicsFrameFlag values
    engine::Vec2 captureAt;  // with kHiddenCapture

    bool has(unsigned flag) const { return (flags & flag) != 0; }
};

// The eight rows, activities 3 to 10 in order.
std::span<const PhysicsActivityRow> physicsActivities();
// The row of a physics activity; null for 1, 2 and numbers outside 3 to 10.
const PhysicsActivityRow* findPhysicsActivity(int number);

// Where the celebration burst of every physics activity goes, and the touch burst before it first moves.
inline constexpr engine::Vec2 kActivityCentre{480, 320};

// createScene() of a physics activity: a scene with a physics world and a new layer of class T whose build
// step takes that world. Null when the layer cannot be built.
template <class T>
engine::Scene* createPhysicsSceneWith() {
    engine::Scene* scene = engine::Scene::createWithPhysics();
    if (!scene)
        return nullptr;
    T* layer = createLayer<T>(scene->getPhysicsWorld());
    if (!layer)
        return nullptr;
    scene->addChild(layer);
    return scene;
}
