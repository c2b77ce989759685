/*
 * Answers questions about an activity from its number, using two constant tables: one of class
 * names with their scene factories, one of frame values for the physics activities. The first
 * table is read by position, so its lookups check the range and then subtract the first number.
 * The second is searched by the number stored in its rows. The lookups change no state and may
 * come in any order; a scene is built only when a factory is called.
 */
#include "activities/activity_scaffold.h"

#include <array>

#include "activities/game_play_scene_baby_spa.h"
#include "activities/game_play_scene_cloth_washing.h"
#include "activities/game_play_scene_dinner_making.h"
#include "activities/game_play_scene_eating.h"
#include "activities/game_play_scene_first.h"
#include "activities/game_play_scene_item_finding.h"
#include "activities/game_play_scene_mommy_spa.h"
#include "activities/game_play_scene_playing.h"
#include "activities/game_play_scene_second.h"
#include "activities/game_play_scene_third.h"

namespace {

struct ActivityClass {
    const char* name;
    engine::Scene* (*create)();
};

// Position is the key: activity n sits at index n - 1, so 4 finds index 3, GamePlaySceneEating.
// Moving or inserting a row renumbers those after it. A row left out would still compile and leave
// null pointers at the end.
const std::array<ActivityClass, kLastActivity> kActivities = {{
    {"GamePlaySceneFirst", &GamePlaySceneFirst::createScene},
    {"GamePlaySceneSecond", &GamePlaySceneSecond::createScene},
    {"GamePlaySceneThird", &GamePlaySceneThird::createScene},
    {"GamePlaySceneEating", &GamePlaySceneEating::createScene},
    {"GamePlaySceneitemFinding", &GamePlaySceneitemFinding::createScene},
    {"GamePlaySceneMommySpa", &GamePlaySceneMommySpa::createScene},
    {"GamePlaySceneDinnerMaking", &GamePlaySceneDinnerMaking::createScene},
    {"GamePlayScenePlaying", &GamePlayScenePlaying::createScene},
    {"GamePlaySceneClothWashing", &GamePlaySceneClothWashing::createScene},
    {"GamePlaySceneBabySpa", &GamePlaySceneBabySpa::createScene},
}};

constexpr const char* kNext = "next_btn.png";
constexpr const char* kCapture = "capture.png";
constexpr const char* kClick = "particles/click.plist";
constexpr const char* kTinyExplosion = "particles/tinyExp.plist";
constexpr const char* kDressSparkle = "particles/dressSparkle.plist";
constexpr const char* kMoveParticles = "particles/moveParticle_.plist";
constexpr const char* kDressExplosion = "particles/dressExp.plist";
constexpr const char* kEndExplosion = "particles/NewEndExplosionGame.plist";

// One row per activity: number, class, start sound; first button and its place, home, sound button; touch
// burst, third system and its place, flags (and the hidden capture's place).
constexpr unsigned kUsual = kBlackStrip | kHandHint;
// clang-format off
const std::array<PhysicsActivityRow, 8> kPhysicsRows = {{
    {3, "GamePlaySceneThird", "sounds/thirdstart.mp3",
     kNext, {210, 550}, {50, 550}, {140, 550},
     kClick, kDressSparkle, {480, 320}, kHandHint, {}},
    {4, "GamePlaySceneEating", "sounds/eatingstart.mp3",
     kNext, {560, 565}, {300, 565}, {380, 565},
     kClick, kDressSparkle, {480, 320}, kUsual, {}},
    {5, "GamePlaySceneitemFinding", "sounds/itemfindinfstart.mp3",
     kNext, {420, 50}, {280, 50}, {350, 50},
     kClick, kMoveParticles, {480, 320}, kUsual | kIndicatorStar, {}},
    {6, "GamePlaySceneMommySpa", "sounds/MommySpastart.mp3",
     kNext, {900, 550}, {750, 550}, {830, 550},
     kClick, kMoveParticles, {480, 320}, kUsual | kIndicatorStar, {}},
    {7, "GamePlaySceneDinnerMaking", "sounds/DinnerMakingstart.mp3",
     kNext, {40, 410}, {40, 550}, {40, 480},
     kTinyExplosion, kDressExplosion, {510, 50}, kUsual, {}},
    {8, "GamePlayScenePlaying", "sounds/playingstart.mp3",
     kNext, {900, 550}, {830, 550}, {40, 550},
     kTinyExplosion, kDressExplosion, {510, 50}, kBlackStrip | kHiddenCapture, {290, 550}},
    {9, "GamePlaySceneClothWashing", "sounds/WashingClothstart.mp3",
     kNext, {180, 550}, {40, 550}, {110, 550},
     kTinyExplosion, kDressExplosion, {510, 50}, kUsual, {}},
    {10, "GamePlaySceneBabySpa", "sounds/BabySpastart.mp3",
     kCapture, {900, 50}, {756, 50}, {830, 50},
     kTinyExplosion, kEndExplosion, {480, 640}, kUsual | kCaptureInPrefix, {}},
}};
// clang-format on

bool isActivity(int number) {
    // The table lookups below index without further checks, so they must pass this test first.
    return number >= kFirstActivity && number <= kLastActivity;
}

}  // namespace

engine::Scene* createActivityScene(int number) {
    if (!isActivity(number)) {
        engine::log("there is no activity %d", number);
        return nullptr;
    }
    // The check above keeps the difference within 0 to 9. Without it, number 0 would give -1,
    // which the cast turns into a huge index.
    return kActivities[static_cast<size_t>(number - kFirstActivity)].create();
}

const char* activityClassName(int number) {
    // Out of range gives an empty string and not null, so the result can be printed or compared
    // directly.
    return isActivity(number) ? kActivities[static_cast<size_t>(number - kFirstActivity)].name : "";
}

ActivitySceneFactory activitySceneFactory(int number) {
    // Hands back the factory without calling it; unlike createActivityScene, a bad number is not
    // logged here.
    return isActivity(number) ? kActivities[static_cast<size_t>(number - kFirstActivity)].create : nullptr;
}

int homeLevelOf(int number) {
    // Only 10 is mapped, to 0; 9 stays 9, and there is no range check.
    return number == kLastActivity ? 0 : number;
}

std::span<const PhysicsActivityRow> physicsActivities() {
    // The span views a table with static storage, so callers may keep it.
    return kPhysicsRows;
}

const PhysicsActivityRow* findPhysicsActivity(int number) {
    // Matching the stored number avoids a second index rule, as these rows start at 3: 4 stops at
    // the second row, while 1 and 2 run through to null.
    for (const PhysicsActivityRow& row : kPhysicsRows)
        if (row.number == number)
            return &row;
    return nullptr;
}
