// Contact listeners deciding the contacts of their scene's physics world.
#include <gmock/gmock.h>

#include "input_fixture.h"

namespace input_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture with a physics scene and two bodies in its world. Tests register recording listeners,
// then call testContact, which asks for begin, pre-solve and post-solve in turn, or
// separateContact. The log shows who was asked and in which order.
class PhysicsContacts : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        physicsScene = engine::Scene::createWithPhysics();
        // The inherited scene member still points to the plain scene, so tests here must pass
        // physicsScene or one of its nodes to addNode instead of relying on the default parent.
        engine::Director::instance().runWithScene(physicsScene);
        world = physicsScene->getPhysicsWorld();
        layer = addNode(0, physicsScene);
        a = addBody(layer);
        b = addBody(layer);
    }

    // Gives each body a node of its own. The parent must already be in a scene with a physics
    // world, but that scene needn't be running.
    engine::PhysicsBody* addBody(engine::Node* parent) {
        engine::Node* holder = addNode(0, parent);
        auto* body = engine::PhysicsBody::createEdgeBox({960, 640}, {}, 3);
        parent->getScene()->getPhysicsWorld()->addBody(holder, body);
        return body;
    }

    // A listener on `node` whose begin and pre-solve answer as given, writing "<name>:<phase>".
    engine::EventListenerPhysicsContact* contactRecorder(const std::string& name, bool begin, bool preSolve) {
        auto* listener = engine::EventListenerPhysicsContact::create();
        listener->onContactBegin = [this, name, begin](engine::PhysicsContact&) {
            log.push_back(name + ":begin");
            return begin;
        };
        listener->onContactPreSolve = [this, name, preSolve](engine::PhysicsContact&) {
            log.push_back(name + ":preSolve");
            return preSolve;
        };
        // Post-solve and separate return nothing: they report a contact and can't refuse it.
        listener->onContactPostSolve = [this, name](engine::PhysicsContact&) {
            log.push_back(name + ":postSolve");
        };
        listener->onContactSeparate = [this, name](engine::PhysicsContact&) {
            log.push_back(name + ":separate");
        };
        return listener;
    }

    engine::Scene* physicsScene = nullptr;
    engine::PhysicsWorld* world = nullptr;
    engine::Node* layer = nullptr;
    engine::PhysicsBody* a = nullptr;
    engine::PhysicsBody* b = nullptr;
};

TEST_F(PhysicsContacts, TheActivitiesListenerRefusesEveryContact) {
    // What every physics activity registers: begin and pre-solve refuse, post-solve does nothing.
    dispatcher().addEventListenerWithSceneGraphPriority(contactRecorder("layer", false, false), layer);
    EXPECT_FALSE(world->testContact(a, b));
    // The refused begin ends the contact, so the pre-solve answer is never asked for.
    EXPECT_THAT(log, ElementsAre("layer:begin"));
}

struct DecisionCase {
    const char* label;
    // First and second follow the order of asking: first is the popup, second the layer.
    bool firstBegin, firstPreSolve, secondBegin, secondPreSolve;
    bool accepted;
    std::vector<std::string> expected;
};

class ContactDecision : public PhysicsContacts, public ::testing::WithParamInterface<DecisionCase> {};

