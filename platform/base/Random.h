#pragma once
// The program's pseudo-random numbers: one generator per thread with a 32-bit state,
// state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF.
#include <cstdint>

namespace base {

void SeedRandom(uint32_t seed);
// 0..32767
int NextRandom();

}  // namespace base
