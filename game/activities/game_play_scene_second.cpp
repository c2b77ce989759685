/*
 * Plays a diaper change as a chain of steps, then a dress-up. Each finished step starts a timed
 * StepChain that plays the next hint and enables the next tool: two tabs, old diaper, bin, bowl,
 * sponge, towel, powder, new diaper, dress button. Touch down taps and picks up, moves carry and
 * rub, and touch up sends unfinished tools home. The grid then flies chosen pictures onto the
 * baby's skins, and the level-complete popup opens once categories 0, 1 and 2 are all applied.
 * Nodes are looked up in init, but the baby's timeline and skins exist only after the first
 * onEnter.
 */
#include "activities/game_play_scene_second.h"

#include "activities/activity_timelines.h"
#include "activities/scene_photo.h"
#include "engine/render.h"
#include "menus/level_up.h"
#include "promotion/exit_menu.h"

namespace {
// --- sounds
constexpr const char* kStartSpeech = "sounds/diaper-changing/speaking/start.mp3";
constexpr const char* kTabSound = "sounds/diaper-changing/dyper-strips-open.mp3";
constexpr const char* kBinSpeech = "sounds/diaper-changing/speaking/through-diaper-in-bin.mp3";
constexpr const char* kBinSound = "sounds/diaper-changing/dyper-put-in-bin.mp3";
constexpr const char* kSpongeSound = "sounds/diaper-changing/sponge-rubbing.mp3";
constexpr const char* kTowelSound = "sounds/diaper-changing/towel.mp3";
constexpr const char* kPowderSound = "sounds/diaper-changing/powder-apply.mp3";
constexpr const char* kDressSelection = "sounds/diaper-changing/dress-selection.mp3";
constexpr const char* kPickSpeechFolder = "sounds/diaper-changing/speaking/";
constexpr const char* kApplySound = "applyItem.mp3";
constexpr const char* kCompletionSound = "sounds/completion.mp3";
// These three counts are used as a modulo on a random number, so the sound files must be numbered
// from 0 to count minus 1; four speeches means 0.mp3 to 3.mp3.
constexpr int kPickSpeeches = 4;
constexpr int kLandingCheers = 6;
constexpr int kSuccessSounds = 3;

// --- particles
constexpr const char* kTrailFile = "particles/moveParticle.plist";
constexpr const char* kApplyFile = "particles/endScene.plist";
constexpr const char* kTouchBurstFile = "particles/click.plist";
constexpr engine::Vec2 kParticlesAt{480, 320};
constexpr int kParticlesZ = 6;

// --- the frame
constexpr engine::Vec2 kHomeAt{35, 579};
constexpr engine::Vec2 kCaptureAt{97, 579};
constexpr engine::Vec2 kNextAt{160, 579};
constexpr engine::Vec2 kSoundAt{228, 579};
constexpr float kBlackStripY = 960;
constexpr int kButtonZ = 1;
constexpr int kExitDialogZ = 30;
constexpr float kExitDialogGlobalZ = 10;

// --- timings and places
constexpr float kFirstHintDelay = 2.0f;
// The same bob is given to all three hand hints.
constexpr float kHintBob = 7, kHintBobTime = 0.25f;
constexpr float kTabDelay = 0.67f;
constexpr float kRemoveDelay = 0.15f;
constexpr float kBinFlight = 0.15f;
constexpr engine::Vec2 kDiaperInBin{230.77f, 120.11f};
constexpr float kDiaperInBinScale = 0.5f;
constexpr float kBowlDelay = 1.0f;
constexpr float kReturnFlight = 0.5f;
// The sponge and towel wait this long after their flight home has ended. The powder starts this
// wait together with its flight, which is shorter (0.5 s), so it has landed by the time the wait
// is over.
constexpr float kAfterReturn = 1.0f;
// The powder sound loops for exactly this long, because the step after this wait is what stops it.
constexpr float kPowderWorking = 2.83f;
constexpr float kNewDiaperHappy = 0.25f;
constexpr float kHappyToBreath = 1.0f;
constexpr float kBreathToDress = 1.0f;
constexpr float kApplyTrailRest = 1.0f;
constexpr float kGateAfterApply = 0.5f;
constexpr FlightScale kPictureFlight{0.3f, 0.6f};
constexpr int kRubLimit = 10;  // the rub ends on the move that finds the overlay below 11
constexpr int kRubSoundEvery = 20;

// The places an unfinished or finished tool flies back to, handed to each tool in setUpTasks.
constexpr engine::Vec2 kDiaperHome{629.05f, 44.08f};
constexpr engine::Vec2 kSpongeHome{429.62f, 434.17f};
constexpr engine::Vec2 kTowelHome{75.19f, 370.86f};
constexpr engine::Vec2 kPowderHome{60.4f, 272.86f};

// --- the dress-up grid
constexpr int kPages = 2;
constexpr int kItemsPerPage = 3;
constexpr int kGridPictureZ = 3;
// One place per item on a page; buildGrid copies the whole array into the layout, so its length
// has to stay equal to kItemsPerPage.
const engine::Vec2 kSlotPositions[kItemsPerPage] = {{96, 297.6f}, {96, 196.43f}, {96, 103.68f}};

// The skins, each a path of names below the baby.
const std::vector<std::vector<const char*>> kSkinPaths = {
    {"dressBone", "dress"},
    {"mainBone", "headBone", "capBone", "cap"},
    {"mainBone", "headBone", "feed"},
    {"mainBone", "rightShoulderBone", "rightShoulderDress"},
    {"mainBone", "leftShoulderBone", "leftShoulderDress"},
    {"dressBone", "blouse"},
};
// Positions in kSkinPaths of the extra parts that change together with a category 0 picture. The
// first entries of that table are indexed by category, so reordering it means changing these
// numbers too.
constexpr int kRightSleeve = 3, kLeftSleeve = 4, kBlouse = 5;

// Walks down one child name at a time and gives null as soon as a name is missing or the start is
// null, so callers can pass a lookup straight in without checking it first.
engine::Node* pathBelow(engine::Node* node, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!node)
            return nullptr;
        node = node->getChildByName(name);
    }
    return node;
}

