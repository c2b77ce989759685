// What the Java layer hands to the game: conversion, dispatch, the banner-size report, bad texts.
#include <gmock/gmock.h>

#include <climits>

#include "bridge_fixture.h"
#include "engine/storage.h"

namespace bridgetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// These tests hand JSON texts to the native entry point and check what reaches a registered
// callback, what the registry holds, and what is stored, logged or sent back. Most follow one
// path: AddSelector puts an entry for a name in the registry, fromJava delivers a text, and frames
// runs the main loop, because a callback waits for a later frame. The banner-size report is dealt
// with inside the entry point instead and reaches no callback. The receiver staged in SetUp is
// shared by the tests, and its `calls` list is their record.
class Incoming : public BridgeTest {
  protected:
    void SetUp() override {
        // The base goes first: it empties the registry and puts the recording side in place before
        // a test adds entries.
        BridgeTest::SetUp();
        receiver = Receiver::create();
        stage(receiver);
    }
    // Not owned here: the scene holds the receiver as a child, which keeps it alive when the
    // release pool is drained.
    Receiver* receiver = nullptr;
};

TEST_F(Incoming, ParamsArriveAsGameValues) {
    NDKHelper::AddSelector("g", "onCloseReturn", &Receiver::first, receiver);
    fromJava(
        R"({"calling_method_name":"onCloseReturn","calling_method_params":{"a":1,"b":true,"c":[1.5,null]}})");
    frames(1);
    ASSERT_EQ(receiver->calls.size(), 1u);
    // The callback's sender is the registered target itself.
    EXPECT_EQ(receiver->calls[0].sender, receiver);
    auto* params = dynamic_cast<engine::Dictionary*>(receiver->calls[0].params.get());
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->count(), 3u);
    // Numbers and booleans both arrive as String, so 1 and true read the same, "1".
    EXPECT_EQ(params->objectForKeyAs<engine::String>("a")->getString(), "1");
    EXPECT_EQ(params->objectForKeyAs<engine::String>("b")->getString(), "1");
    auto* c = params->objectForKeyAs<engine::Array>("c");
    ASSERT_NE(c, nullptr);
    // A JSON null has no game value and is left out, so [1.5,null] gives an array of one element.
    ASSERT_EQ(c->count(), 1u);
    EXPECT_EQ(c->objectAtIndexAs<engine::String>(0)->getString(), "1.5");
    EXPECT_EQ(c->capacity(), 2u);  // made with the JSON array's size
}

TEST_F(Incoming, ScalarsBecomeTheirText) {
    const std::pair<const char*, const char*> cases[] = {
        {"-7", "-7"},
        {"9223372036854775807", "9223372036854775807"},
        {"2.0", "2"},
        {"0.5", "0.5"},
        {"0.3333333333", "0.333333"},
        {"1e300", "1e+300"},
        {"true", "1"},
        {"false", "0"},
        {R"("h\u00e9 \ud83c\udf7c")", "h\xC3\xA9 \xF0\x9F\x8D\xBC"},
    };
    for (const auto& [json, text] : cases) {
        // Without JSON_DECODE_ANY, json_loads refuses a text whose top level is not an object or
        // array, so these bare scalars need the flag.
        json_t* value = json_loads(json, JSON_DECODE_ANY, nullptr);
        ASSERT_NE(value, nullptr) << json;
        auto* converted = dynamic_cast<engine::String*>(NDKHelper::GetObjectFromJson(value));
        // The JSON value goes before the result is read, so the String must hold its own copy of
        // the text.
        json_decref(value);
        ASSERT_NE(converted, nullptr) << json;
        EXPECT_EQ(converted->getString(), text) << json;
    }
    // jansson's null is a static value without a reference count, so it needs no json_decref.
    json_t* null = json_null();
    EXPECT_EQ(NDKHelper::GetObjectFromJson(null), nullptr);
    EXPECT_EQ(NDKHelper::GetObjectFromJson(nullptr), nullptr);
}

