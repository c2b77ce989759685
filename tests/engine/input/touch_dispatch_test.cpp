// Touch claims, swallowing, dispatch order, stage rules and transitions.
#include <gmock/gmock.h>

#include "input_fixture.h"

namespace input_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TouchDispatch = InputTest;

// Two listeners, `top` drawn above `low`: who hears what of one tap.
struct ClaimCase {
    // The label is printed when the log differs, because the generated test name carries just the
    // row number.
    const char* label;
    // The lower listener swallows in every row, so three flags describe a case. Nothing is
    // registered below it, so its swallowing can't change the result.
    bool topClaims, topSwallows, lowClaims;
    // The complete log of one tap. An entry missing here is as much a claim of the table as one
    // that is present.
    std::vector<std::string> expected;
};

// Joins the shared input fixture with a table row, so that each row starts from a new fixture and
// an empty log.
class ClaimTable : public InputTest, public ::testing::WithParamInterface<ClaimCase> {};

// A down is offered from the top listener downwards until one both claims and swallows it. Moves
// and ends then go to the listeners that claimed the down, in the same order.
TEST_P(ClaimTable, MoveAndEndReachOnlyClaimers) {
    const ClaimCase& c = GetParam();
    // The lower node is added and registered first, so hearing "top" first can come from the z
    // order alone and not from the order of registration.
    engine::Node* low = addNode(0);
    engine::Node* top = addNode(1);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("low", c.lowClaims, true), low);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("top", c.topClaims, c.topSwallows), top);
    tap();
    EXPECT_EQ(log, c.expected) << c.label;
    // The touch must be forgotten once it ends, both when a listener claimed it and when nobody
    // did.
    EXPECT_EQ(dispatcher().activeTouchCount(), 0u);
}

