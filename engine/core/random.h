#pragma once
// The platform's 48-bit linear congruential generator, with its standard constants and its standard
// unseeded start, so the desktop draws the same sequence a phone does: X' = (0x5DEECE66D * X + 0xB) mod 2^48,
// each value the top 31 bits.
#include <cstdint>

namespace engine {

long lrand48();
void srand48(long seed);
// Back to the unseeded start state 0x1234ABCD330E (tests).
void resetRandom();

}  // namespace engine
