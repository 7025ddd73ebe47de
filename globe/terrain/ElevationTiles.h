#pragma once
// Elevation tiles paged from the land grid for the terrain levels: 129 x 129 heights per tile
// (metres, the sea at 0), kept while recently used, and the heights of virtual grid points
// sampled from them.
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace globe {

class ElevationSource;

class ElevationTiles {
 public:
  // Tiled files hold levels 0..8; coarser samples come from level 8.
  static constexpr int kFileLevels = 9;

  // `land` may be null or closed: every height is then 0. capacity = tiles kept.
  ElevationTiles(ElevationSource* land, size_t capacity);

  // Height of the land-grid sample (column, row from the south) read at data level `level`
  // (the position must lie on that level's lattice; columns wrap round).
  float Sample(int32_t column, int32_t row, int level);
  // Bilinear height at a land-grid position between the samples of data level 0.
  float Interpolated(double column, double row);

 private:
  struct Tile {
    std::vector<int16_t> heights;
    std::list<uint64_t>::iterator use;
  };
  const Tile& TileAt(int level, int32_t tx, int32_t ty);

  ElevationSource* land_;
  size_t capacity_;
  int32_t width_ = 0, height_ = 0;
  std::unordered_map<uint64_t, Tile> tiles_;
  std::list<uint64_t> useOrder_;  // most recent first
  uint64_t lastKey_ = ~uint64_t(0);
  const Tile* lastTile_ = nullptr;
  uint64_t reads_ = 0;
  std::vector<uint16_t> codes_;
};

}  // namespace globe
