#pragma once
// Promotion: the process-wide cross-promotion state. Fetches the two promotion files from the maker's
// promotion server, keeps their text in the settings, takes the interstitial plan ("useCase", "load",
// "show") from the main file, and downloads up to three pictures into the writable directory.
//
//   Promotion::instance()->callForLinks();   // the splash at every launch, every exit dialog again
//
// Settings written (the popups read them):
//   "rulesMetaResponce", "rulesExitMetaResponce"   the texts as they arrived; "NULL" again when the picture
//                                                  of that text fails (the promotion picture for the main
//                                                  text, the exit picture for the exit text)
//   "useCase", "load", "show"                      fields 2 to 4 of the main text
//   "adImagePath", "newImagePath", "exitImagePath" where each picture goes, when its download starts
//   "downloadAdImageComplete", "downloadThumbImageComplete", "downloadExitImageComplete"
//                                                  true once that picture is whole on disk and is a PNG
//                                                  of the size its tiles need; false otherwise
//   "laodingImages"                                true when a download batch starts, false when a
//                                                  configuration fetch fails
//
// Pictures: "adImage.png" (the promotion picture), "newImage.png" (four 150 x 150 new-apps tiles, at least
// 300 x 300), "exitImage.png" (four 200 x 200 exit tiles, at least 400 x 400). Each kind is downloaded at
// most once per process; only http and https addresses are fetched. The downloader writes a picture under a
// temporary name and moves it into place only when whole, so a half-written picture never appears.
//
// Who keeps it alive: nobody frees it; the instance lives until the process ends. All its handlers run on
// the main thread (the HTTP client and the downloader deliver there).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/net.h"
#include "promotion/promotion_text.h"

namespace promotion {
struct PictureKind;
}

class Promotion {
  public:
    static Promotion* instance();
    static Promotion* getInstance() { return instance(); }

    // Starts the configuration fetches: the exit file unless its picture is complete, the main file unless
    // the promotion picture is complete while "laodingImages" holds.
    void callForLinks();

    // Completion of the exit configuration fetch.
    void onHttpRequestCompleted(engine::HttpClient* client, engine::HttpResponse* response);
    // Completion of the main configuration fetch.
    void onHttpRequestCompleted2(engine::HttpClient* client, engine::HttpResponse* response);

    // One picture download each, at most once per process.
    void downLoadImagePro();
    void downLoadImageThumb();
    void downLoadImageExit();
    // One batch: addresses[i] is stored as the writable directory + fileNames[i].
    void downloadImageFromUrl(const std::vector<std::string>& addresses,
                              const std::vector<std::string>& fileNames, const std::string& batchId);

    // The downloader's reports.
    void successCallback(const std::string& sourceUrl, const std::string& storagePath,
                         const std::string& customId);
    void errorCallback(const engine::DownloadError& error);
    void progressCallback(int64_t totalBytes, int64_t downloadedBytes, const std::string& url,
                          const std::string& customId);

    // Download reports seen so far, successes and errors together.
    int eventCount() const { return eventCount_; }
    // What the last configuration texts said (valid once mainParsed / exitParsed).
    bool mainParsed() const { return mainParsed_; }
    bool exitParsed() const { return exitParsed_; }
    const promotion::MainConfig& mainConfig() const { return main_; }
    const promotion::ExitConfig& exitConfig() const { return exit_; }
    bool promotionStarted() const { return promotionStarted_; }
    bool thumbnailStarted() const { return thumbnailStarted_; }
    bool exitStarted() const { return exitStarted_; }

    // Back to the state of a new process (tests): a new downloader, nothing started or read.
    void resetForTests();

    Promotion();
    Promotion(const Promotion&) = delete;
    Promotion& operator=(const Promotion&) = delete;

  private:
    void downloadPicture(const promotion::PictureKind& kind, bool& started, const std::string& address);
    void makeDownloader();

    std::shared_ptr<engine::Downloader> downloader_;
    int eventCount_ = 0;
    bool promotionStarted_ = false, thumbnailStarted_ = false, exitStarted_ = false;
    bool exitParsed_ = false, mainParsed_ = false;
    promotion::ExitConfig exit_;  // exit app ids and picture address
    promotion::MainConfig main_;  // switches, plan, new-app ids, addresses, the promoted id (field 7)
};
