/*
 * Fills the shared index table; the last base is 4 * 16383 = 65532, so base + 3 reaches 65535, the
 * uint16_t maximum.
 */
#include "widgets/QuadIndexList.h"

QuadIndexList::QuadIndexList() : indices_(std::size_t(kIndices)) {
  for (int q = 0; q < kQuads; ++q) {
    const uint16_t base = uint16_t(4 * q);
    uint16_t* out = &indices_[std::size_t(6 * q)];
    out[0] = base;
    out[1] = uint16_t(base + 2);
    out[2] = uint16_t(base + 1);
    out[3] = uint16_t(base + 1);
    out[4] = uint16_t(base + 2);
    out[5] = uint16_t(base + 3);
  }
}
