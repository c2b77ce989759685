#pragma once
// Text between the game (UTF-8) and Java strings (UTF-16).
//
// Java's own byte form of a string ("modified UTF-8", what JNI's GetStringUTFChars gives) is not UTF-8: it
// writes a character beyond U+FFFF as two three-byte halves of a surrogate pair and U+0000 as two bytes,
// and a JSON parser rightly refuses both. The JNI side therefore reads and makes Java strings as UTF-16
// and converts here.
#include <string>
#include <string_view>

// UTF-16 -> UTF-8. A surrogate half without its partner becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

// UTF-8 -> UTF-16. A byte that does not start or continue a well-formed sequence (overlong forms, surrogate
// code points, values beyond U+10FFFF included) becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);
