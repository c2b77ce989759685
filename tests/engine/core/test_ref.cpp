// Object lifetime: reference counts, the release pool, strong and weak pointers, the factory convention.
#include <gtest/gtest.h>

#include "engine/core.h"
#include "stage_fixture.h"

namespace engine {
namespace {

using testing::StageTest;

// Counts its destructions; init fails on request.
class Probe : public Node {
  public:
    // Shared by all probes and never reset by the class, so a test has to zero it before counting.
    static int destroyed;
    bool init(bool succeed) { return succeed; }
    ~Probe() override { ++destroyed; }
};
int Probe::destroyed = 0;

TEST_F(StageTest, ACreatedNodeDiesAtTheDrainUnlessAParentKeepsIt) {
    // Weak references let the test watch both nodes without adding to their counts.
    WeakRef<Node> loose = Node::create();
    WeakRef<Node> kept = addNode();
    ASSERT_NE(loose.get(), nullptr);
    advance(1);  // the frame ends with the pool's drain
    EXPECT_EQ(loose.get(), nullptr);
    ASSERT_NE(kept.get(), nullptr);
    EXPECT_EQ(kept.get()->referenceCount(), 1u);  // the parent's

    kept.get()->removeFromParent();  // the last reference: gone at once
    EXPECT_EQ(kept.get(), nullptr);
}

TEST_F(StageTest, RefPtrKeepsAndWeakRefsFollow) {
    RefPtr<Node> strong = Node::create();
    WeakRef<Node> weak = strong.get();
    WeakRef<Node> copy = weak;
    advance(1);
    EXPECT_EQ(weak.get(), strong.get());
    RefPtr<Node> second = strong;
    strong.reset();
    // The second strong pointer alone keeps the node now, since the frame's drain has already
    // dropped the pool's reference.
    EXPECT_NE(copy.get(), nullptr);
    second.reset();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_FALSE(copy);
}

TEST_F(StageTest, ANodeMadeDuringAFrameLivesToItsEnd) {
    WeakRef<Node> made;
    bool aliveLaterInFrame = false;
    Node* node = addNode();
    node->runAction(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { made = Node::create(); })}));
    // Due at the same 0.1 s as the action, this sees the new node after it was made but before the
    // frame's drain.
    node->scheduleOnce([&](float) { aliveLaterInFrame = made.get() != nullptr; }, 0.1f, "check");
    advance(3);  // the call and then the timer, both in frame 3
    EXPECT_TRUE(aliveLaterInFrame);
    EXPECT_EQ(made.get(), nullptr);
}

TEST(ReleasePool, ObjectsAutoreleasedWhileDrainingWaitForTheNextDrain) {
    Director::instance().reset();
    struct Chain : Node {
        WeakRef<Node>* next = nullptr;
        // Creating a node here puts a new object into the pool while the pool is still draining.
        ~Chain() override { *next = Node::create(); }
    };
    WeakRef<Node> next;
    auto* chain = new Chain();
    chain->next = &next;
    // Hands the object to the pool, so the first drain destroys it and runs the destructor above.
    chain->autorelease();
    ReleasePool::instance().drain();
    ASSERT_NE(next.get(), nullptr);
    EXPECT_TRUE(ReleasePool::instance().contains(next.get()));
    ReleasePool::instance().drain();
    EXPECT_EQ(next.get(), nullptr);
    Director::instance().reset();
}

TEST(MakeRef, AFailedInitGivesNullAndFreesTheObject) {
    Director::instance().reset();
    Probe::destroyed = 0;
    // The probe is already counted as destroyed on the next line, with no drain in between: a
    // failed object never waits for the pool.
    EXPECT_EQ(makeRef<Probe>(false), nullptr);
    EXPECT_EQ(Probe::destroyed, 1);
    Probe* ok = makeRef<Probe>(true);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ReleasePool::instance().contains(ok));
    ReleasePool::instance().drain();
    // The count carries on from the failed probe: 1 + 1 = 2.
    EXPECT_EQ(Probe::destroyed, 2);
    Director::instance().reset();
}

}  // namespace
}  // namespace engine
