/*
 * Plays a fixed series of tasks in which finishing one enables the next: the curtain, eight
 * dragged items, two rubbing tools, a toy tapped twice, then three taps in a second picture.
 * Touches are offered to the pieces and tap targets, and their own state decides which one
 * answers. init builds the objects, onEnter puts them in the tree and attaches the timelines, and
 * the end of the transition starts the first wait. Delays run as step chains on this layer. The
 * tasks of the first picture share one root timeline, so each must pause or replace what the last
 * one played.
 */
#include "activities/game_play_scene_first.h"

#include <utility>

#include "activities/activity_timelines.h"
#include "promotion/exit_menu.h"

namespace {

constexpr const char* kSceneFile = "gamePalyScene1.csb";
constexpr const char* kBabySkeleton = "babySkeleton.csb";
constexpr const char* kBackAnimation = "gameplayScene1BackAni.csb";
constexpr const char* kPart2File = "gamePlayScene1Part2.csb";
constexpr const char* kMommySkeleton = "mommySkeletonScene1.csb";
constexpr const char* kMommyBabySkeleton = "mommyBabySkeleton.csb";

constexpr const char* kStartSpeech = "sounds/Baby-Waking-Up/Speaking/start.mp3";
constexpr const char* kDraggedSound = "sounds/Baby-Waking-Up/items-dragged.mp3";
constexpr const char* kDustSound = "sounds/Baby-Waking-Up/dust-cleaning.mp3";
constexpr const char* kToyMusic = "sounds/Baby-Waking-Up/Baby-Toy-Music/randomly-apply (1).mp3";
constexpr const char* kMusicDone = "sounds/Baby-Waking-Up/when-music-done.mp3";
constexpr const char* kBabyWakes = "sounds/Baby-Waking-Up/baby-wake-up.wav";
constexpr const char* kMotherKiss = "sounds/Baby-Waking-Up/mother-kiss.mp3";
constexpr const char* kLoveMusic1 = "sounds/Baby-Waking-Up/while-mommy-love-to-baby (1).wav";
constexpr const char* kLoveMusic2 = "sounds/Baby-Waking-Up/while-mommy-love-to-baby (2).wav";
constexpr const char* kKissSpeech = "sounds/Baby-Waking-Up/Speaking/when-mother-kiss-baby.mp3";
constexpr const char* kCompletionSound = "sounds/completion-sound-1.mp3";

constexpr float kIntroWait = 3.0f;
constexpr float kNextItemWait = 1.0f;       // after a delivery, the next item of the group
constexpr float kAfterCelebration = 0.75f;  // after a celebration's second burst
constexpr float kReturnFlight = 0.5f;
constexpr float kToolFlight = 0.5f;
constexpr int kSoapRestFrame = 1170;
constexpr float kIndicatorBob = 7, kIndicatorBobTime = 0.25f;
constexpr int kParticlesZ = 6, kButtonZ = 1, kExitDialogZ = 30;
constexpr float kExitDialogGlobalZ = 10;
constexpr float kStripY = 960;
constexpr engine::Vec2 kHomeAt{723, 41}, kNextAt{899, 41}, kCaptureAt{60, 460}, kSoundAt{811, 41};
// playMusicalToy sends the two nodes here, in the root's space, once the music ends.
constexpr engine::Vec2 kValonRest{83.37f, 231.72f}, kStickRest{83.42f, 240.09f};

// One dragged item, by its names in the scene file. The hint animation loops while the item waits,
// the indicator shows while it is held, and success and speech play once on delivery.
struct ItemRow {
    const char* node;
    const char* hint;
    const char* target;
    const char* success;
    const char* speech;
    const char* indicator;
    engine::Vec2 home;
};

constexpr const char* kBinSpeech1 = "sounds/Baby-Waking-Up/Speaking/drag-items-in-bin (1).mp3";
constexpr const char* kBinSpeech2 = "sounds/Baby-Waking-Up/Speaking/drag-items-in-bin (2).mp3";
constexpr const char* kBinSpeech3 = "sounds/Baby-Waking-Up/Speaking/drag-items-in-bin (3).mp3";
constexpr const char* kBinSpeech4 = "sounds/Baby-Waking-Up/Speaking/drag-items-in-bin (4).mp3";
// Row order is play order: delivering row i enables row i + 1.
const std::array<ItemRow, GamePlaySceneFirst::kItems> kItemRows = {{
    {"waste0", "waste0Anim", "dustBasket", "waste0Working", kBinSpeech1, "wasteIndi", {130.66f, 316.16f}},
    {"waste1", "waste1Anim", "dustBasket", "waste1Working", kBinSpeech2, "wasteIndi", {839.53f, 161.8f}},
    {"waste2", "waste2Anim", "dustBasket", "waste2Working", kBinSpeech3, "wasteIndi", {105.57f, 219.16f}},
    {"waste3", "waste3Anim", "dustBasket", "waste3Working", kBinSpeech4, "wasteIndi", {437.91f, 379.62f}},
    {"toy0", "toy0Anim", "toyBasket", "toy0Working", kBinSpeech1, "toyIndi", {819.43f, 400.05f}},
    {"toy1", "toy1Anim", "toyBasket", "toy1Working", kBinSpeech2, "toyIndi", {65.97f, 413.35f}},
    {"toy2", "toy2Anim", "toyBasket", "toy2Working", kBinSpeech3, "toyIndi", {334.9f, 225.19f}},
    {"toy3", "toy3Anim", "toyBasket", "toy3Working", kBinSpeech4, "toyIndi", {570.71f, 170.37f}},
}};
// Rows 0 to 3 go to dustBasket and 4 to 7 to toyBasket. deliverItem celebrates at these two
// indices, so they must move with the rows.
constexpr int kLastWaste = 3, kLastToy = 7;

// A tool has two faces: its button lies in the grid while it rests, and its node is shown while it
// is in use. Unused dirt entries are null and are skipped during setup.
struct ToolRow {
    const char* node;
    const char* button;  // below root / "grid"
    const char* hint;
    const char* area;
    std::array<const char*, 3> dirt;  // the first is the one the rub tests
    const char* indicator;
    engine::Vec2 home;
};
const ToolRow kCleanerRow{"cleanerWorking", "btn0",           "btn0", "dustRect", {"dust0", "dust1", "dust2"},
                          "dustIndi",       {66.13f, 450.56f}};
// Here one node is both the area to rub and the overlay that fades.
const ToolRow kSoapRow{"soapWorking", "btn1",          "btn1", "dustMirror", {"dustMirror", nullptr, nullptr},
                       "mirrorIndi",  {64.83f, 329.6f}};
// The dirt is rubbed while the tested spot is above 20 (of 255), one step per move; every 20th move sounds.
constexpr RubRule kDustRule{20, 20, kDustSound, true};

const char* const kRootIndicators[] = {"wasteIndi", "toyIndi", "dustIndi", "mirrorIndi", "valonIndi"};
const char* const kPart2Indicators[] = {"babyHand", "mommyHand"};

// Compares addresses, so it needs a reference to the member itself; a copy of the cleaner would
// get the soap's row.
const ToolRow& rowOf(const RubTool& tool, const RubTool& cleaner) {
    return &tool == &cleaner ? kCleanerRow : kSoapRow;
}

engine::ParticleSystem* makeParticles(const char* file) {
    return engine::ParticleSystem::create(file);
}

}  // namespace

