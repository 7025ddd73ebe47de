#include "globe/terrain/LandHeights.h"

#include <algorithm>
#include <cmath>

#include "globe/land/ElevationSource.h"
#include "globe/surface/SurfaceSample.h"

namespace globe {

GridPoint LandGridPoint(float longitude, float latitude, int32_t width, int32_t height) {
  constexpr double kPi = 3.14159265358979323846;
  GridPoint p;
  // Float pi lies just above the true pi: the clamp puts it on the last column.
  p.column = std::clamp((double(longitude) + kPi) / (2 * kPi) * (width - 1), 0.0, double(width - 1));
  p.row = std::clamp((double(latitude) + kPi / 2) / kPi * (height - 1), 0.0, double(height - 1));
  return p;
}

float HeightOfCode(uint16_t code) {
  if (code == kOpenSeaCode || ClassOfCode(code) == SurfaceClass::Sea) return 0;
  return float(AltitudeOfCode(code));
}

float LandHeights::Height(float longitude, float latitude) const {
  if (!land_ || !land_->IsOpen()) return 0;
  const int32_t w = land_->FullWidth(), h = land_->FullHeight();
  if (w < 2 || h < 2) return 0;
  const GridPoint p = LandGridPoint(longitude, latitude, w, h);
  const int32_t c0 = std::min(int32_t(p.column), w - 2), r0 = std::min(int32_t(p.row), h - 2);
  const float fx = float(p.column - c0), fy = float(p.row - r0);
  const float s00 = Sample(c0, r0), s10 = Sample(c0 + 1, r0);
  const float s01 = Sample(c0, r0 + 1), s11 = Sample(c0 + 1, r0 + 1);
  return (s00 * (1 - fx) + s10 * fx) * (1 - fy) + (s01 * (1 - fx) + s11 * fx) * fy;
}

float LandHeights::Sample(int32_t column, int32_t row) const {
  if (!land_->IsTiled()) return HeightOfCode(land_->RawSample(column, row));
  // Level-0 tiles span 128 samples; the last column and row belong to the tile before them.
  const int32_t w = land_->FullWidth(), h = land_->FullHeight();
  const int32_t tx = std::min(column / 128, (w - 2) / 128), ty = std::min(row / 128, (h - 2) / 128);
  const Patch& patch = PatchAt(tx, ty);
  if (!patch.present) return 0;
  const int32_t i = column - tx * 128, j = row - ty * 128;
  return HeightOfCode(patch.codes[size_t(j) * kTileSize + size_t(i)]);
}

const LandHeights::Patch& LandHeights::PatchAt(int32_t tileX, int32_t tileY) const {
  ++useClock_;
  if (Patch& last = patches_[lastHit_]; last.tileX == tileX && last.tileY == tileY) {
    last.lastUse = useClock_;
    return last;
  }
  Patch* oldest = &patches_[0];
  for (Patch& p : patches_) {
    if (p.tileX == tileX && p.tileY == tileY) {
      p.lastUse = useClock_;
      lastHit_ = size_t(&p - patches_.data());
      return p;
    }
    if (p.lastUse < oldest->lastUse) oldest = &p;
  }
  Patch& p = *oldest;
  lastHit_ = size_t(&p - patches_.data());
  p.tileX = tileX;
  p.tileY = tileY;
  p.lastUse = useClock_;
  p.codes.resize(kTileSamples);
  // Absent tiles lie over the open sea; a damaged tile is taken as sea rather than asked again
  // at every query.
  p.present = land_->ReadPatch(tileX * 128, tileY * 128, 0, p.codes.data()) == ElevationSource::PatchResult::Present;
  return p;
}

}  // namespace globe