void setOpacityOf(engine::Node* node, uint8_t opacity) {
    if (node)
        node->setOpacity(opacity);
}

// A missing particle file is logged and gives null; the activity then goes on without that effect,
// which is why the users of these pointers check them.
engine::ParticleSystem* makeParticles(const char* file) {
    engine::ParticleSystem* particles = engine::ParticleSystem::create(file);
    if (!particles)
        engine::log("activity 2: no particles %s", file);
    return particles;
}

void stopParticles(engine::ParticleSystem* particles) {
    if (particles)
        particles->stopSystem();
}

// The pick-up test of a tool whose step is on. A released tool stays held until its task succeeds, and a
// touch on it does its pick-up again.
bool takes(CarriedPiece& tool, engine::Vec2 p) {
    // A held tool is tested by its bounds alone, since its pick-up has already been made; only a
    // tool not yet held goes through pick.
    if (tool.isHeld())
        return nodeContains(tool.node(), p);
    return tool.pick(p);
}

// Joins prefix, number and suffix: "btn", 2 and an empty suffix give "btn2".
std::string numbered(const std::string& prefix, long number, const char* suffix) {
    return prefix + std::to_string(number) + suffix;
}
}  // namespace

engine::Scene* GamePlaySceneSecond::createScene() {
    return createSceneWith<GamePlaySceneSecond>();
}

// Looks only among the direct children of the root and gives null when there is no root or no such
// name; deeper nodes need pathBelow.
engine::Node* GamePlaySceneSecond::child(const char* name) const {
    return root_ ? root_->getChildByName(name) : nullptr;
}

// --- build

bool GamePlaySceneSecond::init() {
    if (!loadAd::init())
        return false;
    frame_.attach(this, kNumber, ActivityFrame::Kind::plain);
    touchListener_ = frame_.buildPrologue(this);
    frame_.addBlackStrip(kBlackStripY);

    trailParticle_ = makeParticles(kTrailFile);
    applyParticle_ = makeParticles(kApplyFile);
    touchBurst_ = makeParticles(kTouchBurstFile);

    root_ = engine::SceneReader::createNode(kSceneFile);
    // With the scene file unreadable an empty node stands in, so the lookups below simply find
    // nothing and onEnter still has a root to add.
    if (!root_)
        root_ = engine::Node::create();
    mainTimeline_ = engine::ActionTimeline::create(kSceneFile);
    frame_.makeButtons();
    // Root, timeline and particles join the tree only when the scene enters the stage; until then this
    // layer keeps them.
    for (engine::Ref* waiting : std::initializer_list<engine::Ref*>{root_, mainTimeline_, trailParticle_,
                                                                    applyParticle_, touchBurst_})
        if (waiting)
            untilOnStage_.emplace_back(waiting);

    // The category buttons are named btn0, btn1 and so on in the scene file.
    for (int i = 0; i < kCategories; ++i)
        categoryButtons_[i] = child(numbered("btn", i, "").c_str());
    gridNode_ = child("grid");
    upButton_ = gridNode_ ? gridNode_->getChildByName("up") : nullptr;
    downButton_ = gridNode_ ? gridNode_->getChildByName("down") : nullptr;
    for (int c = 0; c < kCategories; ++c)
        itemFolders_[c] = numbered("dressUp/item_", c, "/");
    buildGrid();
    setUpTasks();
    return true;
}