engine::Scene* GamePlaySceneFirst::createScene() {
    return createSceneWith<GamePlaySceneFirst>();
}

bool GamePlaySceneFirst::init() {
    if (!loadAd::init())
        return false;
    frame_.attach(this, kNumber, ActivityFrame::Kind::plain);
    touchListener_ = frame_.buildPrologue(this);
    frame_.addBlackStrip(kStripY);

    moveParticles_ = makeParticles("particles/moveParticle.plist");
    endSceneParticles_ = makeParticles("particles/endScene.plist");
    changeParticles_ = makeParticles("particles/change.plist");
    endExplosion_ = makeParticles("particles/endExplosion.plist");
    endMini_ = makeParticles("particles/sceneEndMini.plist");
    clickParticles_ = makeParticles("particles/click.plist");
    heartFall_ = makeParticles("particles/heartFall.plist");
    endMiniExplosion_ = makeParticles("particles/endMiniExplosion.plist");
    // The first burst is endMiniExplosion_ and the second endExplosion_; openCurtain and
    // playWithBaby restart the same pair by hand.
    celebration_.setup(this, kCompletionSound, endMiniExplosion_.get(), endExplosion_.get());

    root_ = engine::SceneReader::createNode(kSceneFile);
    // onEnter and attachTimelines use root_ without a check, so it must not stay null.
    if (!root_)
        root_ = engine::Node::create();  // the scene file is missing: an empty room, logged by the reader
    rootTimeline_ = engine::ActionTimeline::create(kSceneFile);
    secondRootTimeline_ = engine::ActionTimeline::create(kSceneFile);
    frame_.makeButtons();
    // Needs root_, because the tasks find their nodes by name in it.
    setUpTasks();
    return true;
}