// The rows cover claiming and swallowing separately. Rows three and four show that swallowing
// without claiming has no effect, since "low" still hears the down.
INSTANTIATE_TEST_SUITE_P(
    Claims, ClaimTable,
    ::testing::Values(
        ClaimCase{"swallowing claimer hides the touch from below",
                  true,
                  true,
                  true,
                  {"top:began", "top:moved", "top:ended"}},
        ClaimCase{"claim without swallowing lets the lower one claim too",
                  true,
                  false,
                  true,
                  {"top:began", "low:began", "top:moved", "low:moved", "top:ended", "low:ended"}},
        ClaimCase{"a swallowing listener that does not claim passes the touch on",
                  false,
                  true,
                  true,
                  {"top:began", "low:began", "low:moved", "low:ended"}},
        ClaimCase{"nobody claims: only the downs", false, true, false, {"top:began", "low:began"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// One finger goes down and moves once, and the handlers read the touch in both coordinate systems.
// Values are copied out in the handlers and compared after the host calls.
TEST_F(TouchDispatch, TouchCarriesDesignAndViewPoints) {
    // At two pixels per point the 1280 pixel height is 640 points, which is the height the y flip
    // below works with.
    engine::Director::instance().setFrameSize({1920, 1280});  // two pixels per point
    engine::Vec2 start, previous, location, view, delta;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch* t, engine::Event*) {
        start = t->getLocation();
        return true;
    };
    // The start points must still be those of the down while the touch moves, so they are checked
    // here, inside the move.
    listener->onTouchMoved = [&](engine::Touch* t, engine::Event*) {
        previous = t->getPreviousLocation();
        location = t->getLocation();
        view = t->getLocationInView();
        delta = t->getDelta();
        EXPECT_EQ(t->getStartLocation(), start);
        EXPECT_EQ(t->getStartLocationInView(), (engine::Vec2{200, 1080}));
        EXPECT_EQ(t->getId(), 7);
    };
    dispatcher().addEventListenerWithFixedPriority(listener, 1);
    // Design points have their origin at the bottom left: x is 200 / 2 = 100 and y is (1280 -
    // 1080) / 2 = 100.
    dispatcher().handleTouchBegan(7, {200, 1080});  // view: origin top-left, pixels
    // This becomes x 400 / 2 = 200 and y (1280 - 880) / 2 = 200. The view y falls while the design
    // y rises, so both parts of the delta are +100.
    dispatcher().handleTouchMoved(7, {400, 880});
    EXPECT_EQ(start, (engine::Vec2{100, 100}));
    // With a single move, the previous point is the point of the down.
    EXPECT_EQ(previous, (engine::Vec2{100, 100}));
    EXPECT_EQ(location, (engine::Vec2{200, 200}));
    // The view location stays in pixels from the top left, exactly as the host passed it in.
    EXPECT_EQ(view, (engine::Vec2{400, 880}));
    EXPECT_EQ(delta, (engine::Vec2{100, 100}));
}

// A claim belongs to one finger and not to the listener as a whole: refusing finger 2 must not
// affect fingers 1 and 3, which the same listener holds at the same time.
TEST_F(TouchDispatch, EachFingerFollowsItsOwnClaimer) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    std::vector<int> ended;
    // Every finger but 2 is claimed, so the refused one lies between two claimed ones.
    listener->onTouchBegan = [](engine::Touch* t, engine::Event*) { return t->getId() != 2; };
    listener->onTouchEnded = [&](engine::Touch* t, engine::Event*) { ended.push_back(t->getId()); };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, addNode());
    dispatcher().handleTouchBegan(1, {10, 10});
    dispatcher().handleTouchBegan(2, {20, 20});
    dispatcher().handleTouchBegan(3, {30, 30});
    // An unclaimed touch isn't counted, which leaves fingers 1 and 3.
    EXPECT_EQ(dispatcher().activeTouchCount(), 2u);
    // The fingers are lifted in the reverse order of their downs, so a mix-up between ids and
    // positions in a list would show.
    dispatcher().handleTouchEnded(3, {30, 30});
    dispatcher().handleTouchEnded(2, {20, 20});
    dispatcher().handleTouchEnded(1, {10, 10});
    // Ends arrive in the order the fingers are lifted, and the up of finger 2 reaches nobody.
    EXPECT_THAT(ended, ElementsAre(3, 1));
}

// A repeated down with the same id starts a new touch. The old claimer first gets a cancel, so
// each began it hears is closed before the next one opens.
TEST_F(TouchDispatch, ADownWithoutItsUpCancelsTheOldTouch) {
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", true, true), addNode());
    dispatcher().handleTouchBegan(1, {10, 10});
    dispatcher().handleTouchBegan(1, {50, 50});  // the host lost the first up
    EXPECT_THAT(log, ElementsAre("a:began", "a:cancelled", "a:began"));
    // The second touch replaces the first under the same id. A count of 2 would mean the old one
    // was still held.
    EXPECT_EQ(dispatcher().activeTouchCount(), 1u);
}

// Downs beyond the limit don't even reach the listener, so the number of calls and the number of
// active touches both stop at kMaxTouches.
TEST_F(TouchDispatch, TooManyFingersAreIgnored) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    int downs = 0;
    // Counts the call and claims the touch in one expression, since the incremented count is above
    // zero. Without the claim the touches would not stay active and fill the limit.
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++downs > 0; };
    dispatcher().addEventListenerWithFixedPriority(listener, 1);
    // The ids all differ, so no down restarts an earlier touch. The test needs kMaxTouches to be
    // at most 12, and below 12 for a down to be ignored at all.
    for (int id = 0; id < 12; ++id)
        dispatcher().handleTouchBegan(id, {1, 1});
    EXPECT_EQ(downs, static_cast<int>(engine::EventDispatcher::kMaxTouches));
    EXPECT_EQ(dispatcher().activeTouchCount(), engine::EventDispatcher::kMaxTouches);
}

// --- order

std::vector<std::string> beganOrder(InputTest& test, const std::vector<std::string>& log) {
    (void)test;
    // Every entry is kept, whatever its event, so the log must hold downs only. A moved or ended
    // entry would list its listener a second time.
    std::vector<std::string> names;
    // Cuts each entry at the first colon: "popup:began" gives "popup".
    for (const auto& entry : log)
        names.push_back(entry.substr(0, entry.find(':')));
    return names;
}