TEST_F(Incoming, TheCallbackRunsOnTheNextFrameNotInsideTheEntryPoint) {
    NDKHelper::AddSelector("g", "returnFromAD", &Receiver::first, receiver);
    fromJava(R"({"calling_method_name":"returnFromAD"})");
    // The entry point has already returned, so an empty list shows that the call was put off and
    // not made inside it.
    EXPECT_TRUE(receiver->calls.empty());
    frames(1);
    ASSERT_EQ(receiver->calls.size(), 1u);
    EXPECT_EQ(receiver->calls[0].params.get(), nullptr);  // no params member
}

TEST_F(Incoming, OnlyTheFirstEntryOfANameAnswers) {
    NDKHelper::AddSelector("g1", "x", &Receiver::first, receiver);
    NDKHelper::AddSelector("g2", "x", &Receiver::second, receiver);
    fromJava(R"({"calling_method_name":"x","calling_method_params":["p"]})");
    // The second frame gives a late call of the "g2" entry time to show up.
    frames(2);
    ASSERT_EQ(receiver->calls.size(), 1u);
    EXPECT_EQ(receiver->calls[0].which, "first");
}

TEST_F(Incoming, NamesMatchExactly) {
    NDKHelper::AddSelector("g", "returnFromAD", &Receiver::first, receiver);
    // Each text misses the entry in its own way: other case, trailing space, a number as name, no
    // name, an array at the top, and a NUL after the right letters, which a comparison stopping at
    // NUL would accept.
    for (const char* text :
         {R"({"calling_method_name":"returnfromad"})", R"({"calling_method_name":"returnFromAD "})",
          R"({"calling_method_name":7})", R"({"calling_method_params":{}})", R"([1,2])",
          R"({"calling_method_name":"returnFromAD\u0000"})"}) {
        fromJava(text);
    }
    frames(2);
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_TRUE(java->calls().empty());  // no reply to anything
}

TEST_F(Incoming, TheBannerSizeReportStoresTheHeightAndCallsNobody) {
    engine::Director::instance().setFrameSize({2880, 1920});
    // The name needs an entry for the report to take effect, yet that entry's callback is not run.
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", &Receiver::first, receiver);
    fromJava(R"({"calling_method_name":"onCloseReturn","calling_method_params":{"bundleid":"120"}})");
    frames(2);
    engine::Settings& settings = engine::Settings::instance();
    EXPECT_EQ(settings.getIntegerForKey("adData", -1), 120);
    EXPECT_TRUE(settings.getBoolForKey("scaleY", false));
    EXPECT_THAT(sent(), ElementsAre(R"({"calling_method_name":"hideAd"})"));
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_THAT(gameLogs(), ElementsAre("ad size form java 120.000000", "device scene height 1920",
                                        "scale of scene 0.937500", "breaked here"));
}

TEST_F(Incoming, TheReportedHeightIsReadLikeAtoi) {
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", &Receiver::first, receiver);
    // Leading spaces are skipped and reading stops at the first non-digit, so "  42px" gives 42;
    // no digits give 0. A member that is not a string also gives 0, even the number 120. A value
    // too large for int ends at INT_MAX, where plain atoi leaves the result undefined.
    const std::pair<const char*, int> cases[] = {
        {R"("100")", 100}, {R"("  42px")", 42}, {R"("-5")", -5},
        {R"("+7")", 7},    {R"("abc")", 0},     {R"("")", 0},
        {"120", 0},        {"null", 0},         {R"("99999999999")", INT_MAX},
    };
    for (const auto& [member, height] : cases) {
        fromJava(
            std::string(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":)") +
            member + "}}");
        // The setting carries over from case to case, so the 0 for "abc" must really be written
        // over the 7 before it.
        EXPECT_EQ(engine::Settings::instance().getIntegerForKey("adData", -1), height) << member;
    }
    frames(1);
    EXPECT_TRUE(receiver->calls.empty());
}

