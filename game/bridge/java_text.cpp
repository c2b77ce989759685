/*
 * Converts text between UTF-16 and UTF-8 without ever failing: malformed input becomes U+FFFD and
 * decoding goes on after it. Each direction reads one code point at a time, checks it, and hands
 * it to the append helper of the target encoding. The helpers do no checking themselves, so
 * validation has to come first.
 */
#include "bridge/java_text.h"

#include <cstdint>

namespace {
constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // A surrogate value would be encoded here like any other; utf8FromUtf16 replaces lone ones
        // before calling.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give
        // 0xDE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
}

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The range the second byte of a sequence must lie in, which rules out overlong forms, surrogates and
// values beyond U+10FFFF; the later continuation bytes are always 0x80..0xBF.
struct Lead {
    // The length also selects the lead byte's payload mask: 0x7F >> 3 is 0x0F for a three-byte
    // sequence.
    int length;  // 0: not a lead byte
    uint8_t secondLow, secondHigh;
};

Lead leadOf(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    // 0xED lies inside this range, so its narrower rule has to be tested first or encoded
    // surrogates would pass.
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    // Stray continuation bytes, 0xC0, 0xC1 and anything from 0xF5 up end here.
    return {0, 0, 0};
}
}  // namespace

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the end
        // of the text counts as unpaired.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is already used; the loop's own increment then moves past the pair.
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        Lead lead = leadOf(b);
        if (lead.length == 0) {
            appendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        // Take as many bytes as stay well-formed; a sequence cut short counts as one bad character.
        char32_t c = b & (0x7F >> lead.length);
        size_t taken = 1;
        for (; taken < static_cast<size_t>(lead.length) && i + taken < text.size(); ++taken) {
            auto next = static_cast<uint8_t>(text[i + taken]);
            uint8_t low = taken == 1 ? lead.secondLow : 0x80;
            uint8_t high = taken == 1 ? lead.secondHigh : 0xBF;
            if (next < low || next > high)
                break;
            c = (c << 6) | (next & 0x3F);
        }
        appendUtf16(out, taken == static_cast<size_t>(lead.length) ? c : kReplacement);
        // Only accepted bytes are skipped, so the one that broke the sequence is read afresh: E2
        // 82 41 gives one U+FFFD, then "A". Since taken starts at 1, the loop always advances.
        i += taken;
    }
    return out;
}