void GamePlaySceneSecond::buildGrid() {
    DressUpGrid::Layout layout{kCategories, kPages, kItemsPerPage, {}, kGridPictureZ};
    layout.slots.assign(std::begin(kSlotPositions), std::end(kSlotPositions));
    // The grid shows the small pictures: category 1, index 2 becomes dressUp/item_1/small/2.png.
    // The picture put on the baby has the same number in the folder above, dressUp/item_1/2.png.
    grid_.build(gridNode_, layout,
                [this](int c, int index) { return numbered(itemFolders_[c] + "small/", index, ".png"); });
}

void GamePlaySceneSecond::setUpTasks() {
    // The two tabs, the diaper removal and both rubbing tools all work on this one area. They stay
    // apart because a step answers only after the chain has enabled it.
    engine::Node* rect = child("rect");
    leftTab_.setup(rect);
    rightTab_.setup(rect);
    removeDiaper_.setup(rect);
    diaper_.setup(this, child("diaperDummy"), kDiaperHome);
    bowl_.setup(child("button0"));

    // babyNode_ is set only in onEnter, so the baby has to be looked up by name here.
    engine::Node* dust = pathBelow(child("baby"), {"dustBone"});
    engine::Node* dirt = dust ? dust->getChildByName("dirt") : nullptr;
    engine::Node* drops = dust ? dust->getChildByName("drops") : nullptr;
    sponge_.setup(this, child("towel"), kSpongeHome);
    // Rubbing with the sponge fades the dirt out and the drops in. The order of this list matters:
    // moveSponge reaches the dirt as overlay 0 and the drops as overlay 1.
    sponge_.setArea(this, rect, {{dirt, -1}, {drops, +1}}, {kRubLimit, kRubSoundEvery, kSpongeSound, true},
                    &rubCounter_);
    towel_.setup(this, child("towelW"), kTowelHome);
    // The towel takes away the drops the sponge brought in, and is given the same rub counter as
    // the sponge.
    towel_.setArea(this, rect, {{drops, -1}}, {kRubLimit, kRubSoundEvery, kTowelSound, true}, &rubCounter_);
    powder_.setup(this, child("button2"), kPowderHome);
    newDiaper_.setup(child("button3"));
    dressButton_.setup(child("button4"));
}

void GamePlaySceneSecond::lookUpSkins() {
    // The loop reads kSkinPaths at each index below kSkinCount, so the table must have at least
    // that many paths.
    for (int i = 0; i < kSkinCount; ++i) {
        engine::Node* node = babyNode_;
        for (const char* name : kSkinPaths[i])
            node = node ? node->getChildByName(name) : nullptr;
        // A path that breaks off, or ends at a node that is not a sprite, leaves a null skin. That
        // is logged here, and applyPicture skips it later.
        skins_[i] = dynamic_cast<engine::Sprite*>(node);
        if (!skins_[i])
            engine::log("activity 2: the baby has no skin %d", i);
    }
}

// --- entering the stage