TEST_F(TouchDispatch, SceneGraphOrderIsTheReverseOfDrawing) {
    // scene
    //   back (z -1)             drawn first
    //   layer (z 0)
    //     under (z -2)          before its parent
    //     layer itself
    //     button (z 1)
    //     badge (z 1, later)    equal z: later arrival is drawn later
    //   popup (z 5)             drawn last, so heard first
    engine::Node* layer = addNode(0);
    // The nodes are created in an order that differs from their drawing order, so creation order
    // can't give the expected result by accident.
    engine::Node* back = addNode(-1);
    engine::Node* popup = addNode(5);
    engine::Node* button = addNode(1, layer);
    engine::Node* under = addNode(-2, layer);
    engine::Node* badge = addNode(1, layer);
    // The first element fixes the pair type for the braced ones after it. No listener claims, so
    // although all of them swallow, the down travels through the whole list.
    for (auto [name, node] : {std::pair{"layer", layer},
                              {"back", back},
                              {"popup", popup},
                              {"button", button},
                              {"under", under},
                              {"badge", badge}})
        dispatcher().addEventListenerWithSceneGraphPriority(recorder(name, false, true), node);
    dispatcher().handleTouchBegan(1, {0, 0});
    // A parent is heard between its children: after those with z 0 or more, which cover it, and
    // before those with negative z, which it covers.
    EXPECT_THAT(beganOrder(*this, log), ElementsAre("popup", "badge", "button", "layer", "under", "back"));
}

// The global z is compared first, and the position in the tree decides only between nodes whose
// global z is equal. Here that tie is between "top" and "layer".
TEST_F(TouchDispatch, GlobalZOrderComesBeforeTreeOrder) {
    engine::Node* layer = addNode(0);
    engine::Node* dialog = addNode(0, layer);
    dialog->setGlobalZOrder(20);  // drawn over everything, though deep and early in the tree
    engine::Node* top = addNode(10);
    engine::Node* sunk = addNode(10);
    // The node has the same local z as `top` and was added later, so by tree order it would be
    // heard before it. The negative global z puts it behind even the layer.
    sunk->setGlobalZOrder(-1);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("top", false, true), top);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("dialog", false, true), dialog);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("sunk", false, true), sunk);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("layer", false, true), layer);
    dispatcher().handleTouchBegan(1, {0, 0});
    EXPECT_THAT(beganOrder(*this, log), ElementsAre("dialog", "top", "layer", "sunk"));
}

// The order must follow the current z values and not those at registration. With z 1 and 2, "b"
// would be heard first; raising `a` to 3 turns that round.
TEST_F(TouchDispatch, ReorderingNodesChangesTheOrder) {
    engine::Node* a = addNode(1);
    engine::Node* b = addNode(2);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", false, true), a);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("b", false, true), b);
    a->setLocalZOrder(3);
    dispatcher().handleTouchBegan(1, {0, 0});
    EXPECT_THAT(beganOrder(*this, log), ElementsAre("a", "b"));
}

// Negative priorities run before the scene graph listeners and positive ones after them, smaller
// numbers first. Equal priorities, and two listeners on one node, keep the order in which they
// were registered.
TEST_F(TouchDispatch, FixedPrioritiesFrameTheSceneGraph) {
    engine::Node* node = addNode();
    // Nobody claims or swallows, so one down visits all seven listeners. They are registered out
    // of order to make the sorting do the work.
    dispatcher().addEventListenerWithFixedPriority(recorder("plus3", false, false), 3);
    dispatcher().addEventListenerWithFixedPriority(recorder("minus1", false, false), -1);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("graph", false, false), node);
    dispatcher().addEventListenerWithFixedPriority(recorder("plus1", false, false), 1);
    dispatcher().addEventListenerWithFixedPriority(recorder("minus5", false, false), -5);
    dispatcher().addEventListenerWithFixedPriority(recorder("plus1again", false, false), 1);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("graph2", false, false), node);
    dispatcher().handleTouchBegan(1, {0, 0});
    EXPECT_THAT(beganOrder(*this, log),
                ElementsAre("minus5", "minus1", "graph", "graph2", "plus1", "plus1again", "plus3"));
    // The list that can be queried must hold fixed and scene graph listeners together.
    EXPECT_EQ(dispatcher().listenersInDispatchOrder(engine::EventListener::Type::TOUCH_ONE_BY_ONE).size(),
              7u);
}

