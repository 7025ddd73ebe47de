/*
 * Converts land codes to packed samples and derives codes for tiles finer than the data.
 * InterpolateFiner's output is again plain land codes, open-sea markers included, so PackPatch can
 * take it like codes read directly and look up the marked depths at the finer positions.
 */
#include "globe/surface/SamplePacking.h"

#include <algorithm>

#include "globe/land/OceanGrid.h"
#include "globe/surface/SurfaceSample.h"

namespace globe {

int32_t PackPatch(const uint16_t* codes, const PatchPlacement& place, const OceanGrid& ocean, uint32_t* out) {
  int32_t highest = -16384;
  for (int j = 0; j < kTileSize; ++j) {
    for (int i = 0; i < kTileSize; ++i) {
      const int k = j * kTileSize + i;
      uint32_t packed;
      if (codes[k] == kOpenSeaCode) {
        const int32_t depth = ocean.SeaDepth(place.originCol + i * place.colStep,
                                             place.originRowFromSouth + j * place.rowStep, place.landFullWidth);
        // PackSample adds 16384, so a deeper value would go negative and borrow from the class
        // bits above.
        packed = PackSample(SurfaceClass::Sea, std::max(depth, -16384));
      } else {
        packed = PackCode(codes[k]);
      }
      highest = std::max(highest, AltitudeOfPacked(packed));
      out[k] = packed;
    }
  }
  return highest;
}

void InterpolateFiner(const uint16_t* coarse, int subX, int subY, int shift, uint16_t* out) {
  const int f = 1 << shift;
  for (int j = 0; j < kTileSize; ++j) {
    // Clamping repeats the last row or column at the patch edge. With shift 1 and subX 64, i = 3
    // lies between columns 65 and 66 at tx = 0.5.
    const int cy = std::min(subY + j / f, kTileSize - 1);
    const int cy1 = std::min(cy + 1, kTileSize - 1);
    const float ty = float(j % f) / f;
    for (int i = 0; i < kTileSize; ++i) {
      const int cx = std::min(subX + i / f, kTileSize - 1);
      const int cx1 = std::min(cx + 1, kTileSize - 1);
      const float tx = float(i % f) / f;
      const uint16_t c[4] = {coarse[cy * kTileSize + cx], coarse[cy * kTileSize + cx1], coarse[cy1 * kTileSize + cx],
                             coarse[cy1 * kTileSize + cx1]};
      const float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
      float alt = 0;
      bool anySea = false, allSeaAreMarkers = true;
      int nearest = 0;
      for (int n = 0; n < 4; ++n) {
        alt += w[n] * float(AltitudeOfCode(c[n]));
        // Corners of zero weight are ignored, so a fine sample lying exactly on a coarse one is
        // not made sea by its neighbours.
        if (w[n] > 0 && ClassOfCode(c[n]) == SurfaceClass::Sea) {
          anySea = true;
          allSeaAreMarkers = allSeaAreMarkers && c[n] == kOpenSeaCode;
        }
        if (w[n] > w[nearest]) nearest = n;
      }
      // The cast truncates, so the half added first rounds to nearest, away from zero on ties:
      // -2.5 becomes -3.
      const int32_t a = static_cast<int32_t>(alt < 0 ? alt - 0.5f : alt + 0.5f);
      uint16_t code;
      if (anySea && a < 0) {
        code = allSeaAreMarkers ? kOpenSeaCode : MakeCode(SurfaceClass::Sea, a);
      } else {
        SurfaceClass cls = ClassOfCode(c[nearest]);
        // Sea codes end at -1, so a result of zero or more needs another class. A marker counts as
        // altitude -1: weighted 0.75 against land at 10 it gives 1.75, stored as Land at 2.
        if (cls == SurfaceClass::Sea) {
          cls = SurfaceClass::Land;
          for (int n = 3; n >= 0; --n)
            if (ClassOfCode(c[n]) != SurfaceClass::Sea) cls = ClassOfCode(c[n]);
        }
        code = MakeCode(cls, a);
      }
      out[j * kTileSize + i] = code;
    }
  }
}

}  // namespace globe
