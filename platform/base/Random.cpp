/*
 * Steps a per-thread state, initially 1, so unseeded threads produce the same sequence.
 */
#include "platform/base/Random.h"

namespace base {
namespace {
thread_local uint32_t t_state = 1;
}

void SeedRandom(uint32_t seed) { t_state = seed; }

int NextRandom() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFF);
}

}  // namespace base