TEST_F(Incoming, AReportUnderANameNobodyAnswersChangesNothing) {
    fromJava(R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"120"}})");
    // With no entry for the name, the height is not stored and no hideAd goes out.
    EXPECT_FALSE(engine::Settings::instance().hasKey("adData"));
    EXPECT_TRUE(java->calls().empty());
}

TEST_F(Incoming, ATextThatIsNotJsonWritesOneErrorLine) {
    NDKHelper::AddSelector("g", "x", &Receiver::first, receiver);
    // The second text lacks its closing brace, and the third is a bare scalar, refused at the top
    // level.
    for (const char* text : {"not json", R"({"calling_method_name":"x")", "42", ""}) {
        ::testing::internal::CaptureStderr();
        fromJava(text);
        std::string errors = ::testing::internal::GetCapturedStderr();
        // MatchesRegex must match the whole capture, so a second line or a missing line end fails.
        EXPECT_THAT(errors, ::testing::MatchesRegex("error: on line [0-9]+: [^\n]+\n")) << text;
    }
    frames(1);
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_TRUE(java->calls().empty());
    // One trace event for each of the four texts, beside the line on stderr.
    ASSERT_EQ(eventsNamed("bridge_error").size(), 4u);
    EXPECT_THAT(eventsNamed("bridge_error")[0].str("error"), HasSubstr("expected near 'not'"));
}

TEST_F(Incoming, TheParamsOutliveTheFrameTheyArrivedIn) {
    NDKHelper::AddSelector("g", "x", &Receiver::first, receiver);
    // The pending call must hold its own reference to the params; otherwise the drain below would
    // free them before the callback sees them.
    fromJava(R"({"calling_method_name":"x","calling_method_params":{"deep":{"er":["v"]}}})");
    engine::ReleasePool::instance().drain();  // what the end of the current frame does
    frames(1);
    ASSERT_EQ(receiver->calls.size(), 1u);
    auto* params = dynamic_cast<engine::Dictionary*>(receiver->calls[0].params.get());
    ASSERT_NE(params, nullptr);
    auto* er = params->objectForKeyAs<engine::Dictionary>("deep")->objectForKeyAs<engine::Array>("er");
    EXPECT_EQ(er->objectAtIndexAs<engine::String>(0)->getString(), "v");
}

// A layer whose callback removes it, as a scene switch in a callback would.
class SelfRemover : public Receiver {
  public:
    // Receiver::create would make a plain Receiver, so the subclass needs its own.
    static SelfRemover* create() { return engine::makeRef<SelfRemover>(); }
    void leave(engine::Node*, engine::Ref*) { removeFromParent(); }
};

TEST_F(Incoming, AMessageForADestroyedTargetIsDropped) {
    engine::WeakRef<Receiver> gone;
    {
        Receiver* doomed = Receiver::create();
        gone = doomed;
        // The entry does not keep its target alive. This layer has no parent, so the release pool
        // holds the last reference and the drain destroys it.
        NDKHelper::AddSelector("g", "x", &Receiver::first, doomed);
        engine::ReleasePool::instance().drain();
    }
    ASSERT_EQ(gone.get(), nullptr);
    // The entry stays in the list with a null target, and that is how a later message finds the
    // target gone.
    EXPECT_EQ(NDKHelper::getSelectorList()[0].getTarget(), nullptr);
    fromJava(R"({"calling_method_name":"x","calling_method_params":{"k":"v"}})");
    frames(2);
    EXPECT_TRUE(logged("bridge: the target of \"x\" is gone, message dropped"));
}

TEST_F(Incoming, ATargetRemovedBeforeTheNextFrameIsNotCalled) {
    // The RefPtr keeps the layer alive after its removal, so it is the cleanup that stops the call
    // here, not destruction, and `calls` can still be read.
    engine::RefPtr<Receiver> leaving = Receiver::create();
    receiver->addChild(leaving.get());
    NDKHelper::AddSelector("g", "x", &Receiver::first, leaving.get());
    fromJava(R"({"calling_method_name":"x"})");
    leaving->removeFromParent();  // cleanup stops the pending call
    frames(2);
    EXPECT_TRUE(leaving->calls.empty());
}

