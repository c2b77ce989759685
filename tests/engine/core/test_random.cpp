// The game's generator draws the phones' sequence: the standard 48-bit constants from the standard
// unseeded start.
#include <gtest/gtest.h>

#include "engine/core/random.h"

TEST(Random, UnseededSequenceIsThePhonesOne) {
    engine::resetRandom();
    // The first three draws from 0x1234ABCD330E (drand48 of the first is 0.396464773760275).
    EXPECT_EQ(engine::lrand48(), 851401618);
    EXPECT_EQ(engine::lrand48(), 1804928587);
    EXPECT_EQ(engine::lrand48(), 758783491);
    engine::resetRandom();
    EXPECT_EQ(engine::lrand48(), 851401618);
}

TEST(Random, ValuesAreNonNegative31BitAndSeedingRestarts) {
    engine::srand48(42);
    long first = engine::lrand48();
    for (int i = 0; i < 1000; ++i) {
        long v = engine::lrand48();
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1L << 31);
    }
    engine::srand48(42);
    EXPECT_EQ(engine::lrand48(), first);
    engine::resetRandom();
}