void GamePlaySceneSecond::onEnter() {
    // onEnter can run more than once in the life of a layer; the flag keeps the buttons, particles
    // and root from being added a second time.
    if (!frameBuilt_) {
        frameBuilt_ = true;
        frame_.placeButton(frame_.homeButton(), kHomeAt, kButtonZ);
        frame_.placeButton(frame_.captureButton(), kCaptureAt, kButtonZ);
        frame_.placeButton(frame_.nextButton(), kNextAt, kButtonZ);
        addSoundButton(kSoundAt.x, kSoundAt.y, this);

        for (engine::ParticleSystem* particles : {trailParticle_, applyParticle_, touchBurst_}) {
            if (!particles)
                continue;
            particles->setPosition(kParticlesAt);
            addChild(particles, kParticlesZ);
            // The systems are stopped as soon as they are added, so nothing is seen of them until
            // a touch or an applied picture restarts them.
            particles->stopSystem();
        }

        addChild(root_, 0);
        if (mainTimeline_)
            root_->runAction(mainTimeline_);
        // This must come before lookUpSkins, which starts its paths at babyNode_, and before the
        // baby's timeline is attached.
        babyNode_ = child("baby");
        babyTimeline_ = attachTimeline(babyNode_, kBabyFile);
        playTimeline(babyTimeline_, "crying", true);
        playTimeline(attachTimeline(child("backAni"), kBackFile), "BirdAni", true);
        lookUpSkins();

        loadInterAd(this, nullptr);
        exitDialog_ = frame_.addExitDialog(kExitDialogZ);
        if (exitDialog_)
            exitDialog_->setGlobalZOrder(kExitDialogGlobalZ);
        // The tree owns the nodes from here on, so the references held since init can go. Clearing
        // them before the addChild calls could destroy nodes that are about to be added.
        untilOnStage_.clear();
    }
    // The base runs last, so everything built above is already a child of the layer when it
    // enters.
    loadAd::onEnter();
}

void GamePlaySceneSecond::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    // Speech and hint wait for the end of the transition. All three hands start to bob now, though
    // each is shown only when its own step comes up; the left one appears after 2 s, at the moment
    // its tab is enabled.
    playEffect(kStartSpeech, false);
    for (const char* hand : {"leftHand", "rightHand", "upperHand"})
        shakeNodeEase(child(hand), 0, kHintBob, kHintBobTime);
    StepChain(this)
        .wait(kFirstHintDelay)
        .then([this] {
            showNode(child("leftHand"));
            leftTab_.enable();
        })
        .run();
}

// --- touch down

bool GamePlaySceneSecond::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // Returning false gives the touch up: its moves and its end are then not delivered to this
    // layer.
    if (!frame_.touchAllowed())
        return false;
    // Counted before anything else is decided, so that sendHome can tell whether a finger came
    // down again during a flight home.
    ++touchDowns_;
    // Two forms of the same point are needed: the tasks and the frame buttons are tested with p,
    // the dress-up with g.
    engine::Vec2 g = engine::Director::instance().convertToGL(touch->getLocationInView());
    engine::Vec2 p = frame_.touchPoint(touch);
    // A released tool is still held: this finger carries it from wherever it comes down, so its flight
    // home ends here.
    for (CarriedPiece* tool : std::initializer_list<CarriedPiece*>{&diaper_, &sponge_, &towel_, &powder_})
        if (tool->isHeld() && tool->node())
            tool->node()->stopAllActions();
    restartParticlesAt(touchBurst_, p);
    restartParticlesAt(trailParticle_, p);

    if (frame_.leaveByButton(p))
        return false;
    engine::Sprite* capture = frame_.captureButton();
    if (capture && capture->isVisible() && nodeContains(capture, p)) {
        capturePhoto();
        return false;
    }
    tapTasks(p);
    pickTools(p);
    // The dress-up decides whether the touch goes on. Category and page buttons end it, while
    // anything else keeps it alive so that a tool picked up just above can be dragged.
    return dressUpTouch(g);
}

void GamePlaySceneSecond::tapTasks(engine::Vec2 p) {
    // The three taps on the diaper area: the left tab, the right tab, the diaper off. Each hides its hand,
    // plays its baby animation and the strip sound, and a little later brings the next hint and step.
    struct TabTap {
        TapStep* step;
        const char* hand;
        const char* animation;
        float delay;
        std::function<void()> next;
    };
    const TabTap taps[] = {
        {&leftTab_, "leftHand", "leftDiaperChange", kTabDelay,
         [this] {
             showNode(child("rightHand"));
             rightTab_.enable();
         }},
        {&rightTab_, "rightHand", "rightDiaperChange", kTabDelay,
         [this] {
             showNode(child("upperHand"));
             removeDiaper_.enable();
         }},
        {&removeDiaper_, "upperHand", "diaperRemove", kRemoveDelay,
         [this] {
             playTimeline(babyTimeline_, "crying2", true);
             diaper_.enable();
             playTimeline(mainTimeline_, "handGoINBasket", true);
         }},
    };
    for (const TabTap& tab : taps) {
        // One touch cannot run through two of these steps although they share an area: the next
        // one is enabled only by the delayed chain, at least 0.15 s later.
        if (!tab.step->tap(p))
            continue;
        hideNode(child(tab.hand));
        playTimeline(babyTimeline_, tab.animation, false);
        playEffect(kTabSound, false);
        StepChain(this).wait(tab.delay).then(tab.next).run();
    }
}