// A refusal doesn't cut the current phase short, but it prevents the next one. When the popup
// refuses the begin, the layer's begin is still logged and no pre-solve follows.
TEST_P(ContactDecision, EveryListenerIsAskedAndAllMustAgree) {
    const DecisionCase& c = GetParam();
    engine::Node* popup = addNode(1, physicsScene);  // drawn above the layer: asked first
    // The layer registers first on purpose, so the popup's place at the front of the log can only
    // come from drawing order.
    dispatcher().addEventListenerWithSceneGraphPriority(
        contactRecorder("layer", c.secondBegin, c.secondPreSolve), layer);
    dispatcher().addEventListenerWithSceneGraphPriority(
        contactRecorder("popup", c.firstBegin, c.firstPreSolve), popup);
    EXPECT_EQ(world->testContact(a, b), c.accepted) << c.label;
    EXPECT_EQ(log, c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ContactDecision,
    ::testing::Values(
        DecisionCase{"all accept",
                     true,
                     true,
                     true,
                     true,
                     true,
                     {"popup:begin", "layer:begin", "popup:preSolve", "layer:preSolve", "popup:postSolve",
                      "layer:postSolve"}},
        DecisionCase{"one refuses the begin", false, true, true, true, false, {"popup:begin", "layer:begin"}},
        DecisionCase{"one refuses the pre-solve",
                     true,
                     true,
                     true,
                     false,
                     false,
                     {"popup:begin", "layer:begin", "popup:preSolve", "layer:preSolve"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(PhysicsContacts, WithoutListenersEveryContactIsAccepted) {
    // Accepting is the default, and a contact is refused only by a listener's answer. Each call
    // decides anew, so the same pair can be accepted, refused and accepted again here.
    EXPECT_TRUE(world->testContact(a, b));
    dispatcher().addEventListenerWithSceneGraphPriority(contactRecorder("layer", false, false), layer);
    EXPECT_FALSE(world->testContact(a, b));
    dispatcher().removeAllEventListeners();  // before a scene switch: the listener goes too
    EXPECT_TRUE(world->testContact(a, b));
}

TEST_F(PhysicsContacts, OnlyTheListenersOfTheWorldsSceneAreAsked) {
    // This scene is never run, so the release pool is what keeps it alive. Draining the pool in
    // this test would destroy it along with its bodies.
    engine::Scene* other = engine::Scene::createWithPhysics();
    engine::Node* otherLayer = addNode(0, other);
    engine::PhysicsBody* c = addBody(otherLayer);
    engine::PhysicsBody* d = addBody(otherLayer);
    dispatcher().addEventListenerWithSceneGraphPriority(contactRecorder("here", true, true), layer);
    dispatcher().addEventListenerWithSceneGraphPriority(contactRecorder("other", false, false), otherLayer);
    // A fixed priority without an owner belongs to no scene, so this listener is asked about
    // contacts in both worlds.
    dispatcher().addEventListenerWithFixedPriority(contactRecorder("everywhere", true, true), 1);
    EXPECT_TRUE(world->testContact(a, b));
    EXPECT_THAT(log, ElementsAre("here:begin", "everywhere:begin", "here:preSolve", "everywhere:preSolve",
                                 "here:postSolve", "everywhere:postSolve"));
    log.clear();
    // The other scene is not running: its listener still decides its own world's contacts.
    EXPECT_FALSE(other->getPhysicsWorld()->testContact(c, d));
    EXPECT_THAT(log, ElementsAre("other:begin", "everywhere:begin"));
    // Bodies of two worlds never touch.
    log.clear();
    // Not even the listener that serves both worlds is asked about this pair.
    EXPECT_FALSE(world->testContact(a, c));
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(PhysicsContacts, SeparateFollowsOnlyAContactThatBegan) {
    dispatcher().addEventListenerWithSceneGraphPriority(contactRecorder("layer", false, false), layer);
    // Nothing has begun yet, so there is nothing to report.
    world->separateContact(a, b);
    EXPECT_THAT(log, IsEmpty());
    world->testContact(a, b);
    // A refused contact still counts as touching, because the refusal stops the collision response
    // and not the overlap. The order of the two bodies makes no difference.
    EXPECT_TRUE(world->isTouching(b, a));
    world->separateContact(b, a);
    // The contact ended on the line above, so this second call must not log another separate.
    world->separateContact(a, b);
    EXPECT_THAT(log, ElementsAre("layer:begin", "layer:separate"));
    EXPECT_FALSE(world->isTouching(a, b));
}

TEST_F(PhysicsContacts, AListenerMayRemoveEveryListenerWhileAsked) {
    auto* remover = engine::EventListenerPhysicsContact::create();
    remover->onContactBegin = [this](engine::PhysicsContact&) {
        log.push_back("remover:begin");
        dispatcher().removeAllEventListeners();
        return true;
    };
    engine::Node* popup = addNode(1, physicsScene);
    dispatcher().addEventListenerWithSceneGraphPriority(remover, popup);
    dispatcher().addEventListenerWithSceneGraphPriority(contactRecorder("layer", false, false), layer);
    engine::ReleasePool::instance().drain();
    // The layer's listener would refuse, but it was removed before its turn. The remover's own
    // answer is the only one left, so the contact is accepted.
    EXPECT_TRUE(world->testContact(a, b));
    EXPECT_THAT(log, ElementsAre("remover:begin"));
}

TEST_F(PhysicsContacts, EdgeBoxKeepsItsMaterialAndFollowsItsNode) {
    engine::Node* holder = addNode(0, layer);
    holder->setPosition(480, 320);
    auto* body = engine::PhysicsBody::createEdgeBox({960, 640}, {}, 3);
    world->addBody(holder, body);
    // These are the values that the empty material argument stands for.
    EXPECT_EQ(body->material(), (engine::PhysicsMaterial{0.1f, 0.5f, 0.5f}));
    EXPECT_EQ(body->borderWidth(), 3);
    EXPECT_FALSE(body->isDynamic());
    EXPECT_EQ(body->getWorld(), world);
    // The box is centred on its node: 480 - 960 / 2 and 320 - 640 / 2 give a corner at (0, 0).
    EXPECT_EQ(body->worldBox(), (engine::Rect{0, 0, 960, 640}));
    world->addBody(addNode(0, layer), body);  // already in a world: stays on its node
    EXPECT_EQ(body->getNode(), holder);

    // The node dies first: the body stays in the world without a node.
    engine::ReleasePool::instance().drain();
    // The drain above left the parent as the node's owner, so this destroys it. The body has to
    // clear its pointer to the node.
    holder->removeFromParent();
    EXPECT_EQ(body->getNode(), nullptr);
    // Without a node the box is centred on the origin, so its corner lies at minus half the size.
    EXPECT_EQ(body->worldBox(), (engine::Rect{-480, -320, 960, 640}));
    world->removeBody(body);
    // The two that remain are the fixture's a and b.
    EXPECT_EQ(world->bodies().size(), 2u);
}

}  // namespace
}  // namespace input_test
