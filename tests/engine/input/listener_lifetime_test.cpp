// Removing listeners from inside handlers, listeners of destroyed nodes, keys and accelerometer samples.
#include <gmock/gmock.h>

#include "input_fixture.h"

namespace input_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ListenerLifetime = InputTest;

// Each row: which phase of the top listener's touch removes every listener.
struct RemovalCase {
    // It also becomes the generated test's name suffix, so it must stay alphanumeric. A value
    // other than "began" or "moved" falls into the last branch and acts on the ended phase.
    const char* phase;
    // The whole log after two taps, not one, so it also proves that the second tap reaches nobody.
    std::vector<std::string> expected;
};

class RemoveAllInsideHandler : public InputTest, public ::testing::WithParamInterface<RemovalCase> {};

// Both touch handlers would normally log three phases per tap. The listener on top wipes the
// dispatcher at the chosen phase, and the log must stop right there, even for the lower listener
// that already claimed the touch.
TEST_P(RemoveAllInsideHandler, RestOfTheDispatchIsSkipped) {
    const std::string phase = GetParam().phase;
    engine::Node* low = addNode(0);
    engine::Node* top = addNode(1);
    // Both claim without swallowing, so both would hear every phase.
    auto* lower = recorder("low", true, false);
    auto* upper = recorder("top", true, false);
    // The name is logged before the removal, so the entry marks the exact point after which no
    // other listener may write. The lambda is copied into the handlers below, which means the
    // running handler belongs to a listener that this call unregisters.
    auto removeAll = [this](const std::string& name) {
        log.push_back(name);
        dispatcher().removeAllEventListeners();
    };
    if (phase == "began") {
        upper->onTouchBegan = [removeAll](engine::Touch*, engine::Event*) {
            removeAll("top:began");
            return true;
        };
    } else if (phase == "moved") {
        upper->onTouchMoved = [removeAll](engine::Touch*, engine::Event*) { removeAll("top:moved"); };
    } else {
        upper->onTouchEnded = [removeAll](engine::Touch*, engine::Event*) { removeAll("top:ended"); };
    }
    lower->retain();  // looked at afterwards
    dispatcher().addEventListenerWithSceneGraphPriority(lower, low);
    // Registered last but heard first: the order comes from the nodes' z (1 above 0), not from the
    // order of these calls.
    dispatcher().addEventListenerWithSceneGraphPriority(upper, top);
    // The dispatcher holds the only reference to `upper`: removal must not free what the dispatch walks.
    engine::ReleasePool::instance().drain();
    // With "moved", the first tap logs top:began, low:began and top:moved. The removal then
    // cancels low:moved and both ended calls, and the second tap finds no listener, so three
    // entries remain.
    tap();
    tap();
    EXPECT_EQ(log, GetParam().expected);
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    // Removal has to reset the listener's own state as well as the dispatcher's list. The extra
    // reference taken above is what makes this read valid.
    EXPECT_FALSE(lower->isRegistered());
    lower->release();
}

INSTANTIATE_TEST_SUITE_P(Phases, RemoveAllInsideHandler,
                         ::testing::Values(RemovalCase{"began", {"top:began"}},
                                           RemovalCase{"moved", {"top:began", "low:began", "top:moved"}},
                                           RemovalCase{"ended",
                                                       {"top:began", "low:began", "top:moved", "low:moved",
                                                        "top:ended"}}),
                         [](const auto& info) { return std::string(info.param.phase); });

// A handler gives up its listener and its node while it is still running. The dispatch must
// survive both and still go on to the next listener.
TEST_F(ListenerLifetime, RemovingItselfAndItsNodeInsideItsOwnHandler) {
    engine::Node* layer = addNode();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this, layer, listener](engine::Touch*, engine::Event* event) {
        EXPECT_EQ(event->getCurrentTarget(), layer);
        // The running lambda is stored inside this listener, and the lines below still use its
        // captures. The dispatch therefore has to keep the listener alive until the handler
        // returns.
        dispatcher().removeEventListener(listener);  // the dispatcher held the last reference
        layer->removeFromParent();                   // and the scene the node's
        log.push_back("began");
        return true;
    };
    // Stays silent although began returns true: a claim doesn't outlive the registration of the
    // listener that made it.
    listener->onTouchEnded = [this](engine::Touch*, engine::Event*) { log.push_back("ended"); };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, layer);
    // Positive fixed priorities come after the scene graph listeners, so this one shows that the
    // dispatch continued past the removal. It refuses the touch, hence no moved or ended entry
    // from it.
    dispatcher().addEventListenerWithFixedPriority(recorder("after", false, false), 1);
    engine::ReleasePool::instance().drain();  // the scene and the dispatcher hold the only references
    tap();
    EXPECT_THAT(log, ElementsAre("began", "after:began"));
}