void GamePlaySceneSecond::pickTools(engine::Vec2 p) {
    if (takes(diaper_, p)) {
        freezeTimeline(mainTimeline_);
        // The diaper in the hand and the one under the baby are separate nodes, so one is shown as
        // the other is hidden.
        showNode(diaper_.node());
        hideNode(pathBelow(babyNode_, {"backDiaperBone"}));
        playEffect(kBinSpeech, false);
    }
    // The sponge becomes usable only 1 s after the tap, when the bowl animation has had its time
    // and the shower hint starts.
    if (bowl_.tap(p)) {
        playTimeline(mainTimeline_, "bowlCome", false);
        StepChain(this)
            .wait(kBowlDelay)
            .then([this] {
                sponge_.enable();
                playTimeline(mainTimeline_, "showerAnim", true);
            })
            .run();
    }
    if (takes(sponge_, p)) {
        pauseTimeline(mainTimeline_);
        showNode(child("upperHand"));
    }
    if (takes(towel_, p)) {
        pauseTimeline(mainTimeline_);
        showNode(child("upperHand"));
        showNode(towel_.node());
        hideNode(child("button1"));
    }
    if (takes(powder_, p)) {
        pauseTimeline(mainTimeline_);
        showNode(child("upperHand"));
    }
    // Counted from the tap, the baby is happy at 0.25 s, breathes at 1.25 s, and the dress button
    // starts to answer at 2.25 s.
    if (newDiaper_.tap(p)) {
        pauseTimeline(mainTimeline_);
        showNode(child("diaperBack"));
        showNode(child("diaperFront"));
        StepChain(this)
            .wait(kNewDiaperHappy)
            .then([this] { playTimeline(babyTimeline_, "happy", false); })
            .wait(kHappyToBreath)
            .then([this] { playTimeline(babyTimeline_, "breath", true); })
            .wait(kBreathToDress)
            .then([this] {
                dressButton_.enable();
                playTimeline(mainTimeline_, "dressAnim", true);
            })
            .run();
    }
    if (dressButton_.tap(p)) {
        pauseTimeline(mainTimeline_);
        playTimeline(mainTimeline_, "dressBtnCome", false);
        playEffect(kDressSelection, false);
    }
}

bool GamePlaySceneSecond::dressUpTouch(engine::Vec2 g) {
    for (int i = 0; i < kCategories; ++i) {
        if (categoriesEnabled_ && nodeContains(categoryButtons_[i], g)) {
            playEffect(kDressSelection, false);
            // Only the category changes; page_ is kept, so the new category opens on the page last
            // looked at.
            category_ = i;
            showNode(gridNode_);
            gridFun();
            return false;
        }
    }
    if (!gridNode_)
        return true;
    // The arrows and pictures are children of the grid, so the point is taken into the grid's own
    // space before they are tested.
    engine::Vec2 q = gridNode_->convertToNodeSpace(g);
    if (upButton_ && upButton_->isVisible() && nodeContains(upButton_, q)) {
        page_ = grid_.nextPage(page_);
        gridFun();
        return false;
    }
    if (downButton_ && downButton_->isVisible() && nodeContains(downButton_, q)) {
        page_ = grid_.previousPage(page_);
        gridFun();
        return false;
    }
    // A hidden grid must not give out pictures, so its visibility is checked before the slots are
    // searched.
    if (gridNode_->isVisible()) {
        if (std::optional<DressUpGrid::Picked> picked = grid_.pictureAt(category_, q)) {
            playEffect(numbered(kPickSpeechFolder, engine::lrand48() % kPickSpeeches, ".mp3").c_str(), false);
            updateTexture(category_, numbered(itemFolders_[category_], picked->index, ".png"),
                          picked->picture, skins_[category_], picked->index);
            gridFunOut();
        }
    }
    return true;
}

// --- touch move

void GamePlaySceneSecond::onTouchMoved(engine::Touch* touch, engine::Event*) {
    engine::Vec2 p = frame_.touchPoint(touch);
    if (trailParticle_)
        trailParticle_->setPosition(p);
    moveDiaper(p);
    moveSponge(p);
    moveTowel(p);
    movePowder(p);
}

