#pragma once
// GamePlaySceneSecond: activity 2, the diaper change and dress-up (a plain activity: no physics world).
//
// The baby lies crying on the changing table. Eleven stages, each enabling the next: the left and the right
// tab of the dirty diaper and taking it off (three taps on "rect"), the diaper into the bin (drag), the water
// bowl (tap), the wet sponge rubbed over the baby until the dirt is gone, the towel rubbed until the baby is
// dry, the powder onto the baby (drag), the fresh diaper (tap), the dress-up button (tap), and the dress-up:
// three category buttons open a paged grid of pictures; a tapped picture flies onto the baby's bone it
// changes. When each category has been applied once the level-complete popup opens (home, next, capture
// and the sound button stay). The camera button takes a photo at any time; it stays in the scene, shrunk
// to the lower edge.
//
//   runScene(GamePlaySceneSecond::createScene());
//
// Who keeps what alive: every pointer is a node of this scene (the layer's tree keeps it); the task
// objects and the grid are members that point at those nodes.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "activities/activity_frame.h"
#include "activities/activity_mechanics.h"
#include "activities/dress_up_grid.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "shell/scene_base.h"

class exitMenu;

class GamePlaySceneSecond : public loadAd {
  public:
    static constexpr int kNumber = 2;
    static constexpr int kCategories = 3;  // 0 dress, 1 cap, 2 feed
    static constexpr int kSkinCount = 6;
    static constexpr const char* kSceneFile = "gamePlayScene2.csb";
    static constexpr const char* kBabyFile = "babySkeletonScene2.csb";
    static constexpr const char* kBackFile = "gameplayScene2BackAni.csb";

    static engine::Scene* createScene();
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    // Also the cancelled touch.
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    // Shows the grid page `page` of `category`, every other picture hidden.
    void gridFun();
    // Hides every picture, then the grid.
    void gridFunOut();
    // Flies a copy of the picked grid picture onto the skin, then applies it (the gate is closed meanwhile).
    void updateTexture(int category, const std::string& picture, engine::Sprite* item, engine::Sprite* skin,
                       int number);
    // The camera button: the frame without its buttons is captured into "GalleryImageName.png".
    void capturePhoto();
    void onScreenShot(bool succeeded, const std::string& file);

    // --- what tests read
    bool categoryApplied(int category) const {
        return category >= 0 && category < kCategories && categoryApplied_[category];
    }
    bool categoriesEnabled() const { return categoriesEnabled_; }
    int category() const { return category_; }
    int page() const { return page_; }
    int rubCounter() const { return rubCounter_; }
    bool leftTabEnabled() const { return leftTab_.isReady(); }
    bool binEnabled() const { return diaper_.isReady() || diaper_.isHeld(); }
    bool diaperHeld() const { return diaper_.isHeld(); }
    bool wipeHeld() const { return sponge_.isHeld(); }
    bool towelHeld() const { return towel_.isHeld(); }
    engine::Node* root() const { return root_; }
    engine::Node* babyNode() const { return babyNode_; }
    engine::Sprite* skin(int index) const {
        return index >= 0 && index < kSkinCount ? skins_[index] : nullptr;
    }
    const DressUpGrid& grid() const { return grid_; }
    ActivityFrame& frame() { return frame_; }
    engine::Sprite* lastPhoto() const { return lastPhoto_; }

  private:
    void buildGrid();
    void lookUpSkins();
    void setUpTasks();
    void applyPicture(int category, const std::string& picture, engine::Sprite* flown, engine::Sprite* skin,
                      int number);
    void complete();

    // Touch-down tests after the frame's buttons; each answers whether it took the touch.
    void tapTasks(engine::Vec2 p);
    void pickTools(engine::Vec2 p);
    // The dress-up: category buttons and page arrows answer false (not claimed), pictures go on to true.
    bool dressUpTouch(engine::Vec2 g);

    // Touch-move rules of the carried things.
    void moveDiaper(engine::Vec2 p);
    // A held tool follows p and rubs; true when this move ended its rub (the tool then flies home).
    bool rubWith(RubTool& tool, engine::Vec2 p);
    void moveSponge(engine::Vec2 p);
    void moveTowel(engine::Vec2 p);
    void movePowder(engine::Vec2 p);
    // Touch up: a held tool flies home and stays held (the next drag, wherever it starts, carries it
    // again); 0.5 s later, if its task is still open, `settled` runs its hint again, told whether a finger
    // came down since (then the tool is being carried and keeps its looks).
    void sendHome(CarriedPiece& tool, std::function<void(bool untouched)> settled);

    engine::Node* child(const char* name) const;

    ActivityFrame frame_;
    engine::EventListenerTouchOneByOne* touchListener_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    engine::Node* root_ = nullptr;
    std::array<bool, kCategories> categoryApplied_{};
    bool categoriesEnabled_ = true;
    engine::ActionTimeline* mainTimeline_ = nullptr;
    engine::Node* babyNode_ = nullptr;
    engine::ActionTimeline* babyTimeline_ = nullptr;
    int category_ = 0;
    int rubCounter_ = 0;
    unsigned touchDowns_ = 0;  // every touch down past the gate

    // The stages: three taps on the diaper area, the diaper to the bin, the bowl, the sponge, the towel,
    // the powder, the fresh diaper and the dress-up button.
    TapStep leftTab_, rightTab_, removeDiaper_;
    CarriedPiece diaper_;
    TapStep bowl_;
    RubTool sponge_, towel_;
    CarriedPiece powder_;
    TapStep newDiaper_, dressButton_;

    std::array<engine::Node*, kCategories> categoryButtons_{};
    engine::Node* gridNode_ = nullptr;
    engine::Node* upButton_ = nullptr;
    engine::Node* downButton_ = nullptr;
    DressUpGrid grid_;
    std::array<engine::Sprite*, kSkinCount> skins_{};
    std::array<std::string, kCategories> itemFolders_;
    int page_ = 0;

    engine::ParticleSystem* trailParticle_ = nullptr;
    engine::ParticleSystem* applyParticle_ = nullptr;
    engine::ParticleSystem* touchBurst_ = nullptr;
    engine::Sprite* lastPhoto_ = nullptr;
    bool frameBuilt_ = false;
    // What the build made for the stage (root, timeline, particles), kept until the scene enters it.
    std::vector<engine::RefPtr<engine::Ref>> untilOnStage_;
};
