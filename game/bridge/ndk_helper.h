#pragma once
// The native message bridge: named JSON messages between the game and the application's Java layer.
//
//   // Send (synchronous: the Java method has returned when this returns):
//   SendMessageWithParams("hideAd", nullptr);                 // {"calling_method_name":"hideAd"}
//   auto* params = engine::Dictionary::create();
//   params->setObject(engine::String::create("loadADMob"), "bundleid");
//   SendMessageWithParams("loadAdMobBanner", params);
//
//   // Receive: register a member function of a node's class under a message name, in a group.
//   NDKHelper::RemoveSelectorsInGroup("AdSelectors");
//   NDKHelper::AddSelector("AdSelectors", "onCloseReturn", &loadAd::onCloseReturn, this);
//
// Wire format, both ways: one JSON object {"calling_method_name": NAME, "calling_method_params": PARAMS},
// the params left out when there are none. Outgoing text is compact and ASCII-only (\uXXXX escapes, a
// surrogate pair beyond U+FFFF). Parameters inside the game are engine value objects (value.h): a
// Dictionary, an Array or a String; anything else is left out when sent. Incoming numbers and booleans
// arrive as Strings ("1", "0.5", "1" for true, "0" for false); nulls are left out.
//
// An incoming message goes to the FIRST entry registered under its name. Its callback does not run inside
// the entry point: a zero-duration call is run on the entry's target, so it runs when the engine next
// advances actions (the next frame), on the main thread, while the target is on stage. An entry holds
// its target weakly: once the target is destroyed, messages for it are dropped.
//
// Exception: a message whose params are an object with a "bundleid" member is the banner-size report. It
// stores "adData" (the height, decimal text) and "scaleY" = true, sends "hideAd", and calls nobody.
//
// Every send is traced as `bridge_out` {json}, every text received as `bridge_in` {json}. A text that is
// not JSON writes one line "error: on line N: TEXT" to stderr (and a `bridge_error` trace event).
//
// Main thread only; no lock. The registry is process-wide and lives as long as the process.
#include <jansson.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"

// The callback of a registry entry: a member function of the target's class, called on the target with
// the target and the converted params (null when none). Built from a member-function pointer; a target
// that is not of that class is refused with a log line rather than called.
class NDKSelector {
  public:
    using Call = std::function<void(engine::Node* target, engine::Ref* params)>;

    NDKSelector() = default;
    template <class T>
    NDKSelector(void (T::*method)(engine::Node*, engine::Ref*))  // NOLINT: implicit by design
        : call_([method](engine::Node* target, engine::Ref* params) {
              if (T* self = dynamic_cast<T*>(target)) {
                  (self->*method)(target, params);
              } else {
                  refuseTarget();
              }
          }) {}

    void operator()(engine::Node* target, engine::Ref* params) const {
        if (call_)
            call_(target, params);
    }
    explicit operator bool() const { return static_cast<bool>(call_); }

  private:
    static void refuseTarget();
    Call call_;
};

// One registry entry. Does not keep its target alive.
class NDKCallbackNode {
  public:
    NDKCallbackNode(std::string groupName, std::string name, NDKSelector selector, engine::Node* target);

    NDKSelector getSelector() const { return selector_; }
    // Null once the target has been destroyed.
    engine::Node* getTarget() const { return target_.get(); }
    std::string getName() const { return name_; }
    std::string getGroup() const { return group_; }

  private:
    NDKSelector selector_;
    std::string name_;
    std::string group_;
    engine::WeakRef<engine::Node> target_;
};

class NDKHelper {
  public:
    NDKHelper() = delete;

    // Appends one entry; duplicates are not looked for.
    static void AddSelector(const std::string& groupName, const std::string& name, NDKSelector selector,
                            engine::Node* target);
    // Removes every entry whose group is exactly `groupName`; the others stay (not in their order).
    static void RemoveSelectorsInGroup(const std::string& groupName);
    // Moves the last entry into `index` and drops the last place. An invalid index does nothing.
    static void RemoveAtIndex(size_t index);

    // Dispatches one parsed message; either value may be null.
    static void HandleMessage(json_t* methodName, json_t* methodParams);
    // What the native entry point does with the text the Java layer handed over (UTF-8): parse, dispatch.
    static void ReceiveMessageText(std::string_view text);

    // Game value -> new JSON value (the caller owns the reference), or null for no value.
    static json_t* GetJsonFromObject(engine::Ref* object);
    // JSON value -> autoreleased game value, or null for JSON null (or no value).
    static engine::Ref* GetObjectFromJson(json_t* value);

    static const std::vector<NDKCallbackNode>& getSelectorList() { return selectorList; }
    // Empties the registry (tests).
    static void resetForTests() { selectorList.clear(); }

  private:
    static std::vector<NDKCallbackNode> selectorList;
};

// Sends one message to the Java layer: the static "RecieveCppMessage" (Ljava/lang/String;)V of
// "com/Velkoro/LullabyLane/AndroidNDKHelper", through the engine's static-Java-call facility. An empty
// or null name sends nothing; params may be null.
extern "C" void SendMessageWithParams(const char* methodName, engine::Ref* methodParams);
