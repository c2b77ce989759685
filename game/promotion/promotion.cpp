#include "promotion/promotion.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/storage.h"
#include "promotion/promotion_io.h"
#include "promotion/promotion_text.h"

namespace {

// Configuration texts are a few hundred bytes; anything far larger is not one.
constexpr size_t kLongestText = 64 * 1024;
// Pictures larger than this on a side are refused before they are decoded.
constexpr uint32_t kLargestPictureSide = 4096;

engine::Settings& store() {
    return engine::Settings::instance();
}

bool isStorableText(const std::string& text) {
    return text.size() <= kLongestText && text.find('\0') == std::string::npos;
}

// Reads the width and height from the PNG signature and header chunk; false when it is not a PNG.
bool readPngSize(const std::string& path, uint32_t& width, uint32_t& height) {
    unsigned char head[24] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got != sizeof head || !engine::isPng(head, got))
        return false;
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R')
        return false;
    auto big = [&](int at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
               uint32_t{head[at + 3]};
    };
    width = big(16), height = big(20);
    return true;
}

// A downloaded picture the popups may show: a PNG that decodes whole, of a sane size, large enough for
// the tiles cut from it. Anything else is removed, so no later reader finds it.
bool acceptPicture(const std::string& path, int minWidth, int minHeight) {
    uint32_t width = 0, height = 0;
    const char* why = nullptr;
    if (!readPngSize(path, width, height)) {
        why = "not a PNG";
    } else if (width > kLargestPictureSide || height > kLargestPictureSide) {
        why = "too large";
    } else if (width < static_cast<uint32_t>(minWidth) || height < static_cast<uint32_t>(minHeight)) {
        why = "too small for its tiles";
    } else if (!engine::decodePngFile(path)) {
        why = "a damaged PNG";
    }
    if (!why)
        return true;
    engine::log("promotion: the picture %s is %s, not used",
                std::filesystem::path(path).filename().string().c_str(), why);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return false;
}

}  // namespace

namespace promotion {
// One kind of promotion picture: where it goes, which settings describe it, how large it must be.
struct PictureKind {
    const char* fileName;
    const char* pathKey;
    const char* completeKey;
    const char* batchId;
    int minWidth, minHeight;
};
}  // namespace promotion

namespace {
using promotion::PictureKind;
constexpr PictureKind kPromotionPicture{
    "adImage.png", "adImagePath", "downloadAdImageComplete", "promotionLoader", 1, 1};
constexpr PictureKind kThumbnailPicture{
    "newImage.png", "newImagePath", "downloadThumbImageComplete", "thumbLoader", 300, 300};
constexpr PictureKind kExitPicture{
    "exitImage.png", "exitImagePath", "downloadExitImageComplete", "exitLoader", 400, 400};

const PictureKind* kindOfBatch(const std::string& batchId) {
    for (const PictureKind* kind : {&kPromotionPicture, &kThumbnailPicture, &kExitPicture})
        if (batchId == kind->batchId)
            return kind;
    return nullptr;
}

// Stores the body of a configuration answer under `key` and gives back what the settings then hold. A
// failed fetch, or a body that is no configuration text, stores nothing and clears "laodingImages".
std::optional<std::string> storeAnswer(engine::HttpResponse* response, const char* what, const char* key) {
    if (!promotion::answeredWithText(response)) {
        engine::log("promotion: no %s configuration (%s)", what,
                    !response ? "no answer"
                    : response->isSucceed()
                        ? ("status " + std::to_string(response->getResponseCode())).c_str()
                        : promotion::printable(response->getErrorBuffer()).c_str());
        store().setBoolForKey("laodingImages", false);
        return std::nullopt;
    }
    std::string text = response->getResponseDataString();
    if (!isStorableText(text)) {
        engine::log("promotion: the %s configuration is no text (%zu bytes), not stored", what, text.size());
        store().setBoolForKey("laodingImages", false);
        return std::nullopt;
    }
    store().setStringForKey(key, text);
    return store().getStringForKey(key, "");
}
}  // namespace

Promotion* Promotion::instance() {
    static Promotion* promotion = new Promotion();
    return promotion;
}

Promotion::Promotion() {
    makeDownloader();
}

void Promotion::makeDownloader() {
    downloader_ = engine::Downloader::create();
    downloader_->setSuccessCallback([this](const std::string& url, const std::string& path,
                                           const std::string& id) { successCallback(url, path, id); });
    downloader_->setErrorCallback([this](const engine::DownloadError& error) { errorCallback(error); });
    downloader_->setProgressCallback(
        [this](int64_t total, int64_t done, const std::string& url, const std::string& id) {
            progressCallback(total, done, url, id);
        });
}

void Promotion::resetForTests() {
    eventCount_ = 0;
    promotionStarted_ = thumbnailStarted_ = exitStarted_ = false;
    exitParsed_ = mainParsed_ = false;
    exit_ = {};
    main_ = {};
    makeDownloader();  // the old one goes, with every report it still owed
}