engine::Node* GamePlaySceneFirst::rootChild(const char* name) const {
    // A missing name gives null, which the show, hide and timeline helpers skip; only code that
    // uses the node directly has to check.
    return root_ ? root_->getChildByName(name) : nullptr;
}

engine::Node* GamePlaySceneFirst::part2Child(const char* name) const {
    return part2_ ? part2_->getChildByName(name) : nullptr;
}

void GamePlaySceneFirst::setUpTasks() {
    // Must come first: the part2Child lookups below return null until this is set.
    part2_ = rootChild("part2");
    curtain_.setup(rootChild("curtainRect"));
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i].setup(this, rootChild(kItemRows[i].node), kItemRows[i].home);
    for (RubTool* tool : {&cleaner_, &soap_}) {
        const ToolRow& row = rowOf(*tool, cleaner_);
        tool->setup(this, rootChild(row.node), row.home);
        std::vector<RubOverlay> dirt;
        // Each counted move takes one off the opacity of these overlays.
        for (const char* name : row.dirt)
            if (name)
                dirt.push_back({rootChild(name), -1});
        // Only the first overlay is tested against the limit of 20, so from full opacity, 255, a
        // rub takes about 235 counted moves. The counter can be shared because the soap is enabled
        // only after the cleaner is done.
        tool->setArea(this, rootChild(row.area), std::move(dirt), kDustRule, &rubCounter_);
    }
    // Two steps on one node, because its two taps do different things: the first brings the toy,
    // the second plays it.
    musicalToyFirst_.setup(rootChild("valon"));
    musicalToySecond_.setup(rootChild("valon"));
    babyStep_.setup(part2Child("baby"));
    // Both steps test the mommy node, although wakeBaby hides it in favour of mommyBaby before
    // either is enabled. The hidden node therefore still sets the tap area.
    hug_.setup(part2Child("mommy"));
    play_.setup(part2Child("mommy"));
}

void GamePlaySceneFirst::onEnter() {
    frame_.placeButton(frame_.homeButton(), kHomeAt, kButtonZ);
    if (engine::Sprite* capture = frame_.captureButton()) {
        frame_.placeButton(capture, kCaptureAt, kButtonZ);
        capture->setVisible(false);
        capture->setScale(0);
    }
    frame_.placeButton(frame_.nextButton(), kNextAt, kButtonZ);
    addSoundButton(kSoundAt, this);

    // The systems wait in the tree, stopped, until a touch or a celebration restarts them. Bursts
    // that are never moved play at this centre.
    for (auto* particles : {moveParticles_.get(), endSceneParticles_.get(), endMini_.get(),
                            clickParticles_.get(), endExplosion_.get(), endMiniExplosion_.get()}) {
        if (!particles)
            continue;
        particles->setPosition(kActivityCentre);
        addChild(particles, kParticlesZ);
        particles->stopSystem();
    }

    addChild(root_.get(), 0);
    attachTimelines();

    loadInterAd(this, nullptr);
    exitDialog_ = exitMenu::createExitMenu(nullptr, this);
    if (exitDialog_) {
        // A global order above 0 draws the dialog over nodes left at 0, whatever their place in
        // the tree; the local order only sorts it among its siblings.
        exitDialog_->setGlobalZOrder(kExitDialogGlobalZ);
        addChild(exitDialog_, kExitDialogZ);
    }
    // Called last, so the children added above are already in place when the base class enters.
    loadAd::onEnter();
}

