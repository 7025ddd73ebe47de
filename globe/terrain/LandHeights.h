#pragma once
// Surface heights straight from the land grid: bilinear between the four surrounding samples of
// the finest level. Serves the layers on the surface until (and wherever) the terrain engine
// has nothing finer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "globe/TerrainHeights.h"

namespace globe {

class ElevationSource;

// Land-grid position (column, row from the south) of a point; longitude pi maps to the last
// column, points past the grid's edges are held on them.
struct GridPoint {
  double column = 0, row = 0;
};
GridPoint LandGridPoint(float longitude, float latitude, int32_t width, int32_t height);

// Metres above sea level of one land code: sea and open-sea markers read 0.
float HeightOfCode(uint16_t code);

class LandHeights : public TerrainHeights {
 public:
  // `land` must outlive this object; altitudeScale is scene units per metre.
  LandHeights(ElevationSource* land, float altitudeScale) : land_(land), altitudeScale_(altitudeScale) {}

  float Height(float longitude, float latitude) const override;
  float HeightScaled(float longitude, float latitude) const override {
    return Height(longitude, latitude) * altitudeScale_;
  }

 private:
  // Tiled grids: level-0 patches kept, since queries come in runs along lines and labels; the
  // outlines' runs wander over a continent, which a handful of patches would keep re-reading.
  struct Patch {
    int32_t tileX = -1, tileY = -1;
    uint32_t lastUse = 0;
    bool present = false;
    std::vector<uint16_t> codes;
  };
  static constexpr int kCachedPatches = 48;

  float Sample(int32_t column, int32_t row) const;
  const Patch& PatchAt(int32_t tileX, int32_t tileY) const;

  ElevationSource* land_;
  float altitudeScale_;
  mutable std::array<Patch, kCachedPatches> patches_;
  mutable uint32_t useClock_ = 0;
  mutable size_t lastHit_ = 0;
};

}  // namespace globe
