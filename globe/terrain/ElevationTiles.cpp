/*
 * Answers height queries from a least-recently-used cache of decoded tiles. A query is wrapped and
 * clamped to the grid, turned into a tile and an offset, and served by TileAt, which reads the
 * land source on a miss and evicts from the back of the use list.
 */
#include "globe/terrain/ElevationTiles.h"

#include <algorithm>
#include <cmath>

#include "globe/land/ElevationSource.h"
#include "globe/surface/SurfaceSample.h"
#include "globe/terrain/LandHeights.h"

namespace globe {

ElevationTiles::ElevationTiles(ElevationSource* land, size_t capacity)
    : land_(land), capacity_(std::max<size_t>(capacity, 4)), codes_(kTileSamples) {
  if (land_ && land_->IsOpen()) {
    width_ = land_->FullWidth();
    height_ = land_->FullHeight();
  }
}

float ElevationTiles::Sample(int32_t column, int32_t row, int level) {
  // Also keeps a null or closed source from reaching TileAt, since the sizes then stay 0.
  if (width_ < 2 || height_ < 2) return 0;
  level = std::clamp(level, 0, kFileLevels - 1);
  column %= (width_ - 1);
  if (column < 0) column += width_ - 1;
  row = std::clamp(row, 0, height_ - 1);
  const int32_t span = int32_t(128) << level;
  // The last row of the grid belongs to the tile below it.
  const int32_t tx = column / span, ty = std::min(row / span, std::max(0, (height_ - 2) / span));
  const Tile& t = TileAt(level, tx, ty);
  // At level 2 a tile spans 512 samples: column 700 falls in tile 1 at i = (700 - 512) >> 2 = 47.
  const int32_t i = (column - tx * span) >> level, j = (row - ty * span) >> level;
  return t.heights[size_t(std::min(j, kTileSize - 1)) * kTileSize + size_t(std::min(i, kTileSize - 1))];
}

float ElevationTiles::Interpolated(double column, double row) {
  const int32_t c0 = int32_t(std::floor(column)), r0 = int32_t(std::floor(row));
  const float fx = float(column - c0), fy = float(row - r0);
  const float s00 = Sample(c0, r0, 0);
  // A neighbour with zero weight is not sampled, so no tile is paged in for it.
  const float s10 = fx > 0 ? Sample(c0 + 1, r0, 0) : s00;
  const float s01 = fy > 0 ? Sample(c0, r0 + 1, 0) : s00;
  const float s11 = fx > 0 && fy > 0 ? Sample(c0 + 1, r0 + 1, 0) : s00;
  return (s00 * (1 - fx) + s10 * fx) * (1 - fy) + (s01 * (1 - fx) + s11 * fx) * fy;
}

const ElevationTiles::Tile& ElevationTiles::TileAt(int level, int32_t tx, int32_t ty) {
  const uint64_t key = uint64_t(level) << 48 | uint64_t(uint32_t(ty)) << 24 | uint64_t(uint32_t(tx));
  // The last tile is already at the front of the use list, so skipping the splice keeps the order
  // right.
  if (key == lastKey_) return *lastTile_;
  auto it = tiles_.find(key);
  if (it != tiles_.end()) {
    useOrder_.splice(useOrder_.begin(), useOrder_, it->second.use);
  } else {
    while (tiles_.size() >= capacity_) {
      // lastTile_ points into the map and survives rehashing but not erasure, so its key is
      // dropped with the tile.
      if (useOrder_.back() == lastKey_) lastKey_ = ~uint64_t(0);
      tiles_.erase(useOrder_.back());
      useOrder_.pop_back();
    }
    Tile t;
    t.heights.assign(kTileSamples, 0);
    const int32_t span = int32_t(128) << level;
    ++reads_;
    // Absent tiles are open sea; a damaged tile reads as sea rather than stalling the frame.
    if (land_->ReadPatch(tx * span, ty * span, level, codes_.data()) == ElevationSource::PatchResult::Present)
      for (int k = 0; k < kTileSamples; ++k) t.heights[size_t(k)] = int16_t(HeightOfCode(codes_[size_t(k)]));
    useOrder_.push_front(key);
    t.use = useOrder_.begin();
    it = tiles_.emplace(key, std::move(t)).first;
  }
  lastKey_ = key;
  lastTile_ = &it->second;
  return it->second;
}

}  // namespace globe
