// The publisher splash: the launch reset of the promotion state and the one switch to the main menu.
#include <gmock/gmock.h>

#include "menus/splash.h"
#include "promo_fixture.h"

namespace promotest {
namespace {

using ::testing::ElementsAre;

class SplashTest : public PromotionTest {
  public:
    // Flushing makes the pending scene start before this returns, so callers can check at once
    // what the splash did on entry. The cast relies on the splash being the first child of its
    // scene, and the pointer is good only as long as that scene lives.
    Splash* launch() {
        engine::Scene* scene = Splash::createScene();
        engine::Director::instance().runWithScene(scene);
        engine::Director::instance().flushPending();
        return static_cast<Splash*>(scene->getChildren().front());
    }
    std::vector<std::string> scenes() const { return traced("scene", "class"); }
};

// SetUp has already applied the same reset, so the test first stores the opposite of each reset
// value; a key the splash forgot would then show.
TEST_F(SplashTest, ASecondLaunchStartsFromTheResetWhateverTheLastRunStored) {
    for (const char* key :
         {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath", "adImagePath", "newImagePath"})
        store().setStringForKey(key, "from the last run");
    store().setBoolForKey("laodingImages", false);
    for (const char* key :
         {"downloadAdImageComplete", "downloadExitImageComplete", "downloadThumbImageComplete"})
        store().setBoolForKey(key, true);
    server.setFault(kMainPath, Fault::Silent);  // nothing may answer before the checks
    server.setFault(kExitPath, Fault::Silent);
    launch();
    for (const char* key :
         {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath", "adImagePath", "newImagePath"})
        EXPECT_EQ(store().getStringForKey(key), "NULL") << key;
    EXPECT_TRUE(store().getBoolForKey("laodingImages"));
    for (const char* key :
         {"downloadAdImageComplete", "downloadExitImageComplete", "downloadThumbImageComplete"})
        EXPECT_FALSE(store().getBoolForKey(key)) << key;
    // With the flags reset both files are fetched again.
    EXPECT_EQ(traced("http", "url"), (std::vector<std::string>{url(kExitPath), url(kMainPath)}));
    engine::HttpClient::destroyInstance();
}

TEST_F(SplashTest, TheMainMenuComesOnceEvenWhenLoadNextSceneRunsAgain) {
    // Without a base no answer can come in, so the scene change depends on time and on the calls
    // below.
    game::setServerBases("", "");
    Splash* splash = launch();
    runFor(2);
    // The first call, at 2 s, schedules the change and the second must not schedule another.
    splash->loadNextScene();
    splash->loadNextScene();
    // Runs on to 8 s, past the moment at which the splash would move on by itself, so a second
    // change from there would be seen too.
    runFor(6);
    EXPECT_THAT(scenes(), ElementsAre("Splash", "MainMenu"));
    int lines = 0;
    for (const auto& line : logs)
        lines += line == "load next scene crash";
    // Two calls, but one line in the log.
    EXPECT_EQ(lines, 1);
    EXPECT_NEAR(eventsNamed("scene").back().time, 3, 1e-3);  // 1 s after the first call
}

TEST_F(SplashTest, AnAnswerAfterFiveSecondsIsDroppedWithTheClient) {
    server.setFault(kMainPath, Fault::Silent);
    server.setFault(kExitPath, Fault::Silent);
    launch();
    // Just past the 5 s at which the splash gives up waiting. Both requests are still unanswered
    // then, so only the loss of the client can bring the count of transfers to zero.
    runFor(5.1);
    EXPECT_EQ(engine::net::transfersInFlight(), 0);
    EXPECT_TRUE(store().getBoolForKey("laodingImages"));  // dropped, not failed
    // At 6.1 s the main menu is there although neither file was answered.
    runFor(1);
    EXPECT_THAT(scenes(), ElementsAre("Splash", "MainMenu"));
}

}  // namespace
}  // namespace promotest
