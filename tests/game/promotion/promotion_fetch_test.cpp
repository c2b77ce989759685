// The promotion fetch against a real server on 127.0.0.1: texts, plan values, pictures, and every fault.
#include <filesystem>

#include "engine/core/image.h"
#include "promo_fixture.h"

namespace promotest {
namespace {

class PromotionFetch : public PromotionTest {
  protected:
    // Repeats the server's own replacement, so that a sample text can be compared with what was
    // stored. Searching from the start each time ends because the server's address holds no
    // "{base}"; 6 is the length of that marker.
    std::string withBase(const std::string& text) const {
        std::string out = text;
        for (size_t at = out.find("{base}"); at != std::string::npos; at = out.find("{base}"))
            out.replace(at, 6, server.base());
        return out;
    }
    bool fileThere(const char* name) const { return std::filesystem::exists(dir.path() + name); }
    // Only the finished pictures: no temporary file is left behind.
    std::vector<std::string> filesLeft() const { return dir.entries(); }
};

// The whole good path in one run: two texts, the plan values copied into the settings, three
// pictures on disk and their flags.
TEST_F(PromotionFetch, BothTextsThePlanAndThreeWholePictures) {
    Promotion::instance()->callForLinks();
    // Checked before any frame is pumped: callForLinks issues both requests itself, the exit file
    // first.
    EXPECT_EQ(traced("http", "url"), (std::vector<std::string>{url(kExitPath), url(kMainPath)}));
    EXPECT_EQ(traced("http", "tag"), (std::vector<std::string>{"Get Response", "Get Response"}));
    ASSERT_TRUE(settle());

    EXPECT_EQ(store().getStringForKey("rulesMetaResponce"), withBase(PromoServer::mainText()));
    EXPECT_EQ(store().getStringForKey("rulesExitMetaResponce"), withBase(PromoServer::exitText()));
    EXPECT_EQ(store().getIntegerForKey("useCase"), 3);
    EXPECT_EQ(store().getIntegerForKey("load"), 7);
    EXPECT_EQ(store().getIntegerForKey("show"), 2);
    const Promotion& promotion = *Promotion::instance();
    EXPECT_TRUE(promotion.mainParsed() && promotion.exitParsed());
    EXPECT_EQ(promotion.mainConfig().newAppIds, (std::array<std::string, 4>{"n0", "n1", "n2", "n3"}));
    EXPECT_EQ(promotion.mainConfig().promotedId, "promo.app");
    EXPECT_EQ(promotion.exitConfig().appIds, (std::array<std::string, 4>{"e0", "e1", "e2", "e3"}));

    auto downloads = traced("download", "url");
    // The two texts can arrive in either order, and so can the downloads they start; sorting makes
    // the comparison independent of that.
    std::sort(downloads.begin(), downloads.end());
    EXPECT_EQ(downloads, (std::vector<std::string>{url(kAdPath), url(kExitPicturePath), url(kNewPath)}));
    for (auto [pathKey, completeKey, name] :
         {std::tuple{"adImagePath", "downloadAdImageComplete", "adImage.png"},
          std::tuple{"newImagePath", "downloadThumbImageComplete", "newImage.png"},
          std::tuple{"exitImagePath", "downloadExitImageComplete", "exitImage.png"}}) {
        EXPECT_EQ(store().getStringForKey(pathKey), dir.path() + name);
        // The flag ends true once the batch is whole, so the popups can show the picture.
        EXPECT_TRUE(store().getBoolForKey(completeKey)) << completeKey;
        // Decoding shows that the content is a whole picture, which the stored path and the flag
        // alone would not.
        EXPECT_TRUE(engine::decodePngFile(dir.path() + name)) << name;
    }
    EXPECT_EQ(filesLeft(), (std::vector<std::string>{"adImage.png", "exitImage.png", "newImage.png"}));
    EXPECT_EQ(promotion.eventCount(), 6);  // a file and its batch, three times
    EXPECT_TRUE(store().getBoolForKey("laodingImages"));
}

TEST_F(PromotionFetch, TheMainTextOfNineFieldsWithEmptyAddressesDownloadsNothing) {
    // Nine fields with nothing after "g=" and "i=" are still in format: an empty address means no
    // picture, not a bad text.
    server.setBody(kMainPath, "a=on|b=off|c=3|d=7|e=2|f=p1,p2,p3,p4|g=|h=x|i=");
    // With the exit file failing, a download could only come from the main text.
    server.setFault(kExitPath, Fault::NotFound);
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    const promotion::MainConfig& config = Promotion::instance()->mainConfig();
    EXPECT_TRUE(config.switch1);
    EXPECT_FALSE(config.switch2);
    EXPECT_EQ(store().getIntegerForKey("useCase"), 3);
    EXPECT_EQ(store().getIntegerForKey("load"), 7);
    EXPECT_EQ(store().getIntegerForKey("show"), 2);
    EXPECT_EQ(config.newAppIds, (std::array<std::string, 4>{"p1", "p2", "p3", "p4"}));
    EXPECT_EQ(config.promotedId, "x");
    EXPECT_TRUE(eventsNamed("download").empty());
    EXPECT_EQ(store().getStringForKey("adImagePath"), "NULL");
}

// Each case starts from a setup in which the main text would load and then breaks one thing. The
// cap case sends 1048577 bytes, one more than 1 MiB. The case with a zero byte passes its length,
// 7, because a string built from the literal alone would end at that byte.
TEST_F(PromotionFetch, AFailedFetchLeavesTheTextAndClearsLoadingImages) {
    // Lives outside the loop because the last case captures it by reference and needs its address
    // to stay unanswered while the client tries to connect.
    nettest::FullBacklog unreachable;
    const struct {
        const char* name;
        std::function<void(PromoServer&)> arrange;
    } cases[] = {
        {"404", [](PromoServer& s) { s.setFault(kMainPath, Fault::NotFound); }},
        {"cut body", [](PromoServer& s) { s.setFault(kMainPath, Fault::Cut); }},
        {"over the client's cap",
         [](PromoServer& s) { s.setBody(kMainPath, std::string((1 << 20) + 1, 'a')); }},
        {"far longer than a configuration",
         [](PromoServer& s) { s.setBody(kMainPath, std::string(100000, '|')); }},
        {"not a text", [](PromoServer& s) { s.setBody(kMainPath, std::string("a=on\0|b", 7)); }},
        {"no base", [](PromoServer&) { game::setServerBases("", ""); }},
        {"no connection within 4 s", [&](PromoServer&) { game::setServerBases(unreachable.url(""), ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::HttpClient::destroyInstance();
        Promotion::instance()->resetForTests();
        // The last two cases replace the base, so it is set again for each case before the case
        // makes its own change.
        game::setServerBases(server.base(), "");
        // The fault and the body are separate fields of the entry, so both are put back; resetting
        // one would let the previous case's other change leak into this one.
        server.setFault(kMainPath, Fault::None);
        server.setBody(kMainPath, PromoServer::mainText());
        server.setFault(kExitPath, Fault::NotFound);
        // A text other than "NULL" tells "left alone" apart from "reset": a failed fetch must
        // neither overwrite the stored text nor clear it.
        store().setStringForKey("rulesMetaResponce", "the text of before");
        store().setBoolForKey("laodingImages", true);
        c.arrange(server);
        Promotion::instance()->callForLinks();
        // The limit of 8 s leaves room for the case that has to wait out the 4 s connect timeout.
        ASSERT_TRUE(settle(8));
        EXPECT_EQ(store().getStringForKey("rulesMetaResponce"), "the text of before");
        EXPECT_FALSE(store().getBoolForKey("laodingImages"));
        EXPECT_FALSE(Promotion::instance()->mainParsed());
        // The trace is not cleared between cases, so this covers the earlier cases as well.
        EXPECT_TRUE(eventsNamed("download").empty());
    }
    EXPECT_TRUE(loggedWith("connect timed out after 4000 ms"));
}

// Destroying the client must end its transfers without running their completions, so nothing
// reaches the settings afterwards.
TEST_F(PromotionFetch, AFetchStillPendingWhenTheClientGoesIsDroppedUnanswered) {
    server.setFault(kMainPath, Fault::Silent);
    server.setFault(kExitPath, Fault::Silent);
    Promotion::instance()->callForLinks();
    // Gives both requests time to get under way, so that the client is destroyed with them open
    // and not before they began.
    nettest::pumpFor(0.3);
    engine::HttpClient::destroyInstance();
    ASSERT_TRUE(settle(2));
    // A few more frames, in which a completion that was still queued would show itself.
    nettest::pumpFor(0.1);
    // The flag tells a dropped fetch from a failed one, since a failure sets it to false.
    EXPECT_TRUE(store().getBoolForKey("laodingImages"));  // no completion ran
    EXPECT_EQ(store().getStringForKey("rulesMetaResponce"), "NULL");
}

// Each case spoils one of the three pictures and leaves the other two good. The size rules differ
// by picture: 300 by 300 is refused for the exit picture, while the new-apps picture is accepted
// at that same size.
TEST_F(PromotionFetch, APictureThatIsNotWholeOrNotUsableIsNeitherKeptNorMarked) {
    const struct {
        const char* name;
        const char* path;
        const char* file;
        const char* completeKey;
        std::function<void(PromoServer&)> arrange;
    } cases[] = {
        {"not a PNG", kAdPath, "adImage.png", "downloadAdImageComplete",
         [](PromoServer& s) { s.setBody(kAdPath, "<html>moved</html>", "image/png"); }},
        {"a PNG cut short", kAdPath, "adImage.png", "downloadAdImageComplete",
         [](PromoServer& s) {
             std::string png = PromoServer::pngBytes(560, 400);
             // Cutting 40 bytes takes away the closing IEND chunk, which is 12 bytes long, and
             // some of what stands before it. The header stays intact, so a look at the start of
             // the file would not notice.
             s.setBody(kAdPath, png.substr(0, png.size() - 40), "image/png");
         }},
        {"a cut transfer", kNewPath, "newImage.png", "downloadThumbImageComplete",
         [](PromoServer& s) { s.setFault(kNewPath, Fault::Cut); }},
        {"404", kExitPicturePath, "exitImage.png", "downloadExitImageComplete",
         [](PromoServer& s) { s.setFault(kExitPicturePath, Fault::NotFound); }},
        {"too small for four tiles", kExitPicturePath, "exitImage.png", "downloadExitImageComplete",
         [](PromoServer& s) { s.setBody(kExitPicturePath, PromoServer::pngBytes(300, 300), "image/png"); }},
        {"too large a picture", kNewPath, "newImage.png", "downloadThumbImageComplete",
         [](PromoServer& s) { s.setBody(kNewPath, PromoServer::pngBytes(5000, 8), "image/png"); }},
        {"over the download cap", kAdPath, "adImage.png", "downloadAdImageComplete",
         [](PromoServer& s) {
             engine::net::Limits limits;
             // The body is a valid PNG followed by 300000 zero bytes, so it is above 200000
             // whatever the picture compresses to, and its size is what the case is about.
             limits.maxDownloadBytes = 200000;
             engine::net::setLimits(limits);
             s.setBody(kAdPath, PromoServer::pngBytes(560, 400) + std::string(300000, '\0'), "image/png");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Promotion::instance()->resetForTests();
        // Lifts the download limit, so that a case which lowers it does not affect the ones after
        // it.
        engine::net::setLimits({});
        for (const char* path : {kAdPath, kNewPath, kExitPicturePath})
            server.setFault(path, Fault::None);
        // Bodies are restored as well as faults, because some cases spoil the one and some the
        // other.
        server.setBody(kAdPath, PromoServer::pngBytes(560, 400), "image/png");
        server.setBody(kNewPath, PromoServer::pngBytes(300, 300), "image/png");
        server.setBody(kExitPicturePath, PromoServer::pngBytes(400, 400), "image/png");
        // Files of the previous case would otherwise satisfy or upset the checks on which files
        // exist.
        for (const std::string& name : dir.entries())
            std::filesystem::remove(dir.path() + name);
        // Needed before each call: completion flags left true by the previous case would keep
        // callForLinks from fetching.
        launchReset();
        c.arrange(server);
        Promotion::instance()->callForLinks();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(store().getBoolForKey(c.completeKey));
        EXPECT_FALSE(fileThere(c.file));
        // A refused or broken download must not leave its temporary ".part" file either.
        for (const std::string& name : filesLeft())
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        EXPECT_EQ(filesLeft().size(), 2u);  // the other two pictures arrived whole
    }
}

// The schemes file, ftp and javascript are refused before a transfer starts, so there is no
// download event and the stored paths stay "NULL".
TEST_F(PromotionFetch, OnlyHttpAndHttpsPicturesAreFetched) {
    server.setBody(kMainPath,
                   "a=on|b=off|c=1|d=1|e=1|f=a,b,c,d|g=file:///etc/passwd|h=x|i=ftp://127.0.0.1/a.png");
    server.setBody(kExitPath, "<ids>a,b,c,d</ids><img>javascript:alert(1)</img>");
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    // The text itself is in format, so the missing downloads come from the addresses and not from
    // a parse failure.
    EXPECT_TRUE(Promotion::instance()->mainParsed());
    EXPECT_TRUE(eventsNamed("download").empty());
    for (const char* key : {"adImagePath", "newImagePath", "exitImagePath"})
        EXPECT_EQ(store().getStringForKey(key), "NULL");
    EXPECT_TRUE(loggedWith("the address of adImage.png is not http or https"));
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(PromotionFetch, ASecondCallFetchesBothFilesAgainButNoPictureTwice) {
    server.setFault(kAdPath, Fault::NotFound);  // the promotion picture stays incomplete, so the main file is
    server.setFault(kExitPicturePath, Fault::NotFound);  // fetched again, and so is the exit file
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    // The same run goes on, with no reset in between: the singleton still knows which pictures it
    // has asked for.
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.hits(kMainPath), 2);
    EXPECT_EQ(server.hits(kExitPath), 2);
    // The trace covers both calls, so three events mean three downloads in the first call and none
    // in the second. A picture that failed with 404 is not asked for again either.
    EXPECT_EQ(eventsNamed("download").size(), 3u);
    for (const char* path : {kAdPath, kNewPath, kExitPicturePath})
        EXPECT_EQ(server.hits(path), 1) << path;
}

TEST_F(PromotionFetch, CompletePicturesMakeTheNextCallFetchNothing) {
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    // Clears the requests of the first call, so that only those of the second would be seen.
    trace.clear();
    Promotion::instance()->callForLinks();
    // No settling is needed, since requests are traced while callForLinks runs.
    EXPECT_TRUE(eventsNamed("http").empty());
}

TEST_F(PromotionFetch, AFailedPictureDropsItsOwnTextWhicheverReportComesFirst) {
    // The promotion picture fails at once, before the exit picture's two reports come in.
    server.setFault(kAdPath, Fault::NotFound);
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    EXPECT_EQ(Promotion::instance()->eventCount(), 5);  // exit and new-apps: file and batch; the error
    // The failed promotion picture sets the main text back to "NULL", while the exit text, whose
    // picture arrived, stays.
    EXPECT_EQ(store().getStringForKey("rulesMetaResponce"), "NULL");
    EXPECT_FALSE(store().getBoolForKey("downloadAdImageComplete"));
    EXPECT_NE(store().getStringForKey("rulesExitMetaResponce"), "NULL");
    EXPECT_TRUE(store().getBoolForKey("downloadExitImageComplete"));
    EXPECT_TRUE(store().getBoolForKey("downloadThumbImageComplete"));

    // The second half turns the failures round. The singleton and the stored settings are both put
    // back first, because the completion flags of the first half would otherwise carry over.
    Promotion::instance()->resetForTests();
    launchReset();
    server.setFault(kAdPath, Fault::None);
    server.setFault(kExitPicturePath, Fault::NotFound);
    server.setFault(kNewPath, Fault::NotFound);
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    EXPECT_EQ(store().getStringForKey("rulesExitMetaResponce"), "NULL");
    EXPECT_FALSE(store().getBoolForKey("downloadExitImageComplete"));
    EXPECT_FALSE(store().getBoolForKey("downloadThumbImageComplete"));
    // The new-apps picture failed here, and its address comes from the main text too, yet that
    // text stays: only the promotion picture decides over it.
    EXPECT_NE(store().getStringForKey("rulesMetaResponce"), "NULL");
    EXPECT_TRUE(store().getBoolForKey("downloadAdImageComplete"));
}

// The exit text is stored before its format matters: it stays in the settings although it does not
// parse and yields no picture address.
TEST_F(PromotionFetch, AnExitTextOutOfFormatIsKeptButStartsNoDownload) {
    server.setBody(kExitPath, "<ids>a,b,c,d</ids>");
    // Keeps the main text from starting downloads of its own, so the empty trace speaks for the
    // exit text alone.
    server.setFault(kMainPath, Fault::NotFound);
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(settle());
    EXPECT_EQ(store().getStringForKey("rulesExitMetaResponce"), "<ids>a,b,c,d</ids>");
    EXPECT_FALSE(Promotion::instance()->exitParsed());
    EXPECT_TRUE(eventsNamed("download").empty());
    EXPECT_TRUE(loggedWith("exit configuration out of format (no <img>)"));
}

}  // namespace
}  // namespace promotest