TEST_F(ListenerLifetime, ListenerOfADestroyedNodeIsDropped) {
    engine::Node* node = addNode();
    auto* listener = recorder("gone", true, true);
    listener->retain();  // keep the listener to look at it afterwards
    dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
    // A newly created node is also held by the release pool. Without this drain, removing it from
    // its parent would not destroy it, and the test would check nothing.
    engine::ReleasePool::instance().drain();
    node->removeFromParent();  // its parent held the last reference
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    EXPECT_FALSE(listener->isRegistered());
    // A listener still registered here would claim the tap and log three entries.
    tap();
    EXPECT_THAT(log, IsEmpty());
    listener->release();
}

// The victim's listener is due later in the dispatch that destroys its node, so it must be skipped
// and not called with a dead target.
TEST_F(ListenerLifetime, NodeDestroyedByAnEarlierHandlerInTheSameDispatch) {
    engine::Node* victim = addNode(0);
    // z 1 puts the killer above the victim, so it is asked first. With the order reversed, the
    // victim would hear the touch before being destroyed.
    engine::Node* killer = addNode(1);
    auto* killing = engine::EventListenerTouchOneByOne::create();
    killing->onTouchBegan = [this, victim](engine::Touch*, engine::Event*) {
        victim->removeFromParent();  // its only owner: destroyed here
        log.push_back("killer:began");
        return true;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(killing, killer);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("victim", true, true), victim);
    engine::ReleasePool::instance().drain();
    // The position doesn't matter, since neither handler looks at the touch.
    dispatcher().handleTouchBegan(1, {0, 0});
    EXPECT_THAT(log, ElementsAre("killer:began"));
    // The one left is the killer's own listener.
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
}

TEST_F(ListenerLifetime, ClaimerDestroyedWhileItsTouchIsDown) {
    engine::Node* node = addNode();
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("a", true, true), node);
    dispatcher().handleTouchBegan(1, {0, 0});
    node->removeFromParent();
    // Here the drain follows the removal, so the pool's reference keeps the node alive until this
    // line. The touch is already claimed by then, and the claim must vanish without a moved, ended
    // or cancelled call.
    engine::ReleasePool::instance().drain();
    dispatcher().handleTouchMoved(1, {1, 1});
    dispatcher().handleTouchEnded(1, {1, 1});
    EXPECT_THAT(log, ElementsAre("a:began"));
}

TEST_F(ListenerLifetime, FixedPriorityListenerWithAnOwnerGoesWithIt) {
    // The exit dialog's Back key listener: fixed priority, its callback uses the dialog.
    engine::Node* dialog = addNode();
    std::vector<std::string> heard;
    auto* keys = engine::EventListenerKeyboard::create();
    // The lambda keeps a bare pointer to the dialog. That is valid only because the listener is
    // registered with the dialog as its owner and is dropped when the dialog is destroyed.
    keys->onKeyReleased = [&heard, dialog](engine::KeyCode, engine::Event* event) {
        EXPECT_EQ(event->getCurrentTarget(), dialog);
        heard.push_back(dialog->getName());
    };
    dialog->setName("dialog");
    dispatcher().addEventListenerWithFixedPriority(keys, 3, dialog);
    EXPECT_EQ(keys->getAssociatedNode(), dialog);
    engine::ReleasePool::instance().drain();
    // Separates leaving the stage from being destroyed: the dialog survives its removal from the
    // parent, so the first Back is heard and only the second one is not.
    dialog->retain();
    dialog->removeFromParent();
    dispatcher().dispatchKeyReleased(engine::KeyCode::BACK);  // off stage: a fixed priority still hears
    dialog->release();                                        // destroyed: its listener goes with it
    dispatcher().dispatchKeyReleased(engine::KeyCode::BACK);
    EXPECT_THAT(heard, ElementsAre("dialog"));
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(ListenerLifetime, RemoveForTargetAndForType) {
    engine::Node* parent = addNode();
    engine::Node* child = addNode(0, parent);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("parent", false, false), parent);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("child", false, false), child);
    auto* keys = engine::EventListenerKeyboard::create();
    dispatcher().addEventListenerWithSceneGraphPriority(keys, child);
    // Three listeners are registered at this point. Without the second argument only the parent's
    // own goes, leaving the child's touch and key listeners. Removing the keyboard type then
    // leaves one.
    dispatcher().removeEventListenersForTarget(parent);
    EXPECT_EQ(dispatcher().listenerCount(), 2u);
    dispatcher().removeEventListenersForType(engine::EventListener::Type::KEYBOARD);
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
    dispatcher().addEventListenerWithSceneGraphPriority(recorder("parent", false, false), parent);
    // Passing true includes the descendants, so the re-added parent listener and the child's touch
    // listener both go: 2 becomes 0.
    dispatcher().removeEventListenersForTarget(parent, true);
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(ListenerLifetime, AListenerCanBeRegisteredAgainAfterRemoval) {
    auto* listener = recorder("a", true, true);
    listener->retain();
    dispatcher().addEventListenerWithSceneGraphPriority(listener, addNode());
    dispatcher().removeAllEventListeners();
    // The same object moves from scene graph order to a fixed priority. One entry per phase below
    // shows that nothing of the first registration is left.
    dispatcher().addEventListenerWithFixedPriority(listener, -2);
    tap();
    EXPECT_THAT(log, ElementsAre("a:began", "a:moved", "a:ended"));
    listener->release();
}

