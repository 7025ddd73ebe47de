/*
 * Builds 16-bit land codes; the clamp keeps altitude plus base inside the class's own quarter of
 * the range.
 */
#include "globe/surface/SurfaceSample.h"

#include <algorithm>

namespace globe {

uint16_t MakeCode(SurfaceClass cls, int32_t altitude) {
  const int idx = static_cast<int>(cls);
  const int32_t lo = cls == SurfaceClass::Sea ? -16384 : -4096;
  const int32_t hi = cls == SurfaceClass::Sea ? -1 : 12287;
  return static_cast<uint16_t>(std::clamp(altitude, lo, hi) + kClassBase[idx]);
}

}  // namespace globe