void GamePlaySceneFirst::attachTimelines() {
    if (rootTimeline_)
        root_->runAction(rootTimeline_.get());
    if (secondRootTimeline_)
        root_->runAction(secondRootTimeline_.get());
    baby_ = rootChild("baby");
    babyTimeline_ = attachTimeline(baby_, kBabySkeleton);
    // The pointer is not kept, since this background loop is not driven again.
    playTimeline(attachTimeline(rootChild("BackAniBg"), kBackAnimation), "BirdAni", true);
    part2Timeline_ = attachTimeline(part2_, kPart2File);
    part2Baby_ = part2Child("baby");
    part2BabyTimeline_ = attachTimeline(part2Baby_, kBabySkeleton);
    playTimeline(part2BabyTimeline_, "breath", true);
    mommy_ = part2Child("mommy");
    mommyTimeline_ = attachTimeline(mommy_, kMommySkeleton);
    playTimeline(mommyTimeline_, "breath", true);
    mommyBaby_ = part2Child("mommyBaby");
    // Attached but not started: hugBaby plays its first animation, after wakeBaby has shown the
    // node.
    mommyBabyTimeline_ = attachTimeline(mommyBaby_, kMommyBabySkeleton);
}

void GamePlaySceneFirst::onEnterTransitionDidFinish() {
    loadAd::onEnterTransitionDidFinish();
    playEffect(kStartSpeech, false);
    // The bobbing is set up once for all indicators, including those not needed yet; later steps
    // only switch their visibility.
    for (const char* name : kRootIndicators)
        if (engine::Node* indicator = rootChild(name))
            shakeNodeEase(indicator, 0, kIndicatorBob, kIndicatorBobTime);
    for (const char* name : kPart2Indicators)
        if (engine::Node* indicator = part2Child(name))
            shakeNodeEase(indicator, 0, kIndicatorBob, kIndicatorBobTime);
    StepChain(this)
        .wait(kIntroWait)
        .then([this] {
            // The curtain ignores taps until now, 3 seconds after the transition, and its hint
            // starts in the same step.
            curtain_.enable();
            playTimeline(rootTimeline_.get(), "handIndi", true);
        })
        .run();
}

// --- touches

bool GamePlaySceneFirst::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // Returning false declines the touch, so its moves and its end are not delivered here.
    if (!frame_.touchAllowed())
        return false;
    engine::Vec2 p = frame_.touchPoint(touch);
    restartParticlesAt(clickParticles_.get(), p);
    restartParticlesAt(moveParticles_.get(), p);
    // A touch that hits a frame button must stop here, or it could also pick up a piece lying
    // under the button.
    if (frame_.leaveByButton(p))
        return false;

    if (curtain_.tap(p))
        openCurtain();
    // No check of the current task is needed: pick() refuses a piece that is not enabled.
    for (int i = 0; i < kItems; ++i)
        if (items_[static_cast<size_t>(i)].pick(p))
            pickItem(i);
    for (RubTool* tool : {&cleaner_, &soap_})
        if (tool->pick(p))
            pickTool(*tool);
    // The else keeps one touch from answering both steps, as they share a node; the same holds for
    // hug_ and play_ below.
    if (musicalToyFirst_.tap(p))
        bringMusicalToy();
    else if (musicalToySecond_.tap(p))
        playMusicalToy();
    if (babyStep_.tap(p))
        wakeBaby();
    if (hug_.tap(p))
        hugBaby();
    else if (play_.tap(p))
        playWithBaby();
    return true;
}

void GamePlaySceneFirst::onTouchMoved(engine::Touch* touch, engine::Event*) {
    engine::Vec2 p = frame_.touchPoint(touch);
    if (moveParticles_)
        moveParticles_->setPosition(p);
    for (int i = 0; i < kItems; ++i) {
        CarriedPiece& item = items_[static_cast<size_t>(i)];
        if (!item.isHeld())
            continue;
        item.follow(p);
        // Delivery happens during the drag, as soon as the boxes meet, without waiting for the
        // finger to lift.
        if (item.meets(rootChild(kItemRows[static_cast<size_t>(i)].target)))
            deliverItem(i);
    }
    for (RubTool* tool : {&cleaner_, &soap_}) {
        if (!tool->isHeld())
            continue;
        tool->follow(p);
        rubWith(*tool);
    }
}

