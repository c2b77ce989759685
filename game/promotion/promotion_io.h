#pragma once
// What the promotion code sends out of the game: fetches from the maker's promotion server, store and
// privacy pages, and the banner messages to the Java layer.
//
//   promotion::fetchPromotionFile(promotion::kExitConfigPath, [](engine::HttpClient*, engine::HttpResponse*
//   r) {
//       if (promotion::answeredWithText(r)) ...
//   });
//   promotion::openStorePage(id);      // "market://details?id=" + id, only for a plausible id
//   promotion::sendAdMessage("hideAd");
//
// Addresses are built from the promotion server's base (game::promotionBase(), a setting of the host).
// With no base every fetch fails, in the next frame, like any refused address.
#include <string>
#include <string_view>

#include "engine/core/texture.h"
#include "engine/net.h"
#include "promotion/promotion_text.h"

namespace promotion {

inline constexpr const char* kMainConfigPath = "/velkoro_extra/universal/start_universal_portrait.txt";
inline constexpr const char* kExitConfigPath = "/velkoro_extra/universal/back_exit.xml";
inline constexpr const char* kRequestTag = "Get Response";
inline constexpr double kConnectTimeoutSeconds = 4;
inline constexpr const char* kGameStoreId = "com.Velkoro.LullabyLane";
inline constexpr const char* kPrivacyPath = "/privacy/";

// The promotion server's base (without a trailing "/") followed by `path`.
std::string promotionUrl(std::string_view path);

// An HTTP GET of a promotion file: tag "Get Response", connect timeout 4 s. The handler runs on the main
// thread in a later frame, or never when the HTTP client is destroyed first; bind it weakly to any node.
void fetchPromotionFile(const char* path, engine::HttpRequest::ResponseCallback handler);

// The exchange completed with status 200.
bool answeredWithText(const engine::HttpResponse* response);

// Opens "market://details?id=" + id. An id that is not a plausible store id opens nothing and logs.
bool openStorePage(std::string_view id);
// Opens the maker's privacy page (the site's base + "/privacy/"); without a usable base it logs only.
bool openPrivacyPage();

// The interstitial plan of a main configuration into the settings: "useCase", "load", "show".
void storeInterstitialPlan(const MainConfig& config);

// The picture a settings key ("adImagePath"...) points at, through the texture cache; null for "NULL", an
// empty path, or a file that is gone or no picture.
engine::Texture2D* storedPicture(const std::string& path);

// One bridge message without parameters ("showAd", "hideAd") to the Java layer.
void sendAdMessage(const char* name);

// A text from outside, made safe for a log line: control characters become '?', at most 80 characters.
std::string printable(std::string_view text);

}  // namespace promotion