TEST_F(Incoming, ACallbackMayRemoveItsOwnTarget) {
    auto* remover = SelfRemover::create();
    receiver->addChild(remover);
    NDKHelper::AddSelector("g", "x", &SelfRemover::leave, remover);
    engine::WeakRef<SelfRemover> watch = remover;
    fromJava(R"({"calling_method_name":"x","calling_method_params":{"k":"v"}})");
    frames(2);
    // The parent's reference went in the callback, and neither the registry nor the finished call
    // may hold another.
    EXPECT_EQ(watch.get(), nullptr);
    fromJava(R"({"calling_method_name":"x"})");  // the entry outlives its target
    frames(1);
}

TEST_F(Incoming, ATargetOfAnotherClassIsNotCalled) {
    engine::Layer* plain = engine::Layer::create();
    receiver->addChild(plain);
    // The mismatch of method and target is accepted here and found when the call is due, where it
    // is logged instead of made.
    NDKHelper::AddSelector("g", "x", &Receiver::first, plain);
    fromJava(R"({"calling_method_name":"x"})");
    frames(1);
    EXPECT_TRUE(logged("bridge: a message target of another class was not called"));
}

// --- the registry

std::vector<std::string> entries() {
    // Each entry becomes "group:name", in registry order, so one matcher can check content and
    // order.
    std::vector<std::string> list;
    for (const NDKCallbackNode& e : NDKHelper::getSelectorList())
        list.push_back(e.getGroup() + ":" + e.getName());
    return list;
}

TEST_F(Incoming, GroupRemovalTakesExactlyThatGroup) {
    using ::testing::UnorderedElementsAre;
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", &Receiver::first, receiver);
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", &Receiver::first, receiver);
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", &Receiver::first, receiver);
    // Group names are compared with case, so this entry survives the removal of "AdSelectors".
    NDKHelper::AddSelector("adselectors", "x", &Receiver::first, receiver);
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", &Receiver::first, receiver);  // duplicates allowed

    NDKHelper::RemoveSelectorsInGroup("nobody");
    EXPECT_THAT(entries(),
                ElementsAre("AdSelectors:returnFromAD", "bannerSel:returnFromBanner",
                            "AdSelectors:onCloseReturn", "adselectors:x", "AdSelectors:returnFromAD"));
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    // Order is left open because a removal can move the last entry into the gap.
    EXPECT_THAT(entries(), UnorderedElementsAre("bannerSel:returnFromBanner", "adselectors:x"));
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Incoming, RemovingAtAnIndexMovesTheLastEntryIntoItsPlace) {
    for (const char* name : {"a", "b", "c", "d"})
        NDKHelper::AddSelector("g", name, &Receiver::first, receiver);
    // From a, b, c, d, index 1 takes out b and d fills its place. A loop that removes while
    // walking by index must look at the same index again, or it skips the moved entry.
    NDKHelper::RemoveAtIndex(1);
    EXPECT_THAT(entries(), ElementsAre("g:a", "g:d", "g:c"));
    NDKHelper::RemoveAtIndex(2);
    EXPECT_THAT(entries(), ElementsAre("g:a", "g:d"));
    // An index past the end is ignored.
    NDKHelper::RemoveAtIndex(7);
    EXPECT_EQ(entries().size(), 2u);
}

TEST_F(Incoming, EntriesKeepWhatTheyWereMadeWith) {
    NDKCallbackNode entry("group", "name", &Receiver::second, receiver);
    EXPECT_EQ(entry.getGroup(), "group");
    EXPECT_EQ(entry.getName(), "name");
    EXPECT_EQ(entry.getTarget(), receiver);
    // This entry was never registered; its selector is called directly, so it runs at once without
    // a frame.
    entry.getSelector()(receiver, nullptr);
    ASSERT_EQ(receiver->calls.size(), 1u);
    EXPECT_EQ(receiver->calls[0].which, "second");
}

}  // namespace
}  // namespace bridgetest