void GamePlaySceneFirst::onTouchEnded(engine::Touch*, engine::Event*) {
    if (moveParticles_)
        moveParticles_->stopSystem();
    // A piece delivered or used up during the drag is no longer held, so only those dropped
    // elsewhere are sent home.
    for (int i = 0; i < kItems; ++i)
        if (items_[static_cast<size_t>(i)].isHeld())
            releaseItem(i);
    for (RubTool* tool : {&cleaner_, &soap_})
        if (tool->isHeld())
            releaseTool(*tool);
}

// --- the first picture

void GamePlaySceneFirst::openCurtain() {
    pauseTimeline(rootTimeline_.get());
    hideNode(rootChild("hand"));
    playTimeline(rootTimeline_.get(), "openCurtain", false);
    // Written out because this opening has bursts but no completion sound. The bursts come 1.25
    // and 2.25 seconds after the tap, and the first item is enabled at 3.
    StepChain(this)
        .wait(1.25f)
        .then([this] { restartParticles(endMiniExplosion_.get()); })
        .wait(1.0f)
        .then([this] { restartParticles(endExplosion_.get()); })
        .wait(0.75f)
        .then([this] {
            playTimeline(rootTimeline_.get(), kItemRows[0].hint, true);
            items_[0].enable();
        })
        .run();
}

void GamePlaySceneFirst::pickItem(int i) {
    // Stops the looping hint while the item is in hand; releaseItem starts it again if the item is
    // dropped.
    pauseTimeline(rootTimeline_.get());
    showNode(rootChild(kItemRows[static_cast<size_t>(i)].indicator));
    playEffect(kDraggedSound, false);
}

void GamePlaySceneFirst::deliverItem(int i) {
    const ItemRow& row = kItemRows[static_cast<size_t>(i)];
    CarriedPiece& item = items_[static_cast<size_t>(i)];
    // Must come before the rest: once done, the item is not held, so further moves of the same
    // touch cannot deliver it twice.
    item.finish();
    playTimeline(rootTimeline_.get(), row.success, false);
    hideNode(rootChild(row.indicator));
    hideNode(item.node());
    playEffect(row.speech, false);

    // Item 1 enables item 2 after 1 second. With both bursts present, item 3 celebrates first and
    // enables item 4 after 1 + 1 + 0.75 = 2.75 seconds, while item 7 brings the grid at 2.75 and
    // enables the cleaner at 3.75.
    StepChain chain(this);
    chain.wait(kNextItemWait);
    if (i != kLastWaste && i != kLastToy) {
        // The index is captured by value because the step runs long after this method has
        // returned.
        chain.then([this, i] {
            playTimeline(rootTimeline_.get(), kItemRows[static_cast<size_t>(i + 1)].hint, true);
            items_[static_cast<size_t>(i + 1)].enable();
        });
    } else {
        celebration_.appendTo(chain).wait(kAfterCelebration);
        if (i == kLastWaste) {
            chain.then([this] {
                playTimeline(rootTimeline_.get(), kItemRows[kLastWaste + 1].hint, true);
                items_[kLastWaste + 1].enable();
            });
        } else {
            chain.then([this] { playTimeline(rootTimeline_.get(), "gridCome", false); })
                .wait(1.0f)
                .then([this] {
                    cleaner_.enable();
                    playTimeline(rootTimeline_.get(), kCleanerRow.hint, true);
                });
        }
    }
    chain.run();
}

void GamePlaySceneFirst::releaseItem(int i) {
    const ItemRow& row = kItemRows[static_cast<size_t>(i)];
    hideNode(rootChild(row.indicator));
    // Flight and settling both take 0.5 seconds, so the hint resumes just as the item arrives. If
    // the item is picked up again first, the callback is dropped and the hint stays paused.
    items_[static_cast<size_t>(i)].release(
        kReturnFlight, 0.5f, [this, hint = row.hint] { playTimeline(rootTimeline_.get(), hint, true); });
}

void GamePlaySceneFirst::pickTool(RubTool& tool) {
    const ToolRow& row = rowOf(tool, cleaner_);
    showNode(tool.node());
    // The button leaves the grid while its tool is out; releaseTool and finishRubbing put it back.
    if (engine::Node* grid = rootChild("grid"))
        hideNode(grid->getChildByName(row.button));
    if (&tool == &cleaner_)
        playEffect(kDraggedSound, false);
    showNode(rootChild(row.indicator));
}