void Promotion::callForLinks() {
    if (!store().getBoolForKey("downloadExitImageComplete", false))
        promotion::fetchPromotionFile(promotion::kExitConfigPath,
                                      [this](engine::HttpClient* client, engine::HttpResponse* r) {
                                          onHttpRequestCompleted(client, r);
                                      });
    if (!(store().getBoolForKey("downloadAdImageComplete", false) &&
          store().getBoolForKey("laodingImages", false)))
        promotion::fetchPromotionFile(promotion::kMainConfigPath,
                                      [this](engine::HttpClient* client, engine::HttpResponse* r) {
                                          onHttpRequestCompleted2(client, r);
                                      });
}

void Promotion::onHttpRequestCompleted(engine::HttpClient*, engine::HttpResponse* response) {
    std::optional<std::string> text = storeAnswer(response, "exit", "rulesExitMetaResponce");
    if (!text)
        return;
    std::optional<promotion::ExitConfig> config = promotion::parseExitConfig(*text);
    if (!config)
        return;
    exit_ = *config;
    exitParsed_ = true;
    downLoadImageExit();
}

void Promotion::onHttpRequestCompleted2(engine::HttpClient*, engine::HttpResponse* response) {
    std::optional<std::string> text = storeAnswer(response, "main", "rulesMetaResponce");
    if (!text)
        return;
    std::optional<promotion::MainConfig> config = promotion::parseMainConfig(*text);
    if (!config)
        return;
    main_ = *config;
    promotion::storeInterstitialPlan(main_);
    if (!main_.thumbnailAddress.empty())
        downLoadImageThumb();
    mainParsed_ = true;
    if (!main_.promotionPictureAddress.empty())
        downLoadImagePro();
}

void Promotion::downLoadImagePro() {
    downloadPicture(kPromotionPicture, promotionStarted_, main_.promotionPictureAddress);
}

void Promotion::downLoadImageThumb() {
    downloadPicture(kThumbnailPicture, thumbnailStarted_, main_.thumbnailAddress);
}

void Promotion::downLoadImageExit() {
    downloadPicture(kExitPicture, exitStarted_, exit_.pictureAddress);
}

void Promotion::downloadPicture(const PictureKind& kind, bool& started, const std::string& address) {
    if (started)
        return;
    if (!engine::net::isAllowedUrl(address)) {
        engine::log("promotion: the address of %s is not http or https, nothing downloaded", kind.fileName);
        return;
    }
    started = true;
    store().setBoolForKey(kind.completeKey, false);
    store().setStringForKey(kind.pathKey, engine::writablePathFor(kind.fileName));
    downloadImageFromUrl({address}, {kind.fileName}, kind.batchId);
}

void Promotion::downloadImageFromUrl(const std::vector<std::string>& addresses,
                                     const std::vector<std::string>& fileNames, const std::string& batchId) {
    if (!downloader_)
        return;
    store().setBoolForKey("laodingImages", true);
    engine::DownloadUnits units;
    for (size_t i = 0; i < addresses.size() && i < fileNames.size(); ++i)
        units[addresses[i]] = {addresses[i], engine::writablePathFor(fileNames[i]), addresses[i]};
    downloader_->batchDownloadAsync(units, batchId);
    downloader_->setConnectionTimeout(promotion::kConnectTimeoutSeconds);
}

void Promotion::successCallback(const std::string&, const std::string&, const std::string& customId) {
    ++eventCount_;
    const PictureKind* kind = kindOfBatch(customId);
    if (!kind)
        return;  // one file of a batch; the batch's own report follows
    // The batch report comes only once every file of it is whole on disk; the picture is used when it is
    // also one the popups can show.
    std::string path = engine::writablePathFor(kind->fileName);
    store().setBoolForKey(kind->completeKey, acceptPicture(path, kind->minWidth, kind->minHeight));
}

void Promotion::errorCallback(const engine::DownloadError& error) {
    ++eventCount_;
    engine::log("promotion: a picture download failed (%s)", promotion::printable(error.message).c_str());
    // The failed picture's own promotion is dropped: without the exit picture the exit text, without the
    // promotion picture the main text. Batches run side by side, so which report comes first or second
    // says nothing about which picture failed.
    std::string file = std::filesystem::path(error.storagePath).filename().string();
    if (file == kExitPicture.fileName) {
        store().setStringForKey("rulesExitMetaResponce", promotion::kNoText);
        store().setBoolForKey("downloadExitImageComplete", false);
    } else if (file == kPromotionPicture.fileName) {
        store().setStringForKey("rulesMetaResponce", promotion::kNoText);
        store().setBoolForKey("downloadAdImageComplete", false);
    } else if (file == kThumbnailPicture.fileName) {
        store().setBoolForKey("downloadThumbImageComplete", false);
    }
}

void Promotion::progressCallback(int64_t, int64_t, const std::string&, const std::string&) {}