void GamePlaySceneSecond::moveDiaper(engine::Vec2 p) {
    // All four tools get every move, and this test is what makes the ones not held ignore it.
    if (!diaper_.isHeld())
        return;
    diaper_.follow(p);
    // A drag that starts away from the diaper carries it too: it looks carried, as after a pick-up.
    showNode(diaper_.node());
    hideNode(pathBelow(babyNode_, {"backDiaperBone"}));
    freezeTimeline(mainTimeline_);
    if (!diaper_.meets(child("basketLower")))
        return;
    // Finishing ends the hold first, so later moves no longer drag the diaper, touch up does not
    // send it home, and a waiting sendHome leaves it alone.
    diaper_.finish();
    playEffect(kBinSound, false);
    diaper_.node()->runAction(engine::Spawn::create({engine::MoveTo::create(kBinFlight, kDiaperInBin),
                                                     engine::ScaleTo::create(kBinFlight, kDiaperInBinScale),
                                                     engine::RotateBy::create(kBinFlight, 360)}));
    // The wait equals the flight into the bin, so the bowl hint starts as the diaper lands.
    StepChain(this)
        .wait(kBinFlight)
        .then([this] {
            setOpacityOf(child("handGoInBasket"), 0);
            playTimeline(mainTimeline_, "btn0Anim", true);
            bowl_.enable();
        })
        .run();
}

// Carries the tool and rubs once, and returns true only on the move that finishes the job. The
// caller can therefore start the next step from it without a flag of its own. The hand hint stays
// until the first rub that hits the area.
bool GamePlaySceneSecond::rubWith(RubTool& tool, engine::Vec2 p) {
    if (!tool.isHeld())
        return false;
    tool.follow(p);
    RubTool::Rub rub = tool.rub();
    if (rub == RubTool::Rub::missed)
        return false;
    hideNode(child("upperHand"));
    if (rub != RubTool::Rub::finished)
        return false;
    tool.flyHome(kReturnFlight);
    return true;
}

void GamePlaySceneSecond::moveSponge(engine::Vec2 p) {
    if (!rubWith(sponge_, p))
        return;
    // Rubbing stops with the overlay faint but not necessarily gone, so both overlays are set to
    // their end values: dirt fully clear, drops fully opaque.
    setOpacityOf(sponge_.overlays()[0].node, 0);
    setOpacityOf(sponge_.overlays()[1].node, 255);
    // The shower goes back when the sponge is home at 0.5 s, and the towel can be picked up at 1.5
    // s.
    StepChain(this)
        .wait(kReturnFlight)
        .then([this] { playTimeline(mainTimeline_, "showerBack", false); })
        .wait(kAfterReturn)
        .then([this] {
            playTimeline(mainTimeline_, "towelAnim", true);
            towel_.enable();
        })
        .run();
}

void GamePlaySceneSecond::moveTowel(engine::Vec2 p) {
    if (towel_.isHeld()) {
        // Carried from wherever the finger came down: the towel in the hand shows, the folded one not.
        showNode(towel_.node());
        hideNode(child("button1"));
    }
    if (!rubWith(towel_, p))
        return;
    setOpacityOf(towel_.overlays()[0].node, 0);
    // The towel in the hand gives way to the folded one only after it has landed, so the change is
    // not seen in mid-air.
    StepChain(this)
        .wait(kReturnFlight)
        .then([this] {
            hideNode(towel_.node());
            showNode(child("button1"));
        })
        .wait(kAfterReturn)
        .then([this] {
            playTimeline(mainTimeline_, "powerAnim", true);
            powder_.enable();
        })
        .run();
}

void GamePlaySceneSecond::movePowder(engine::Vec2 p) {
    if (!powder_.isHeld())
        return;
    powder_.follow(p);
    if (!powder_.meets(child("rect")))
        return;
    // The sound loops and has no handle kept for it, so it is ended below by stopping all effects,
    // including others playing at that moment.
    playEffect(kPowderSound, true);
    powder_.finish();
    hideNode(child("upperHand"));
    hideNode(powder_.node());
    playTimeline(mainTimeline_, "powderWorking", false);
    // From the moment the powder meets the area: the sound stops at 2.83 s, the powder node shows
    // again at 3.83 s, and the new diaper answers at 4.83 s. The flight home is made while the
    // node is hidden.
    StepChain(this)
        .wait(kPowderWorking)
        .then([this] {
            stopAllEffect();
            playTimeline(mainTimeline_, "powderBack", false);
            powder_.flyHome(kReturnFlight);
        })
        .wait(kAfterReturn)
        .then([this] {
            showNode(powder_.node());
            hideNode(child("bottle"));
        })
        .wait(kAfterReturn)
        .then([this] {
            playTimeline(mainTimeline_, "diaperAnim", true);
            newDiaper_.enable();
        })
        .run();
}

