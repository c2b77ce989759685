// The two configuration formats, read from texts that come from outside.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "promotion/promotion_text.h"

namespace {
using promotion::parseExitConfig;
using promotion::parseMainConfig;

// The plain case, with the two addresses left empty: an empty value is a valid value and comes
// back as an empty string.
TEST(MainConfiguration, TheNineFieldsGiveExactlyTheirValues) {
    auto config = parseMainConfig("a=on|b=off|c=3|d=7|e=2|f=p1,p2,p3,p4|g=|h=x|i=");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->switch1);
    EXPECT_FALSE(config->switch2);
    EXPECT_EQ(config->useCase, 3);
    EXPECT_EQ(config->load, 7);
    EXPECT_EQ(config->show, 2);
    EXPECT_EQ(config->newAppIds, (std::array<std::string, 4>{"p1", "p2", "p3", "p4"}));
    EXPECT_EQ(config->promotedId, "x");
    EXPECT_EQ(config->thumbnailAddress, "");
    EXPECT_EQ(config->promotionPictureAddress, "");
}

TEST(MainConfiguration, ValuesAreTakenAfterTheLastEqualsSignAndNotTrimmed) {
    auto config = parseMainConfig("on|x=y=on|c=abc|d= 12s|e=-4|f==a,b ,c,d|g=u=http://h/p.png|h=|i= ");
    ASSERT_FALSE(config);  // field 0 has no "="
    config = parseMainConfig("s=ON|x=y=on|c=abc|d= 12s|e=-4|f==a,b ,c,d|g=u=http://h/p.png|h=|i= ");
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->switch1);  // "ON" is not "on"
    EXPECT_TRUE(config->switch2);   // after the last "="
    EXPECT_EQ(config->useCase, 0);  // no digits
    // From " 12s" the leading space is skipped and reading stops at the "s".
    EXPECT_EQ(config->load, 12);
    EXPECT_EQ(config->show, -4);
    EXPECT_EQ(config->newAppIds, (std::array<std::string, 4>{"a", "b ", "c", "d"}));
    EXPECT_EQ(config->thumbnailAddress, "http://h/p.png");
    // A lone space is kept as the address; it is not turned into an empty one.
    EXPECT_EQ(config->promotionPictureAddress, " ");
    // "on " with its trailing space does not count as "on". The result is used without a check, so
    // this text must stay in format.
    EXPECT_FALSE(parseMainConfig("s=on |b=on|c=1|d=1|e=1|f=a,b,c,d|g=|h=|i=")->switch1);
}

// The counts are exact on both sides: eight or ten fields fail, and so do three or five ids. One
// field without "=" is enough to refuse the whole text.
TEST(MainConfiguration, TextsOutOfFormatGiveNothing) {
    const char* const texts[] = {
        "",
        "NULL",
        "a=on|b=off|c=3|d=7|e=2|f=p1,p2,p3,p4|g=|h=x",        // eight fields
        "a=on|b=off|c=3|d=7|e=2|f=p1,p2,p3,p4|g=|h=x|i=|j=",  // ten fields
        "a=on|b=off|c=3|d=7|e=2|f=p1,p2,p3|g=|h=x|i=",        // three ids
        "a=on|b=off|c=3|d=7|e=2|f=p1,p2,p3,p4,p5|g=|h=x|i=",  // five ids
        "a=on|b=off|c=3|d=7|e2|f=p1,p2,p3,p4|g=|h=x|i=",      // a field without "="
        "<html><body>Service unavailable</body></html>",
        "||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||||",
    };
    for (const char* text : texts)
        EXPECT_FALSE(parseMainConfig(text)) << text;
}

TEST(ExitConfiguration, IdsAndAddressComeFromBetweenTheMarkers) {
    auto config =
        parseExitConfig("<?xml version=\"1.0\"?><root><ids>a,b,c,d</ids><img>http://h/x.png</img></root>");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appIds, (std::array<std::string, 4>{"a", "b", "c", "d"}));
    EXPECT_EQ(config->pictureAddress, "http://h/x.png");
    // Anything before the last "<ids>" of the first piece is ignored; pieces after the fourth too.
    config = parseExitConfig("<ids>junk<ids>a,b,c,d</ids><img></img>,tail,more");
    // Split at the commas this text has six pieces. The first is "<ids>junk<ids>a", which gives
    // "a", and the fourth is "d</ids><img></img>", which gives "d" and an empty address.
    ASSERT_TRUE(config);
    EXPECT_EQ(config->appIds[0], "a");
    EXPECT_EQ(config->pictureAddress, "");
}

TEST(ExitConfiguration, TextsOutOfFormatGiveNothing) {
    const char* const texts[] = {
        "",
        "NULL",
        "<ids>a,b,c</ids><img>u</img>",                   // three pieces
        "a,b,c,d</ids><img>u</img>",                      // no <ids>
        "<ids>a,b,c,d<img>u</img>",                       // no </ids>
        "<ids>a,b,c,d</ids>u</img>",                      // no <img>
        "<ids>a,b,c,d</ids><img>u",                       // no </img>
        "<ids>a,b,c,d</ids><img>u</img>,5,6,7,8,9,10",    // ten pieces
        "<ids>a,b,c,d</ids><img>http://h/a,b.png</img>",  // the address is cut at its comma
    };
    for (const char* text : texts)
        EXPECT_FALSE(parseExitConfig(text)) << text;
}

// Blanks and tabs are skipped, then one sign is allowed, then digits are read up to the first
// other character. "- 4" gives 0 because a space follows the sign, and values out of range stop at
// the limits of int instead of wrapping round.
TEST(Decimal, ReadTheWayTheConfigurationWritesIt) {
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"  7", 7},
        {"\t-3x", -3},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"- 4", 0},
        {"12 34", 12},
        {"99999999999999", INT_MAX},
        {"-99999999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(promotion::readDecimal(text), value) << text;
}

// The refused ids include characters that have a meaning in an address, such as "&", "?" and "/",
// as well as a line break and a letter outside ASCII.
TEST(StoreIds, OnlyLettersDigitsUnderscoresAndDots) {
    for (const char* id : {"com.Velkoro.LullabyLane", "a", "app_2.x", "N0"})
        EXPECT_TRUE(promotion::isPlausibleStoreId(id)) << id;
    for (const char* id : {"", "com.app&referrer=x", "a b", "id\n", "../x", "ü", "a/b", "x?y"})
        EXPECT_FALSE(promotion::isPlausibleStoreId(id)) << id;
    // The longest accepted id has 255 characters; 256 is already too long.
    EXPECT_TRUE(promotion::isPlausibleStoreId(std::string(255, 'a')));
    EXPECT_FALSE(promotion::isPlausibleStoreId(std::string(256, 'a')));
}

}  // namespace
