/*
 * Turns the two downloaded configuration texts into MainConfig and ExitConfig, touching neither
 * settings nor network. Each parser cuts the text into views, checks its structure, and copies
 * values into a config only after the last check has passed, so a caller gets a whole config or
 * nullopt. Ids and addresses are taken as they stand; isPlausibleStoreId judges an id separately,
 * when it is about to be used.
 */
#include "promotion/promotion_text.h"

#include <climits>
#include <vector>

#include "engine/core/log.h"

namespace promotion {
namespace {

constexpr size_t kMostPieces = 9;
constexpr size_t kMainFields = 9;
constexpr size_t kMinExitPieces = 4;
constexpr size_t kLongestStoreId = 255;

// Splits at `separator`, stopping once more than `most` pieces are found (the caller then refuses the
// text), so a long text of separators costs no more than a short one.
std::vector<std::string_view> split(std::string_view text, char separator, size_t most) {
    // The pieces are views into the caller's text and must not outlive it. Empty pieces count:
    // "a,,b" gives three, and an empty text gives one.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // With `most` at 9 the loop can still add a tenth piece, which is how callers see that there
    // are too many.
    while (pieces.size() <= most) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Returning nullopt_t lets a parser log the reason and leave in one statement.
std::nullopt_t refuseMain(const char* why) {
    engine::log("promotion: main configuration out of format (%s), built-in content used", why);
    return std::nullopt;
}

std::nullopt_t refuseExit(const char* why) {
    engine::log("promotion: exit configuration out of format (%s), basic exit dialog used", why);
    return std::nullopt;
}

}  // namespace

std::optional<MainConfig> parseMainConfig(std::string_view text) {
    if (text.empty() || text == kNoText)
        return refuseMain("no text");
    std::vector<std::string_view> fields = split(text, '|', kMostPieces);
    if (fields.size() > kMainFields)
        return refuseMain("more than nine fields");
    if (fields.size() < kMainFields)
        return refuseMain("fewer than nine fields");
    std::array<std::string_view, kMainFields> values;
    for (size_t i = 0; i < kMainFields; ++i) {
        // Only what follows the last '=' is kept, so "x=on" gives "on" and the field's name is
        // never checked. A value cannot contain '=' itself, but it may be empty.
        size_t equals = fields[i].rfind('=');
        if (equals == std::string_view::npos)
            return refuseMain("a field without '='");
        values[i] = fields[i].substr(equals + 1);
    }
    // Exactly four ids are needed, though each may be empty: ",,," passes.
    std::vector<std::string_view> ids = split(values[5], ',', kMostPieces);
    if (ids.size() != 4)
        return refuseMain("field 5 does not hold four ids");

    MainConfig config;
    // The match is exact; "On" or "on " leaves the switch off.
    config.switch1 = values[0] == "on";
    config.switch2 = values[1] == "on";
    config.useCase = readDecimal(values[2]);
    config.load = readDecimal(values[3]);
    config.show = readDecimal(values[4]);
    for (size_t i = 0; i < 4; ++i)
        config.newAppIds[i] = std::string(ids[i]);
    config.thumbnailAddress = std::string(values[6]);
    config.promotedId = std::string(values[7]);
    config.promotionPictureAddress = std::string(values[8]);
    return config;
}

std::optional<ExitConfig> parseExitConfig(std::string_view text) {
    if (text.empty() || text == kNoText)
        return refuseExit("no text");
    std::vector<std::string_view> pieces = split(text, ',', kMostPieces);
    if (pieces.size() > kMostPieces)
        return refuseExit("more than nine pieces");
    // Four to nine pieces are accepted, but only the first four are read.
    if (pieces.size() < kMinExitPieces)
        return refuseExit("fewer than four pieces");

    constexpr std::string_view kIdsOpen = "<ids>", kIdsClose = "</ids>", kImgOpen = "<img>",
                               kImgClose = "</img>";
    // In "<ids>a,b,c,d</ids><img>u</img>" the first piece is "<ids>a" and the fourth
    // "d</ids><img>u</img>". Anything before the opening tag is ignored. Both closing tags must
    // sit in the fourth piece, so a comma inside the address gets the text refused.
    size_t idsOpen = pieces[0].rfind(kIdsOpen);
    if (idsOpen == std::string_view::npos)
        return refuseExit("no <ids>");
    std::string_view last = pieces[3];
    size_t idsClose = last.find(kIdsClose);
    if (idsClose == std::string_view::npos)
        return refuseExit("no </ids>");
    // Each search starts past the tag found before it, which fixes the order of the tags and keeps
    // the address length below from going negative.
    size_t imgOpen = last.find(kImgOpen, idsClose + kIdsClose.size());
    if (imgOpen == std::string_view::npos)
        return refuseExit("no <img>");
    size_t addressStart = imgOpen + kImgOpen.size();
    size_t imgClose = last.find(kImgClose, addressStart);
    if (imgClose == std::string_view::npos)
        return refuseExit("no </img>");

    ExitConfig config;
    config.appIds[0] = std::string(pieces[0].substr(idsOpen + kIdsOpen.size()));
    config.appIds[1] = std::string(pieces[1]);
    config.appIds[2] = std::string(pieces[2]);
    config.appIds[3] = std::string(last.substr(0, idsClose));
    config.pictureAddress = std::string(last.substr(addressStart, imgClose - addressStart));
    return config;
}

// Reads optional white space, one optional sign, then digits up to the first other character: "
// -12x" gives -12, and a text without leading digits gives 0.
int readDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value at 2147483648 keeps the multiplication from overflowing however many
        // digits follow. The limit is one above INT_MAX so that "-2147483648" still reaches
        // INT_MIN, while "99999999999" ends as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Tests length and characters only, not whether such an app exists. The ranges are plain ASCII, so
// the result does not depend on the locale.
bool isPlausibleStoreId(std::string_view id) {
    if (id.empty() || id.size() > kLongestStoreId)
        return false;
    for (char c : id) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '.')
            return false;
    }
    return true;
}

}  // namespace promotion
