#include "engine/net/transfers.h"

#include <algorithm>
#include <cctype>

namespace engine::net {
namespace {
Limits& currentLimits() {
    static Limits current;
    return current;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}
}  // namespace

const Limits& limits() {
    return currentLimits();
}

void setLimits(const Limits& limits) {
    currentLimits() = limits;
}

bool isAllowedUrl(const std::string& url) {
    size_t schemeLength = 0;
    if (startsWithNoCase(url, "http://")) {
        schemeLength = 7;
    } else if (startsWithNoCase(url, "https://")) {
        schemeLength = 8;
    } else {
        return false;
    }
    // Control characters and blanks never belong in an address; curl would reject some and pass others on.
    bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
    if (!clean)
        return false;
    // A host must follow the scheme.
    return schemeLength < url.size() && url[schemeLength] != '/' && url[schemeLength] != '?' &&
           url[schemeLength] != '#';
}

}  // namespace engine::net
