// What the game sends to the Java layer: the exact texts, the conversion of game values, the call itself.
#include <gmock/gmock.h>

#include <functional>

#include "bridge_fixture.h"

namespace bridgetest {
namespace {

using engine::Array;
using engine::Dictionary;
using engine::Number;
using engine::String;

class Outgoing : public BridgeTest {};

// Members go in the order they are listed, which the nesting case relies on. setObject takes the
// value first and the key second, the reverse of each pair.
Dictionary* dictionary(std::initializer_list<std::pair<const char*, engine::Ref*>> members) {
    auto* d = Dictionary::create();
    for (const auto& [key, value] : members)
        d->setObject(value, key);
    return d;
}

Array* array(std::initializer_list<engine::Ref*> elements) {
    auto* a = Array::create();
    for (engine::Ref* e : elements)
        a->addObject(e);
    return a;
}

struct SendCase {
    const char* what;
    const char* name;
    // A function rather than a ready value, so each case's objects are built just before its own
    // send. A null result stands for a message without params.
    std::function<engine::Ref*()> params;
    const char* text;
};

// Escapes carry Jansson's upper-case hex digits ("\u00E9" is the escape of U+00E9).
TEST_F(Outgoing, TextsAreCompactAsciiAndLeaveOutWhatHasNoJsonForm) {
    // A number is left out wherever it stands: a member goes together with its key, an array
    // element leaves no gap, and params that are themselves a number take the whole
    // calling_method_params key with them. A dictionary that loses its last member is still sent,
    // as {}.
    const SendCase cases[] = {
        {"no params", "hideAd", [] { return nullptr; }, R"({"calling_method_name":"hideAd"})"},
        {"an ad request", "loadAdMobBanner",
         [] {
             return dictionary({{"bundleid", String::create("loadADMob")}});
         },
         R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})"},
        {"a character beyond ASCII", "x",
         [] {
             // The bytes C3 A9 are UTF-8 for U+00E9. Beyond U+FFFF the escape is a surrogate pair:
             // F0 9F 8D BC is U+1F37C, less 0x10000 is 0xF37C, whose upper ten bits give D83C and
             // lower ten DF7C.
             return dictionary({{"word", String::create("caf\xC3\xA9")}});
         },
         R"({"calling_method_name":"x","calling_method_params":{"word":"caf\u00E9"}})"},
        {"a character beyond U+FFFF", "x", [] { return String::create("\xF0\x9F\x8D\xBC"); },
         R"({"calling_method_name":"x","calling_method_params":"\uD83C\uDF7C"})"},
        {"a number member", "x",
         [] {
             return dictionary({{"n", Number::create(1)}, {"s", String::create("kept")}});
         },
         R"({"calling_method_name":"x","calling_method_params":{"s":"kept"}})"},
        {"params that are a number", "x", [] { return Number::create(3); }, R"({"calling_method_name":"x"})"},
        {"a node", "x",
         [] {
             return dictionary({{"layer", engine::Node::create()}});
         },
         R"({"calling_method_name":"x","calling_method_params":{}})"},
        {"nesting, in order", "x",
         [] {
             // "z" stays ahead of "b", so members keep insertion order and are not sorted. Quotes
             // and the newline are escaped, the slash is not.
             return array({String::create("a"), Number::create(2),
                           dictionary({{"z", array({})}, {"b", String::create("\"quoted\"/\n")}})});
         },
         R"({"calling_method_name":"x","calling_method_params":["a",{"z":[],"b":"\"quoted\"/\n"}]})"},
        {"text that is not UTF-8", "x",
         [] {
             // C3 opens a two-byte sequence that never gets its second byte, so the member is
             // dropped with its key.
             return dictionary({{"bad", String::create("\xC3")}});
         },
         R"({"calling_method_name":"x","calling_method_params":{}})"},
    };
    for (const SendCase& c : cases) {
        // Without this, earlier cases' messages would still be recorded, and ElementsAre with one
        // text also demands exactly one message.
        java->clear();
        SendMessageWithParams(c.name, c.params());
        EXPECT_THAT(sent(), ::testing::ElementsAre(c.text)) << c.what;
    }
}

TEST_F(Outgoing, GoesToTheStaticJavaMethodAndIsTracedOnce) {
    SendMessageWithParams("showAd", nullptr);
    // Fatal on purpose: the next line indexes the first call.
    ASSERT_EQ(java->calls().size(), 1u);
    engine::RecordingJavaSide::Call call = java->calls()[0];
    EXPECT_EQ(call.className, "com/Velkoro/LullabyLane/AndroidNDKHelper");
    EXPECT_EQ(call.methodName, "RecieveCppMessage");
    EXPECT_EQ(call.signature, "(Ljava/lang/String;)V");
    auto traced = eventsNamed("bridge_out");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].str("json"), R"({"calling_method_name":"showAd"})");
}

TEST_F(Outgoing, AnEmptyNameSendsNothing) {
    // Valid params do not rescue an empty name, and a null name is treated the same way. Neither
    // leaves a call or a trace event.
    SendMessageWithParams("", Dictionary::create());
    SendMessageWithParams(nullptr, nullptr);
    EXPECT_TRUE(java->calls().empty());
    EXPECT_TRUE(eventsNamed("bridge_out").empty());
}

// A Java side without the class: the message is dropped with one log line, and the game goes on.
class NoJavaClass : public engine::JavaSide {
  public:
    bool callStaticVoidMethod(const std::string&, const std::string&, const std::string&,
                              const std::string&) override {
        // False reports that no such static method could be called, which leads the sender to log
        // the drop.
        return false;
    }
};

TEST_F(Outgoing, AMissingJavaClassDropsTheMessage) {
    engine::JavaCalls::setSide(std::make_shared<NoJavaClass>());
    SendMessageWithParams("hideAd", nullptr);
    EXPECT_TRUE(
        logged("bridge: no com/Velkoro/LullabyLane/AndroidNDKHelper.RecieveCppMessage to receive the "
               "message, dropped"));
}

TEST_F(Outgoing, AValueThatHoldsItselfIsCutOffNotFollowedForEver) {
    engine::RefPtr<Array> loop = Array::create();
    loop->addObject(loop.get());
    SendMessageWithParams("x", loop.get());
    // The message still goes out, once. Only the levels past the limit are left out.
    ASSERT_EQ(java->calls().size(), 1u);
    EXPECT_TRUE(logged("bridge: parameters nested deeper than 64 levels left out"));
    loop->removeAllObjects();  // breaks the cycle so the array can go
}

}  // namespace
}  // namespace bridgetest