// --- touch up

void GamePlaySceneSecond::onTouchEnded(engine::Touch*, engine::Event*) {
    stopParticles(trailParticle_);
    // A tool still held here has not finished its task. It flies home, and its hint loop is
    // started again once it has settled.
    if (diaper_.isHeld()) {
        freezeTimeline(mainTimeline_);
        sendHome(diaper_, [this](bool untouched) {
            if (untouched) {
                // Only when no new touch came down does the diaper go back under the baby;
                // otherwise the finger may be carrying the loose one.
                showNode(pathBelow(babyNode_, {"backDiaperBone"}));
                hideNode(diaper_.node());
            }
            playTimeline(mainTimeline_, "handGoINBasket", true);
        });
    }
    if (sponge_.isHeld()) {
        hideNode(child("upperHand"));
        sendHome(sponge_, [this](bool) { playTimeline(mainTimeline_, "showerAnim", true); });
    }
    if (towel_.isHeld()) {
        hideNode(child("upperHand"));
        sendHome(towel_, [this](bool untouched) {
            if (untouched) {
                hideNode(towel_.node());
                showNode(child("button1"));
            }
            playTimeline(mainTimeline_, "towelAnim", true);
        });
    }
    if (powder_.isHeld()) {
        hideNode(child("upperHand"));
        sendHome(powder_, [this](bool) {
            showNode(powder_.node());
            playTimeline(mainTimeline_, "powerAnim", true);
        });
    }
}

// Flies the tool home and calls settled 0.5 s later, unless the task was finished in between. The
// argument is true when no touch came down since the release: released at count 3, it is true if
// the count is still 3, and false at 4, even if that touch was elsewhere.
void GamePlaySceneSecond::sendHome(CarriedPiece& tool, std::function<void(bool untouched)> settled) {
    tool.flyHome(kReturnFlight);
    const unsigned touchAtRelease = touchDowns_;
    CarriedPiece* piece = &tool;
    StepChain(this)
        .wait(kReturnFlight)
        .then([this, piece, touchAtRelease, settled = std::move(settled)] {
            // A task finished meanwhile keeps its own animation and looks.
            if (piece->isHeld())
                settled(touchDowns_ == touchAtRelease);
        })
        .run();
}

// --- the dress-up

void GamePlaySceneSecond::gridFun() {
    grid_.show(category_, page_);
}

void GamePlaySceneSecond::gridFunOut() {
    grid_.hideAll();
}

void GamePlaySceneSecond::updateTexture(int category, const std::string& picture, engine::Sprite* item,
                                        engine::Sprite* skin, int number) {
    // The picture and the skin hang under different parents, so the flight is planned in world
    // positions.
    engine::Vec2 from = worldPositionOf(item);
    engine::Vec2 to = worldPositionOf(skin);
    restartParticlesAt(trailParticle_, from);
    if (applyParticle_)
        applyParticle_->setPosition(to);
    playEffect(kApplySound, false);
    if (trailParticle_) {
        // The actions run later, so they hold the particle systems weakly and do nothing if one
        // has gone by then.
        engine::WeakRef<engine::ParticleSystem> apply(applyParticle_);
        engine::WeakRef<engine::ParticleSystem> trail(trailParticle_);
        trailParticle_->runAction(engine::Sequence::create(
            {engine::MoveTo::create(kPictureFlightSeconds, to), engine::CallFunc::create([trail, apply] {
                 stopParticles(trail.get());
                 restartParticles(apply.get());
             }),
             engine::DelayTime::create(kApplyTrailRest),
             engine::CallFunc::create([apply] { stopParticles(apply.get()); })}));
    }
    // The skin is also held weakly; if it is gone at landing, applyPicture gets null and leaves
    // out the texture change.
    engine::WeakRef<engine::Sprite> weakSkin(skin);
    flyPicture(this, picture, from, to, kPictureFlight,
               [this, category, picture, weakSkin, number](engine::Sprite* flown) {
                   applyPicture(category, picture, flown, weakSkin.get(), number);
               });
    // Touch is closed while the picture flies, so no second one can be chosen. applyPicture opens
    // it again 0.5 s after the landing.
    disableSceneTouch();
}

