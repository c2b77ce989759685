/*
 * Keeps one state for the whole program, so all callers draw from a single sequence.
 */
#include "engine/core/random.h"

namespace engine {
namespace {
constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;
constexpr uint64_t kUnseeded = 0x1234ABCD330Eull;
uint64_t state = kUnseeded;
}  // namespace

long lrand48() {
    state = (0x5DEECE66Dull * state + 0xB) & kMask;
    return static_cast<long>(state >> 17);
}

void srand48(long seed) {
    // Only the seed's low 32 bits count; seed 1 gives 0x1330E.
    state = ((static_cast<uint64_t>(seed) & 0xFFFFFFFFull) << 16 | 0x330E) & kMask;
}

void resetRandom() {
    state = kUnseeded;
}

}  // namespace engine