void GamePlaySceneFirst::rubWith(RubTool& tool) {
    // rub() changes the overlays and the counter, so it must be called just once per move.
    RubTool::Rub rub = tool.rub();
    if (rub == RubTool::Rub::missed)
        return;
    // The indicator points to the area, so it goes at the first contact; a miss leaves it showing.
    hideNode(rootChild(rowOf(tool, cleaner_).indicator));
    if (rub == RubTool::Rub::finished)
        finishRubbing(tool);
}

void GamePlaySceneFirst::finishRubbing(RubTool& tool) {
    // Kept as a plain flag, so the delayed steps can find the member again without holding the
    // parameter.
    bool cleaner = &tool == &cleaner_;
    // The rub ends near opacity 20, not at 0, and untested overlays may differ, so hiding them
    // removes what is left.
    for (const RubOverlay& dirt : tool.overlays())
        hideNode(dirt.node);
    // The tool is already done, and release() acts only on a held piece, so the flight is started
    // directly.
    tool.flyHome(kToolFlight);
    StepChain chain(this);
    // Waits out the flight, so the tool is swapped for its button only once it is home.
    chain.wait(kToolFlight).then([this, cleaner] {
        RubTool& done = cleaner ? cleaner_ : soap_;
        // The soap's end parks the root timeline on a fixed frame of the scene file; if that
        // timeline is edited, kSoapRestFrame has to be checked.
        if (cleaner)
            pauseTimeline(rootTimeline_.get());
        else
            freezeTimeline(rootTimeline_.get(), kSoapRestFrame);
        hideNode(done.node());
        if (engine::Node* grid = rootChild("grid"))
            showNode(grid->getChildByName(rowOf(done, cleaner_).button));
    });
    // The cleaner's celebration restarts its first burst twice.
    celebration_.appendTo(chain, cleaner ? 2 : 1).wait(kAfterCelebration);
    // With both bursts this comes 0.5 + 1 + 0.75 = 2.25 seconds after the last rub.
    chain.then([this, cleaner] {
        if (cleaner) {
            soap_.enable();
            playTimeline(rootTimeline_.get(), kSoapRow.hint, true);
        } else {
            musicalToyFirst_.enable();
            playTimeline(rootTimeline_.get(), "btn2", true);
        }
    });
    chain.run();
}

void GamePlaySceneFirst::releaseTool(RubTool& tool) {
    const ToolRow& row = rowOf(tool, cleaner_);
    hideNode(rootChild(row.indicator));
    // The references outlive the delay: the tool is a member of this layer and the row is a
    // constant. The tool stays visible in flight and is exchanged for the button on arrival.
    tool.release(kToolFlight, 0.5f, [this, &tool, &row] {
        hideNode(tool.node());
        if (engine::Node* grid = rootChild("grid"))
            showNode(grid->getChildByName(row.button));
        playTimeline(rootTimeline_.get(), row.hint, true);
    });
}

void GamePlaySceneFirst::bringMusicalToy() {
    pauseTimeline(rootTimeline_.get());
    if (engine::Node* grid = rootChild("grid")) {
        // Both stay hidden until playMusicalToy has put the toy away.
        hideNode(grid->getChildByName("btn2"));
        hideNode(grid->getChildByName("stickMinny"));
    }
    playTimeline(rootTimeline_.get(), "valonCome", false);
    StepChain(this)
        .wait(1.0f)
        .then([this] {
            showNode(rootChild("valonIndi"));
            // The second tap is accepted only after the one-second wait, so a quick double tap
            // cannot start the music early.
            musicalToySecond_.enable();
        })
        .run();
}