// A refused call leaves the listener unregistered and usable, so the same object can still be
// added correctly afterwards.
TEST_F(TouchDispatch, InvalidRegistrationsAreRefused) {
    auto* listener = recorder("x", true, true);
    // Priority 0 is not a valid fixed priority; only negative and positive values have a place
    // around the scene graph.
    dispatcher().addEventListenerWithFixedPriority(listener, 0);
    dispatcher().addEventListenerWithSceneGraphPriority(listener, nullptr);
    dispatcher().addEventListenerWithSceneGraphPriority(nullptr, addNode());
    EXPECT_FALSE(listener->isRegistered());
    dispatcher().addEventListenerWithFixedPriority(listener, 2);
    dispatcher().addEventListenerWithSceneGraphPriority(listener, addNode());  // already registered
    // The second call must neither add an entry nor move the first one: the listener keeps
    // priority 2 and gets no node.
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
    EXPECT_EQ(listener->getFixedPriority(), 2);
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
}

// Disabling silences a listener without unregistering it, so enabling it again is enough and it
// need not be added anew.
TEST_F(TouchDispatch, DisabledListenerHearsNothing) {
    auto* listener = recorder("a", true, true);
    dispatcher().addEventListenerWithSceneGraphPriority(listener, addNode());
    listener->setEnabled(false);
    tap();
    EXPECT_THAT(log, IsEmpty());
    listener->setEnabled(true);
    tap();
    EXPECT_THAT(log, ElementsAre("a:began", "a:moved", "a:ended"));
}

// --- the stage

TEST_F(TouchDispatch, ListenersOffStageHearNothing) {
    // This test covers three ways of being off stage: never attached, attached to another scene,
    // and detached after having been on stage.
    engine::Node* loose = engine::Node::create();  // never added anywhere
    engine::Scene* other = engine::Scene::create();
    engine::Node* elsewhere = addNode(0, other);  // in a scene that is not running
    engine::Node* removed = addNode();
    // Removal drops the parent's reference, so the test holds its own to be able to register on
    // the node and put it back later.
    removed->retain();
    removed->removeFromParent();
    engine::Node* onStage = addNode();
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("loose", true, false), loose);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("elsewhere", true, false), elsewhere);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("removed", true, false), removed);
    // No listener swallows, so any off-stage listener that was reached by mistake would show up in
    // the log.
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("stage", true, false), onStage);
    tap();
    dispatcher().dispatchKeyReleased(engine::KeyCode::BACK);
    EXPECT_THAT(log, ElementsAre("stage:began", "stage:moved", "stage:ended"));
    // Back on stage: heard again.
    log.clear();
    // The listener is not registered again: its place on stage is looked up when the touch is
    // dispatched. Added after the other node, it is drawn later and therefore heard first.
    scene->addChild(removed);
    // Released only after the scene has taken the node, so that it is never without an owner.
    removed->release();
    tap();
    EXPECT_THAT(log, ElementsAre("removed:began", "stage:began", "removed:moved", "stage:moved",
                                 "removed:ended", "stage:ended"));
}

TEST_F(TouchDispatch, AClaimerTakenOffStageMidTouchHearsNoMore) {
    engine::Node* node = addNode();
    // Keeps the node alive through its removal, so the test is about leaving the stage and not
    // about a destroyed node.
    node->retain();
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", true, true), node);
    dispatcher().handleTouchBegan(1, {0, 0});
    node->removeFromParent();
    dispatcher().handleTouchMoved(1, {5, 5});
    dispatcher().handleTouchEnded(1, {5, 5});
    // Not even a cancel is sent, so a listener can't rely on hearing the end of each touch it has
    // claimed.
    EXPECT_THAT(log, ElementsAre("a:began"));
    node->release();
}

// --- transitions

