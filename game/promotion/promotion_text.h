#pragma once
// The two promotion files the maker's server sends, read into plain values.
//
//   auto main = promotion::parseMainConfig(settings.getStringForKey("rulesMetaResponce"));
//   if (!main) showBuiltInContent();                 // "NULL", empty or out of format: already logged
//   else if (main->switch1) ...
//
//   auto exit = promotion::parseExitConfig(settings.getStringForKey("rulesExitMetaResponce"));
//   if (!exit) loadBasicDialog();
//
// Main configuration: nine fields separated by "|", each "name=value"; the value is the text after the
// last "=" of its field, taken as it is (no trimming):
//   0 switch 1 ("on" exactly), 1 switch 2, 2 use case, 3 load seconds, 4 show seconds (decimal integers),
//   5 four app store ids separated by ",", 6 new-apps picture address (may be empty),
//   7 the store id of the promoted app, 8 promotion picture address (may be empty).
// Exit configuration: "<ids>" id0 "," id1 "," id2 "," id3 "</ids>" "<img>" address "</img>", read by
// splitting at ","; anything before the last "<ids>" of the first piece (a document header) is ignored.
//
// Both texts come from outside. A text that is empty, has more than nine fields (or pieces), fewer than the
// format needs, a field without "=", or an exit text without its markers is out of format: the parse
// answers nothing and logs one line, and the callers fall back to their built-in content. Ids and addresses
// are handed over as they are: check them with isPlausibleStoreId and engine::net::isAllowedUrl before use.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace promotion {

inline constexpr const char* kNoText = "NULL";  // what the settings hold when no text has arrived

struct MainConfig {
    bool switch1 = false;
    bool switch2 = false;
    int useCase = 0;
    int load = 0;
    int show = 0;
    std::array<std::string, 4> newAppIds;
    std::string thumbnailAddress;
    std::string promotedId;
    std::string promotionPictureAddress;
};

struct ExitConfig {
    std::array<std::string, 4> appIds;
    std::string pictureAddress;
};

// Both log one line and answer nothing for a text out of format; "NULL" and "" are out of format too.
std::optional<MainConfig> parseMainConfig(std::string_view text);
std::optional<ExitConfig> parseExitConfig(std::string_view text);

// A decimal integer the way the configuration writes it: leading blanks skipped, an optional sign, the
// digits up to the first other character; no digits give 0; values beyond int saturate.
int readDecimal(std::string_view text);

// True for 1 to 255 characters, each a letter, a digit, "_" or "." (an Android application id).
bool isPlausibleStoreId(std::string_view id);

}  // namespace promotion