void GamePlaySceneSecond::applyPicture(int category, const std::string& picture, engine::Sprite* flown,
                                       engine::Sprite* skin, int number) {
    playEffect(numbered("nEx_", engine::lrand48() % kLandingCheers, ".mp3").c_str(), false);
    playEffect(numbered("sounds/success_", engine::lrand48() % kSuccessSounds, ".mp3").c_str(), false);
    // The mark stays once it is set, so choosing another picture of the same category does not
    // count twice towards completion.
    if (category >= 0 && category < kCategories)
        categoryApplied_[category] = true;
    engine::Node* hair = pathBelow(babyNode_, {"mainBone", "headBone", "hairBone"});
    if (category == 0) {
        hideNode(child("diaperFront"));
        // A category 0 picture comes in four parts with one number. For number 2 the main skin
        // gets dressUp/item_0/2.png, and the three parts here get r2.png, l2.png and u2.png from
        // the same folder.
        const std::pair<int, const char*> sleeves[] = {
            {kRightSleeve, "r"}, {kLeftSleeve, "l"}, {kBlouse, "u"}};
        for (const auto& [index, variant] : sleeves)
            if (skins_[index])
                skins_[index]->setTexture(numbered(std::string("dressUp/item_0/") + variant, number, ".png"));
        hideNode(hair);
        for (int index : {kRightSleeve, kLeftSleeve, kBlouse})
            showNode(skins_[index]);
    } else if (category == 1) {
        // Category 1 hides just the front hair, while category 0 hides the whole hair bone.
        setOpacityOf(hair ? hair->getChildByName("hairFront") : nullptr, 0);
    }
    // The third of the categories 0, 1 and 2 to be applied ends the activity, in whatever order
    // they came. complete clears categoriesEnabled_, so this cannot open a second popup.
    if (categoriesEnabled_ && categoryApplied_[0] && categoryApplied_[1] && categoryApplied_[2])
        complete();
    if (skin) {
        skin->setVisible(true);
        skin->setTexture(picture);
    }
    // This runs after complete too, so the gate opens again even when the popup has just been
    // added.
    StepChain(this).wait(kGateAfterApply).then([this] { enableSceneTouch(); }).run();
    if (flown)
        flown->removeFromParent();
}

void GamePlaySceneSecond::complete() {
    // With the categories off, the category buttons no longer answer and applyPicture cannot
    // complete again.
    categoriesEnabled_ = false;
    gridFunOut();
    LevelUp* popup = LevelUp::createLevelUp(nullptr, this, kNumber);
    if (!popup) {
        engine::log("activity 2: the level-complete popup cannot be made");
        return;
    }
    addChild(popup, ActivityFrame::kPopupZ);
    popup->showLevel();
}

// --- the photo

void GamePlaySceneSecond::capturePhoto() {
    disableSceneTouch();
    playEffect(ActivityFrame::kCameraSound, false);
    playEffect(kCompletionSound, false);
    // The buttons and the sound button are hidden so that they are not in the photo; onScreenShot
    // brings them back.
    hideNode(frame_.homeButton());
    hideNode(frame_.captureButton());
    hideNode(frame_.nextButton());
    hideSoundBtn();
    setScale(1.0f, 1.0f);
    engine::TextureCache::instance().removeAllTextures();
    // The capture reports back later, perhaps after the layer is gone. The weak reference is
    // tested before this is used.
    engine::WeakRef<engine::Node> alive(this);
    engine::captureScreen(
        [this, alive](bool succeeded, const std::string& file) {
            if (alive.get())
                onScreenShot(succeeded, file);
        },
        ActivityFrame::kPhotoFile);
}

void GamePlaySceneSecond::onScreenShot(bool succeeded, const std::string&) {
    // Touch was closed in capturePhoto and has to open again on failure as well as on success, so
    // it comes before the result is looked at.
    enableSceneTouch();
    if (engine::Sprite* capture = frame_.captureButton())
        capture->stopAllActions();
    // Puts back the scene scale that capturePhoto had set to 1 for the picture.
    setSceneScale(this);
    // The buttons come back either way: a hidden button does not answer, and with no photo taken the
    // player must still be able to leave or try again.
    showNode(frame_.captureButton());
    showSoundBtn();
    showNode(frame_.nextButton());
    showNode(frame_.homeButton());
    if (!succeeded) {
        engine::log("activity 2: the photo could not be taken");
        return;
    }
    lastPhoto_ = keepPhotoInScene(this, engine::Files::instance().writablePath() + ActivityFrame::kPhotoFile);
}
