#pragma once
// Value objects: reference-counted text, numbers, arrays and dictionaries, for data that travels between
// parts of the game without a fixed C++ type (the parameters of a bridge message, for example).
//
//   auto* params = engine::Dictionary::create();
//   params->setObject(engine::String::create("loadADMob"), "bundleid");
//   auto* list = engine::Array::createWithCapacity(2);
//   list->addObject(engine::String::create("1.5"));
//   params->setObject(list, "c");
//   if (auto* id = params->objectForKeyAs<engine::String>("bundleid")) engine::log("%s", id->getCString());
//
// Every factory returns an autoreleased object (ref.h). A container keeps what it holds (one reference per
// entry); holding any Ref is allowed (a node, a number), so readers ask for the kind they expect with
// objectForKeyAs / objectAtIndexAs, which answer null for any other kind. Null is never stored: adding a
// null object does nothing. Main-thread objects, like nodes.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

// The integer at the start of a text, read the way C's atoi reads it: leading blanks skipped, an optional
// sign, then decimal digits up to the first other character. No digits gives 0; a value beyond the int
// range is clamped to it (atoi leaves that undefined).
int leadingInteger(std::string_view text);

// Text, UTF-8.
class String : public Ref {
  public:
    static String* create(std::string text);
    bool init(std::string text);

    const std::string& getString() const { return text_; }
    const char* getCString() const { return text_.c_str(); }
    size_t length() const { return text_.size(); }
    int intValue() const { return leadingInteger(text_); }

    String() = default;  // public for makeRef; use create()

  private:
    std::string text_;
};

// A number. Only the game's own code makes these; the bridge's JSON conversions never carry one.
class Number : public Ref {
  public:
    static Number* create(double value);
    bool init(double value);

    double doubleValue() const { return value_; }
    int intValue() const { return static_cast<int>(value_); }

    Number() = default;

  private:
    double value_ = 0;
};

// An ordered list of objects.
class Array : public Ref {
  public:
    static Array* create();
    // Reserves room for `capacity` objects up front.
    static Array* createWithCapacity(size_t capacity);
    bool init() { return true; }
    bool init(size_t capacity);

    void addObject(Ref* object);  // null is ignored
    // Null when the index is out of range.
    Ref* getObjectAtIndex(size_t index) const;
    template <class T>
    T* objectAtIndexAs(size_t index) const {
        return dynamic_cast<T*>(getObjectAtIndex(index));
    }
    void removeObjectAtIndex(size_t index);  // out of range: nothing
    void removeAllObjects() { objects_.clear(); }
    size_t count() const { return objects_.size(); }
    size_t capacity() const { return objects_.capacity(); }

    auto begin() const { return objects_.begin(); }
    auto end() const { return objects_.end(); }

    Array() = default;

  private:
    std::vector<RefPtr<Ref>> objects_;
};

// Objects by string key. Keys keep the order they were first set in, so whatever walks a dictionary (the
// bridge printing it, a log) sees the same order every run.
class Dictionary : public Ref {
  public:
    static Dictionary* create();
    bool init() { return true; }

    // Replaces what the key held (keeping the key's place). A null object does nothing.
    void setObject(Ref* object, const std::string& key);
    // Null when the key is missing.
    Ref* objectForKey(const std::string& key) const;
    template <class T>
    T* objectForKeyAs(const std::string& key) const {
        return dynamic_cast<T*>(objectForKey(key));
    }
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    size_t count() const { return entries_.size(); }
    // The keys in the order they were first set.
    std::vector<std::string> allKeys() const;

    // (key, object) pairs in key order.
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    Dictionary() = default;

  private:
    std::vector<std::pair<std::string, RefPtr<Ref>>> entries_;
    std::unordered_map<std::string, size_t> index_;  // key -> place in entries_
};

}  // namespace engine
