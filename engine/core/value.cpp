/*
 * Reads integers from text and implements the reference-counted value objects. The factories pass
 * their arguments to makeRef, and the init methods store them or reserve room. Dictionary keeps
 * its pairs in a vector, in first-set order, beside a hash map from key to vector position; both
 * must change together or lookups return the wrong object.
 */
#include "engine/core/value.h"

#include <climits>

namespace engine {

int leadingInteger(std::string_view text) {
    size_t i = 0;
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    // Takes one sign at most: "-42px" gives -42, while "+-5" stops at the second sign and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulate towards the sign so INT_MIN itself is reachable; stop growing once past the range.
    long long value = 0;
    constexpr long long kBeyond = static_cast<long long>(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The last step that can still grow the value gives at most 21474836489, well inside long
        // long. Further digits are consumed without effect.
        if (value <= kBeyond)
            value = value * 10 + (text[i] - '0');
    }
    // "-2147483648" reaches kBeyond exactly and returns INT_MIN; a smaller magnitude can be
    // negated within int.
    if (negative)
        return value >= kBeyond ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// --- String, Number

String* String::create(std::string text) {
    return makeRef<String>(std::move(text));
}

bool String::init(std::string text) {
    text_ = std::move(text);
    return true;
}

Number* Number::create(double value) {
    return makeRef<Number>(value);
}

bool Number::init(double value) {
    value_ = value;
    return true;
}

// --- Array

Array* Array::create() {
    return makeRef<Array>();
}

Array* Array::createWithCapacity(size_t capacity) {
    return makeRef<Array>(capacity);
}

// Only reserves memory; the count stays 0.
bool Array::init(size_t capacity) {
    objects_.reserve(capacity);
    return true;
}

void Array::addObject(Ref* object) {
    if (object)
        objects_.emplace_back(object);
}

Ref* Array::getObjectAtIndex(size_t index) const {
    return index < objects_.size() ? objects_[index].get() : nullptr;
}

void Array::removeObjectAtIndex(size_t index) {
    if (index < objects_.size())
        objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
}

// --- Dictionary

Dictionary* Dictionary::create() {
    return makeRef<Dictionary>();
}

void Dictionary::setObject(Ref* object, const std::string& key) {
    if (!object)
        return;
    auto found = index_.find(key);
    if (found != index_.end()) {
        // The position is unchanged, so index_ needs no update.
        entries_[found->second].second = object;
        return;
    }
    // The size before the append is the position the new pair will take, so this line must come
    // first.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, object);
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : entries_[found->second].second.get();
}

void Dictionary::removeObjectForKey(const std::string& key) {
    auto found = index_.find(key);
    if (found == index_.end())
        return;
    // Copied out because erasing from index_ invalidates found.
    size_t place = found->second;
    index_.erase(found);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(place));
    // Closes the gap in the positions: with a, b, c at 0, 1, 2, removing b moves c to 1. The cost
    // grows with the number of keys.
    for (auto& [name, at] : index_) {
        if (at > place)
            --at;
    }
}

void Dictionary::removeAllObjects() {
    entries_.clear();
    index_.clear();
}

// Returns copies, so a caller can change the dictionary while walking the keys.
std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_)
        keys.push_back(entry.first);
    return keys;
}

}  // namespace engine
