/*
 * Turns game values into JSON messages for the Java layer and routes the JSON that comes back to
 * registered node callbacks. Outgoing, SendMessageWithParams() wraps a name and converted params
 * in an object and hands the text to a static Java call. Incoming, ReceiveMessageText() parses,
 * HandleMessage() finds an entry by name, and the message is either stored as a banner size or
 * scheduled on the entry's target. Both directions share the registry's thread rule, and jansson
 * references are owned by handles or passed on at once.
 */
#include "bridge/ndk_helper.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bridge/banner_metrics.h"
#include "engine/platform.h"
#include "engine/storage.h"

namespace {
constexpr const char* kJavaClass = "com/Velkoro/LullabyLane/AndroidNDKHelper";
constexpr const char* kJavaMethod = "RecieveCppMessage";
// The JNI side compares this text with its own constant and refuses any other signature, so the
// two must change together.
constexpr const char* kJavaSignature = "(Ljava/lang/String;)V";
constexpr const char* kNameMember = "calling_method_name";
constexpr const char* kParamsMember = "calling_method_params";
// Outgoing ad requests carry this member too; it marks a size report only in an incoming message.
constexpr const char* kBannerSizeMember = "bundleid";
// Game values nest only a few levels; a deeper one (or one that holds itself) is cut off there.
constexpr int kMaxNesting = 64;

struct JsonReleaser {
    void operator()(json_t* value) const { json_decref(value); }
};
using JsonHandle = std::unique_ptr<json_t, JsonReleaser>;

// Gives a new reference, or null for a value to leave out. The root is depth 0, so values down to
// depth 64 are converted and one at 65 is dropped.
json_t* jsonFromObject(engine::Ref* object, int depth) {
    if (!object)
        return nullptr;
    if (depth > kMaxNesting) {
        engine::log("bridge: parameters nested deeper than %d levels left out", kMaxNesting);
        return nullptr;
    }
    if (auto* text = dynamic_cast<engine::String*>(object)) {
        json_t* value = json_stringn(text->getCString(), text->length());
        if (!value)
            engine::log("bridge: a parameter text that is not UTF-8 left out");
        return value;
    }
    if (auto* dictionary = dynamic_cast<engine::Dictionary*>(object)) {
        json_t* result = json_object();
        for (const auto& [key, member] : *dictionary) {
            json_t* value = jsonFromObject(member.get(), depth + 1);
            // The set call takes over the reference even when it fails, so the value must not be
            // released here.
            if (value && json_object_setn_new(result, key.data(), key.size(), value) != 0) {
                engine::log("bridge: a parameter name that is not UTF-8 left out");
            }
        }
        return result;
    }
    if (auto* array = dynamic_cast<engine::Array*>(object)) {
        json_t* result = json_array();
        for (const auto& element : *array) {
            // A left-out element leaves no gap: the ones after it move down an index, so positions
            // on the Java side can differ from the game's.
            if (json_t* value = jsonFromObject(element.get(), depth + 1))
                json_array_append_new(result, value);
        }
        return result;
    }
    return nullptr;  // a number or any other kind has no JSON form here
}

std::string realText(double value) {
    char text[64];
    // %g keeps six significant digits: 0.5 gives "0.5", 2.0 gives "2" and 1234567.0 gives
    // "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The banner-size report: the height is stored for the banner logic, nobody is called.
void storeBannerSize(json_t* bundleId) {
    const char* text = json_is_string(bundleId) ? json_string_value(bundleId) : "";
    int bannerHeight = engine::leadingInteger(text);
    engine::Settings& settings = engine::Settings::instance();
    settings.setIntegerForKey("adData", bannerHeight);
    // This flag tells the banner logic that "adData" can be used. Nothing is rescaled here; the
    // next setSceneScale() picks the height up.
    settings.setBoolForKey("scaleY", true);
    int deviceHeight = deviceSceneHeight();
    engine::log("ad size form java %f", static_cast<double>(bannerHeight));
    engine::log("device scene height %d", deviceHeight);
    engine::log("scale of scene %f", static_cast<double>(sceneScaleForBanner(bannerHeight, deviceHeight)));
    SendMessageWithParams("hideAd", nullptr);
    engine::log("breaked here");
}

// Runs the entry's callback on its target when the engine next advances actions.
void scheduleCallback(const NDKCallbackNode& entry, json_t* params) {
    engine::Node* target = entry.getTarget();
    if (!target) {
        engine::log("bridge: the target of \"%s\" is gone, message dropped", entry.getName().c_str());
        return;
    }
    // The call keeps the value alive until it has run; the target is held weakly by the call and kept by
    // the action manager while the action runs.
    engine::RefPtr<engine::Ref> value = NDKHelper::GetObjectFromJson(params);
    // A copy, because the action runs later and the registry may have dropped or moved the entry
    // by then.
    NDKSelector selector = entry.getSelector();
    engine::WeakRef<engine::Node> weakTarget = target;
    auto* call = engine::CallFunc::create(target, [selector, weakTarget, value] {
        if (engine::Node* node = weakTarget.get())
            selector(node, value.get());
    });
    target->runAction(engine::Sequence::create({call}));
}
}  // namespace

// --- entries

void NDKSelector::refuseTarget() {
    engine::log("bridge: a message target of another class was not called");
}

NDKCallbackNode::NDKCallbackNode(std::string groupName, std::string name, NDKSelector selector,
                                 engine::Node* target)
    : selector_(std::move(selector)), name_(std::move(name)), group_(std::move(groupName)), target_(target) {}

// --- the registry

std::vector<NDKCallbackNode> NDKHelper::selectorList;

void NDKHelper::AddSelector(const std::string& groupName, const std::string& name, NDKSelector selector,
                            engine::Node* target) {
    // Goes to the end while dispatch searches from the front, so an older entry of the same name
    // hides this one; callers clear their group first.
    selectorList.emplace_back(groupName, name, std::move(selector), target);
}

void NDKHelper::RemoveSelectorsInGroup(const std::string& groupName) {
    // RemoveAtIndex moves the last entry into the freed place, so the same index is looked at again.
    for (size_t i = 0; i < selectorList.size();) {
        if (selectorList[i].getGroup() == groupName) {
            RemoveAtIndex(i);
        } else {
            ++i;
        }
    }
}

void NDKHelper::RemoveAtIndex(size_t index) {
    if (index >= selectorList.size())
        return;
    // Removing index 0 of A, B, C leaves C, B. If B and C share a name, C now answers instead of
    // B. The check avoids moving the last entry onto itself.
    if (index != selectorList.size() - 1)
        selectorList[index] = std::move(selectorList.back());
    selectorList.pop_back();
}

// --- conversions

json_t* NDKHelper::GetJsonFromObject(engine::Ref* object) {
    return jsonFromObject(object, 0);
}

engine::Ref* NDKHelper::GetObjectFromJson(json_t* value) {
    if (!value)
        return nullptr;
    switch (json_typeof(value)) {
        case JSON_OBJECT: {
            // Autoreleased, so a caller that needs the value beyond the current frame must retain
            // it, as scheduleCallback() does with a RefPtr.
            auto* dictionary = engine::Dictionary::create();
            const char* key;
            size_t keyLength;
            json_t* member;
            json_object_keylen_foreach(value, key, keyLength, member) {
                dictionary->setObject(GetObjectFromJson(member), std::string(key, keyLength));
            }
            return dictionary;
        }
        case JSON_ARRAY: {
            auto* array = engine::Array::createWithCapacity(json_array_size(value));
            size_t index;
            json_t* element;
            json_array_foreach(value, index, element) {
                array->addObject(GetObjectFromJson(element));
            }
            return array;
        }
        case JSON_STRING:
            return engine::String::create(std::string(json_string_value(value), json_string_length(value)));
        case JSON_INTEGER:
            // Integers do not go through realText(), so 1234567 keeps all its digits.
            return engine::String::create(std::to_string(static_cast<long long>(json_integer_value(value))));
        case JSON_REAL:
            return engine::String::create(realText(json_real_value(value)));
        case JSON_TRUE:
            return engine::String::create("1");
        case JSON_FALSE:
            return engine::String::create("0");
        case JSON_NULL:
            return nullptr;
    }
    return nullptr;
}

// --- receiving

void NDKHelper::HandleMessage(json_t* methodName, json_t* methodParams) {
    // Also catches a message without a name, which arrives here as null.
    if (!json_is_string(methodName))
        return;
    std::string_view name(json_string_value(methodName), json_string_length(methodName));
    for (const NDKCallbackNode& entry : selectorList) {
        if (entry.getName() != name)
            continue;
        // The lookup gives null for params that are not an object, so an array or a string goes on
        // to the callback. It comes after the name match: a size report under an unregistered name
        // is ignored.
        json_t* bundleId = methodParams ? json_object_get(methodParams, kBannerSizeMember) : nullptr;
        if (bundleId) {
            storeBannerSize(bundleId);
        } else {
            scheduleCallback(entry, methodParams);
        }
        return;  // only the first entry of that name answers
    }
}

void NDKHelper::ReceiveMessageText(std::string_view text) {
    engine::Trace::emit("bridge_in", {{"json", std::string(text)}});
    json_error_t error;
    // Takes pointer and length, so the text needs no terminator. With flags 0 the top level must
    // be an object or an array; an array parses but has no name member, and is ignored.
    JsonHandle message(json_loadb(text.data(), text.size(), 0, &error));
    if (!message) {
        std::fprintf(stderr, "error: on line %d: %s\n", error.line, error.text);
        engine::Trace::emit("bridge_error",
                            {{"line", int64_t{error.line}}, {"error", std::string(error.text)}});
        return;
    }
    // Both values are borrowed from the message and die with it, so HandleMessage() converts what
    // it needs before returning.
    HandleMessage(json_object_get(message.get(), kNameMember), json_object_get(message.get(), kParamsMember));
}

// --- sending

extern "C" void SendMessageWithParams(const char* methodName, engine::Ref* methodParams) {
    if (!methodName || !*methodName)
        return;
    JsonHandle message(json_object());
    json_t* name = json_string(methodName);
    if (!name) {
        engine::log("bridge: a message name that is not UTF-8 was not sent");
        return;
    }
    // The object takes over the name's reference, so only the message handle is left to release.
    json_object_set_new(message.get(), kNameMember, name);
    if (methodParams) {
        // Params with no JSON form are left out, and the message still goes with its name alone.
        if (json_t* params = NDKHelper::GetJsonFromObject(methodParams))
            json_object_set_new(message.get(), kParamsMember, params);
    }
    char* printed = json_dumps(message.get(), JSON_COMPACT | JSON_ENSURE_ASCII);
    if (!printed)
        return;
    // json_dumps() hands over allocated memory; copying it at once leaves a single place to free
    // it.
    std::string text(printed);
    std::free(printed);
    // Traced before the call, so that if Java calls back before returning, the trace still shows
    // the outgoing message first.
    engine::Trace::emit("bridge_out", {{"json", text}});
    if (!engine::JavaCalls::callStaticVoidMethod(kJavaClass, kJavaMethod, kJavaSignature, text))
        engine::log("bridge: no %s.%s to receive the message, dropped", kJavaClass, kJavaMethod);
}