// --- keys

TEST_F(ListenerLifetime, KeyReleaseReachesEveryKeyboardListenerInOrder) {
    std::vector<std::string> heard;
    auto keyRecorder = [&heard](const std::string& name) {
        auto* keys = engine::EventListenerKeyboard::create();
        keys->onKeyReleased = [&heard, name](engine::KeyCode code, engine::Event*) {
            heard.push_back(name + ":" + engine::keyCodeName(code));
        };
        return keys;
    };
    // Registered in nearly the reverse of the order expected below. Negative priorities come
    // first, then the scene graph, then positive ones: -1, scene, 3.
    dispatcher().addEventListenerWithFixedPriority(keyRecorder("dialog"), 3);
    dispatcher().addEventListenerWithSceneGraphPriority(keyRecorder("scene"), addNode());
    auto* pressOnly = engine::EventListenerKeyboard::create();
    // With only the press handler set, this listener adds nothing on release, just as the two
    // recorders add nothing on press.
    pressOnly->onKeyPressed = [&heard](engine::KeyCode, engine::Event*) { heard.push_back("pressed"); };
    dispatcher().addEventListenerWithFixedPriority(pressOnly, -1);
    dispatcher().dispatchKeyPressed(engine::KeyCode::BACK);
    dispatcher().dispatchKeyReleased(engine::KeyCode::BACK);
    EXPECT_THAT(heard, ElementsAre("pressed", "scene:BACK", "dialog:BACK"));
}

TEST_F(ListenerLifetime, AKeyHandlerCanStopTheKeyGoingFurther) {
    std::vector<std::string> heard;
    auto* first = engine::EventListenerKeyboard::create();
    first->onKeyReleased = [&heard](engine::KeyCode, engine::Event* event) {
        heard.push_back("first");
        // Stops the key for listeners later in the order. The lower number is heard first, so
        // priority 1 can silence priority 2 but not the other way round.
        event->stopPropagation();
    };
    auto* second = engine::EventListenerKeyboard::create();
    second->onKeyReleased = [&heard](engine::KeyCode, engine::Event*) { heard.push_back("second"); };
    dispatcher().addEventListenerWithFixedPriority(first, 1);
    dispatcher().addEventListenerWithFixedPriority(second, 2);
    dispatcher().dispatchKeyReleased(engine::KeyCode::BACK);
    EXPECT_THAT(heard, ElementsAre("first"));
}

// --- the accelerometer

TEST_F(ListenerLifetime, SamplesArriveOnlyWhileTheAccelerometerIsOn) {
    std::vector<double> xs;
    dispatcher().addEventListenerWithSceneGraphPriority(
        engine::EventListenerAcceleration::create(
            [&xs](engine::Acceleration* a, engine::Event*) { xs.push_back(a->x); }),
        addNode());
    // The sink captures this test object, so it has to be removed before the test ends.
    int sink = engine::Trace::addSink([this](const engine::TraceEvent& e) {
        if (e.name == "accelerometer")
            log.push_back(e.toJson());
    });
    dispatcher().dispatchAcceleration({0.1, 0, -1, 1});
    engine::Device::setAccelerometerEnabled(true);
    engine::Device::setAccelerometerEnabled(true);  // no change, no trace
    dispatcher().dispatchAcceleration({0.2, 0, -1, 2});
    engine::Device::setAccelerometerEnabled(false);
    dispatcher().dispatchAcceleration({0.3, 0, -1, 3});
    engine::Trace::removeSink(sink);
    // The samples sent before enabling and after disabling are dropped, not queued. The exact
    // comparison with 0.2 holds only while the value keeps double precision on its way.
    EXPECT_THAT(xs, ElementsAre(0.2));
    // Three calls give two traces, because the repeated enable changes nothing. ASSERT stops the
    // test here before the indexing below could run past the end.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("\"enabled\":true"), std::string::npos);
    EXPECT_NE(log[1].find("\"enabled\":false"), std::string::npos);
}

}  // namespace
}  // namespace input_test
