// Value objects: text, numbers, arrays and dictionaries.
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/value.h"

namespace {

using namespace engine;

TEST(Value, LeadingIntegerReadsLikeAtoiWithoutItsOverflow) {
    // Leading blanks and one sign are skipped, then digits are read up to the first other
    // character. So "0x10" stops after its 0, and "- 3" has no digit right after the sign and
    // gives 0. Values beyond the int range stop at its nearest end.
    const std::pair<const char*, int> cases[] = {
        {"120", 120},
        {"  \t42px", 42},
        {"-5", -5},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"- 3", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(leadingInteger(text), value) << text;
}

TEST(Value, DictionaryKeysKeepTheirFirstOrder) {
    RefPtr<Dictionary> d = Dictionary::create();
    d->setObject(String::create("1"), "b");
    d->setObject(String::create("2"), "a");
    d->setObject(String::create("3"), "b");  // replaces, keeps its place
    d->setObject(nullptr, "c");              // nothing
    EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(d->objectForKeyAs<String>("b")->getString(), "3");
    d->setObject(Number::create(4), "c");
    // Removing a key gives up its place, so setting "b" again further down puts it last.
    d->removeObjectForKey("b");
    EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(d->objectForKeyAs<Number>("c")->intValue(), 4);
    EXPECT_EQ(d->objectForKeyAs<String>("c"), nullptr);  // another kind
    EXPECT_EQ(d->objectForKey("b"), nullptr);
    d->setObject(String::create("5"), "b");
    EXPECT_EQ(d->allKeys(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(Value, ContainersKeepWhatTheyHold) {
    WeakRef<String> watch;
    {
        RefPtr<Array> a = Array::createWithCapacity(4);
        EXPECT_GE(a->capacity(), 4u);
        String* s = String::create("kept");
        watch = s;
        a->addObject(s);
        a->addObject(nullptr);
        // Drops the pool's references to both array and string; from here the string lives through
        // the array alone.
        ReleasePool::instance().drain();
        ASSERT_NE(watch.get(), nullptr);
        EXPECT_EQ(a->count(), 1u);
        // The text "kept" has no leading digits, so it reads as 0.
        EXPECT_EQ(a->objectAtIndexAs<String>(0)->intValue(), 0);
        EXPECT_EQ(a->getObjectAtIndex(1), nullptr);
        // An index past the end is ignored.
        a->removeObjectAtIndex(5);
        EXPECT_EQ(a->count(), 1u);
    }
    // Leaving the block released the array's last reference, and the string went with it.
    EXPECT_EQ(watch.get(), nullptr);
}

}  // namespace
