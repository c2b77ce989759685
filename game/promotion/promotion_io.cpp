/*
 * Joins base addresses supplied by the host to fixed paths and hands the results to the engine's
 * HTTP client or URL opener. A configuration fetch starts in fetchPromotionFile, and its handler
 * tests the response with answeredWithText before trusting the body. Pages open only after the
 * store id or the address has passed a check. The functions keep no state of their own; what must
 * last goes into the engine's settings.
 */
#include "promotion/promotion_io.h"

#include <filesystem>

#include "bridge/ndk_helper.h"
#include "engine/core/log.h"
#include "engine/platform.h"
#include "engine/storage.h"
#include "game_entry.h"
#include "promotion/promotion_text.h"

namespace promotion {
namespace {
constexpr size_t kLongestLoggedText = 80;

// Strips every trailing slash because the paths appended later begin with one. A base made of
// slashes alone comes back empty.
std::string withoutTrailingSlashes(std::string base) {
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}
}  // namespace

std::string promotionUrl(std::string_view path) {
    return withoutTrailingSlashes(game::promotionBase()) + std::string(path);
}

void fetchPromotionFile(const char* path, engine::HttpRequest::ResponseCallback handler) {
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(promotionUrl(path));
    request->setRequestType(engine::HttpRequest::Type::GET);
    request->setTag(kRequestTag);
    request->setResponseCallback(std::move(handler));
    engine::HttpClient* client = engine::HttpClient::getInstance();
    client->send(request);
    // The timeout is set on the client, not on this request.
    client->setTimeoutForConnect(kConnectTimeoutSeconds);
}

bool answeredWithText(const engine::HttpResponse* response) {
    // The null test comes first, so a missing response counts as a failure; other success codes
    // such as 204 are refused too.
    return response && response->isSucceed() && response->getResponseCode() == 200;
}

bool openStorePage(std::string_view id) {
    if (!isPlausibleStoreId(id)) {
        engine::log("promotion: '%s' is not a store id, no store page opened", printable(id).c_str());
        return false;
    }
    // The check above leaves only letters, digits, '_' and '.', so the id cannot add a further
    // query parameter with '&'.
    return engine::openURL("market://details?id=" + std::string(id));
}

bool openPrivacyPage() {
    std::string address = withoutTrailingSlashes(game::siteBase()) + kPrivacyPath;
    // An empty base leaves just "/privacy/", which has no http or https scheme and stops here.
    if (!engine::net::isAllowedUrl(address)) {
        engine::log("promotion: no web site address for the privacy page");
        return false;
    }
    return engine::openURL(address);
}

void storeInterstitialPlan(const MainConfig& config) {
    engine::Settings& store = engine::Settings::instance();
    store.setIntegerForKey("useCase", config.useCase);
    store.setIntegerForKey("load", config.load);
    store.setIntegerForKey("show", config.show);
}

engine::Texture2D* storedPicture(const std::string& path) {
    if (path.empty() || path == kNoText)
        return nullptr;
    // The texture cache takes a relative name for an asset; a picture of the writable directory is a file.
    std::error_code ignored;
    std::filesystem::path file = std::filesystem::absolute(path, ignored);
    // When no absolute path can be formed, the path is passed on as given.
    return engine::TextureCache::instance().addImage(file.empty() ? path : file.string());
}

void sendAdMessage(const char* name) {
    SendMessageWithParams(name, nullptr);
}

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, kLongestLoggedText)) {
        // Compared as unsigned, so bytes of 0x80 and above (UTF-8 text) are kept; a signed char
        // would make them negative and turn them into '?'.
        unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (text.size() > kLongestLoggedText)
        out += "...";
    return out;
}

}  // namespace promotion