void GamePlaySceneFirst::playMusicalToy() {
    pauseTimeline(rootTimeline_.get());
    hideNode(rootChild("valonIndi"));
    playTimeline(rootTimeline_.get(), "valonWorking", true);
    // This effect loops, so it sounds until the stopAllEffect call 7.34 seconds later.
    playEffect(kToyMusic, true);
    StepChain chain(this);
    chain.wait(7.34f)
        .then([this] {
            hideNode(rootChild("eyeClose"));
            // Silences every effect, so it must come before kMusicDone is played.
            stopAllEffect();
            pauseTimeline(rootTimeline_.get());
            // The timeline is paused first, leaving the two nodes to these actions. They last 0.5
            // seconds, the same as the wait before the nodes are hidden.
            for (auto [name, rest] : {std::pair{"valon", kValonRest}, std::pair{"stick", kStickRest}})
                if (engine::Node* node = rootChild(name))
                    node->runAction(engine::Spawn::create(
                        {engine::MoveTo::create(0.5f, rest), engine::ScaleTo::create(0.5f, 0.5f)}));
            playEffect(kMusicDone, false);
        })
        .wait(0.5f)
        .then([this] {
            hideNode(rootChild("valon"));
            hideNode(rootChild("stick"));
            if (engine::Node* grid = rootChild("grid")) {
                showNode(grid->getChildByName("btn2"));
                showNode(grid->getChildByName("stickMinny"));
            }
        });
    // With both bursts, the celebration starts 7.84 seconds after the tap, the second picture
    // comes in at 9.59 and its first step is enabled at 10.59.
    celebration_.appendTo(chain)
        .wait(kAfterCelebration)
        .then([this] { playTimeline(rootTimeline_.get(), "part2Come", false); })
        .wait(1.0f)
        .then([this] {
            showNode(part2Child("babyHand"));
            babyStep_.enable();
        })
        .run();
}

// --- the second picture

void GamePlaySceneFirst::wakeBaby() {
    playEffect(kBabyWakes, false);
    pauseTimeline(part2Timeline_);
    hideNode(part2Child("babyHand"));
    playTimeline(part2Timeline_, "babyCome", false);
    StepChain(this)
        .wait(1.0f)
        .then([this] {
            // The separate figures give way to the combined mommyBaby node, which the hug and play
            // animations drive. The changes share one step, so no frame shows both versions.
            hideNode(part2Child("baby_0"));
            hideNode(mommy_);
            showNode(mommyBaby_);
        })
        .wait(1.0f)
        .then([this] {
            // Enabled together with its hand hint, 2 seconds after the tap.
            hug_.enable();
            showNode(part2Child("mommyHand"));
        })
        .run();
}

void GamePlaySceneFirst::hugBaby() {
    pauseTimeline(part2Timeline_);
    hideNode(part2Child("mommyHand"));
    playTimeline(mommyBabyTimeline_, "hug", false);
    StepChain chain(this);
    // The kiss sounds at 1 second and the music with speech at 2. Everything stops at 3.33, and
    // with both bursts the next tap is enabled at 5.08.
    chain.wait(1.0f)
        .then([this] { playEffect(kMotherKiss, false); })
        .wait(1.0f)
        .then([this] {
            // Looped, so it depends on the stopAllEffect call 1.33 seconds later, which also cuts
            // the speech if it is still running.
            playEffect(kLoveMusic1, true);
            playEffect(kKissSpeech, false);
        })
        .wait(1.33f)
        .then([this] { stopAllEffect(); });
    celebration_.appendTo(chain)
        .wait(kAfterCelebration)
        .then([this] {
            play_.enable();
            showNode(part2Child("mommyHand"));
            // Replaces the finished hug with the idle loop until the next tap.
            playTimeline(mommyBabyTimeline_, "breath", true);
        })
        .run();
}

void GamePlaySceneFirst::playWithBaby() {
    pauseTimeline(part2Timeline_);
    hideNode(part2Child("mommyHand"));
    playTimeline(mommyBabyTimeline_, "play", true);
    playEffect(kLoveMusic2, true);
    // The celebration is spelled out here because its second burst shares a step with the
    // hand-off, 4.99 seconds after the tap.
    StepChain(this)
        .wait(3.99f)
        .then([this] {
            // Ends the looped music; placed after the completion sound, it would cut that off too.
            stopAllEffect();
            pauseTimeline(mommyBabyTimeline_);
            playEffect(kCompletionSound, false);
            restartParticles(endMiniExplosion_.get());
            playTimeline(mommyBabyTimeline_, "breath", true);
        })
        .wait(1.0f)
        .then([this] {
            restartParticles(endExplosion_.get());
            engine::log("completion ");
            // The last task enables no further step; control passes to the frame.
            frame_.handOff();
        })
        .run();
}