TEST_F(TouchDispatch, NoTouchDuringAFadeAndAClaimedTouchIsCancelled) {
    // This listener is bound to no node, so the change of scene doesn't take it off stage. It
    // doesn't swallow, which lets "old" claim the same touch.
    dispatcher().addEventListenerWithFixedPriority(recorder("fixed", true, false), -1);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("old", true, true), addNode());
    dispatcher().handleTouchBegan(1, {100, 100});

    engine::Scene* next = engine::Scene::create();
    // Registered before its scene runs, so it must stay silent until the fade is over.
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("new", true, true), addNode(0, next));
    engine::Director::instance().replaceScene(next, 0.5f);
    // One frame begins the transition. It is asserted below because without a running fade the
    // rest of the test would prove nothing.
    engine::Director::instance().mainLoop();
    ASSERT_TRUE(engine::Director::instance().isInTransition());

    dispatcher().handleTouchMoved(1, {110, 100});  // cancels: only the claimer still on stage hears it
    dispatcher().handleTouchEnded(1, {110, 100});
    dispatcher().handleTouchBegan(2, {100, 100});  // begun during the fade: nobody
    dispatcher().handleTouchEnded(2, {100, 100});
    // "old" gets no cancel because its scene has already left the stage. The end that follows the
    // cancel reaches nobody, as the touch is no longer held.
    EXPECT_THAT(log, ElementsAre("fixed:began", "old:began", "fixed:cancelled"));
    EXPECT_EQ(dispatcher().activeTouchCount(), 0u);

    // Runs the remaining frames of the half-second fade. The log is cleared afterwards, so what
    // follows shows just the state once input is back.
    while (engine::Director::instance().isInTransition())
        engine::Director::instance().mainLoop();
    log.clear();
    tap(3);
    // The fixed listener has survived the switch, and the new scene's listener takes the place of
    // the old one without being registered again.
    EXPECT_THAT(
        log, ElementsAre("fixed:began", "new:began", "fixed:moved", "new:moved", "fixed:ended", "new:ended"));
}

// A handler that switches scenes: the switch starts before the host call returns.
TEST_F(TouchDispatch, WorkStartedInAHandlerBeginsInTheSameFrame) {
    engine::Scene* next = engine::Scene::create();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [next](engine::Touch*, engine::Event*) {
        // The handler removes its own listener while it is being called, so the dispatcher must
        // keep the listener usable until the callback returns.
        engine::EventDispatcher::instance().removeAllEventListeners();
        engine::Director::instance().replaceScene(next, 0.5f);
        // Claims the touch although the listener has just been removed; the count checked below
        // shows that such a claim is dropped.
        return true;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, addNode());
    dispatcher().handleTouchBegan(1, {0, 0});
    // The test never calls mainLoop, so the new scene can only be running because the host call
    // itself started the work.
    EXPECT_EQ(engine::Director::instance().getRunningScene(), next);
    EXPECT_TRUE(engine::Director::instance().isInTransition());
    EXPECT_EQ(dispatcher().activeTouchCount(), 0u);  // removed by its own handler: claims nothing
}

// Records its first step (the 0 s step an action gets in the frame it starts).
class FirstStepProbe : public engine::Action {
  public:
    // The flag belongs to the caller and must outlive the action, which writes through the pointer
    // when it is stepped.
    static FirstStepProbe* create(bool* stepped) {
        auto* probe = engine::makeRef<FirstStepProbe>();
        probe->stepped_ = stepped;
        return probe;
    }
    bool init() { return true; }
    // Ignores the time passed in, so a step of zero seconds counts too. It also marks the action
    // as done, which makes one step enough.
    void step(double) override { *stepped_ = done_ = true; }
    bool isDone() const override { return done_; }

  private:
    bool* stepped_ = nullptr;
    bool done_ = false;
};

TEST_F(TouchDispatch, ActionsRunFromAHandlerGetTheirFirstStepAtOnce) {
    bool stepped = false;
    engine::Node* node = addNode();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [node, &stepped](engine::Touch*, engine::Event*) {
        node->runAction(FirstStepProbe::create(&stepped));
        // Refuses the touch, since only the action matters here and no up will follow.
        return false;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
    dispatcher().handleTouchBegan(1, {0, 0});
    // As no frame is run by the test, the step must have happened before handleTouchBegan
    // returned.
    EXPECT_TRUE(stepped);
}

}  // namespace
}  // namespace input_test
