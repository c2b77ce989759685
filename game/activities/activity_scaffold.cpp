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

// number, class, first button and its place, home, sound button, touch burst, third system and its place,
// start sound, black strip, hand hint, hidden capture and its place, indicator star, capture in the prefix.
const std::array<PhysicsActivityRow, 8> kPhysicsRows = {{
    {3,
     "GamePlaySceneThird",
     kNext,
     {210, 550},
     {50, 550},
     {140, 550},
     kClick,
     kDressSparkle,
     {480, 320},
     "sounds/thirdstart.mp3",
     false,
     true,
     false,
     {},
     false,
     false},
    {4,
     "GamePlaySceneEating",
     kNext,
     {560, 565},
     {300, 565},
     {380, 565},
     kClick,
     kDressSparkle,
     {480, 320},
     "sounds/eatingstart.mp3",
     true,
     true,
     false,
     {},
     false,
     false},
    {5,
     "GamePlaySceneitemFinding",
     kNext,
     {420, 50},
     {280, 50},
     {350, 50},
     kClick,
     kMoveParticles,
     {480, 320},
     "sounds/itemfindinfstart.mp3",
     true,
     true,
     false,
     {},
     true,
     false},
    {6,
     "GamePlaySceneMommySpa",
     kNext,
     {900, 550},
     {750, 550},
     {830, 550},
     kClick,
     kMoveParticles,
     {480, 320},
     "sounds/MommySpastart.mp3",
     true,
     true,
     false,
     {},
     true,
     false},
    {7,
     "GamePlaySceneDinnerMaking",
     kNext,
     {40, 410},
     {40, 550},
     {40, 480},
     kTinyExplosion,
     kDressExplosion,
     {510, 50},
     "sounds/DinnerMakingstart.mp3",
     true,
     true,
     false,
     {},
     false,
     false},
    {8,
     "GamePlayScenePlaying",
     kNext,
     {900, 550},
     {830, 550},
     {40, 550},
     kTinyExplosion,
     kDressExplosion,
     {510, 50},
     "sounds/playingstart.mp3",
     true,
     false,
     true,
     {290, 550},
     false,
     false},
    {9,
     "GamePlaySceneClothWashing",
     kNext,
     {180, 550},
     {40, 550},
     {110, 550},
     kTinyExplosion,
     kDressExplosion,
     {510, 50},
     "sounds/WashingClothstart.mp3",
     true,
     true,
     false,
     {},
     false,
     false},
    {10,
     "GamePlaySceneBabySpa",
     kCapture,
     {900, 50},
     {756, 50},
     {830, 50},
     kTinyExplosion,
     kEndExplosion,
     {480, 640},
     "sounds/BabySpastart.mp3",
     true,
     true,
     false,
     {},
     false,
     true},
}};

bool isActivity(int number) {
    return number >= kFirstActivity && number <= kLastActivity;
}

}  // namespace

engine::Scene* createActivityScene(int number) {
    if (!isActivity(number)) {
        engine::log("there is no activity %d", number);
        return nullptr;
    }
    return kActivities[static_cast<size_t>(number - kFirstActivity)].create();
}

const char* activityClassName(int number) {
    return isActivity(number) ? kActivities[static_cast<size_t>(number - kFirstActivity)].name : "";
}

int homeLevelOf(int number) {
    return number == kLastActivity ? 0 : number;
}

std::span<const PhysicsActivityRow> physicsActivities() {
    return kPhysicsRows;
}

const PhysicsActivityRow* findPhysicsActivity(int number) {
    for (const PhysicsActivityRow& row : kPhysicsRows)
        if (row.number == number)
            return &row;
    return nullptr;
}
