// Text between UTF-8 and Java's UTF-16 strings.
#include <gtest/gtest.h>

#include "bridge/java_text.h"

namespace {

TEST(JavaText, Utf16ToUtf8) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"hideAd", "hideAd"},
        {u"caf\u00e9", "caf\xC3\xA9"},
        {u"\u20ac", "\xE2\x82\xAC"},
        {u"\U0001F37C", "\xF0\x9F\x8D\xBC"},                        // a surrogate pair
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},       // U+0000 is one byte, not Java's two
        {std::u16string(1, char16_t(0xD83C)), "\xEF\xBF\xBD"},      // a high half alone
        {std::u16string{char16_t(0xDF7C), u'x'}, "\xEF\xBF\xBDx"},  // a low half first
    };
    for (const auto& [utf16, utf8] : cases)
        EXPECT_EQ(utf8FromUtf16(utf16), utf8);
}

TEST(JavaText, Utf8ToUtf16) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"loadADMob", u"loadADMob"},
        {"caf\xC3\xA9", u"caf\u00e9"},
        {"\xF0\x9F\x8D\xBC", u"\U0001F37C"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},                                          // Java's own NUL is not UTF-8
        {"\xED\xA0\xBC\xED\xBC\xBC", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // surrogates as bytes
        {"\xE2\x82", u"\uFFFD"},                                                // cut short
        {"\xE2\x82x", u"\uFFFDx"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& [utf8, utf16] : cases)
        EXPECT_EQ(utf16FromUtf8(utf8), utf16) << utf8;
}

TEST(JavaText, EveryCodePointGoesThereAndBack) {
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x11000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::u16string one;
        if (c < 0x10000) {
            one.push_back(static_cast<char16_t>(c));
        } else {
            one.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            one.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        ASSERT_EQ(utf16FromUtf8(utf8FromUtf16(one)), one) << static_cast<uint32_t>(c);
    }
}

}  // namespace
