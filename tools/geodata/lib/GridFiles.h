// Elevation grid files: the raw two-plane grid and the tiled, run-length coded land grid.
//
// Samples are given row by row from the north pole (row 0) to the south pole, column 0 at
// longitude -180 and the last column at +180 (the same meridian).
//
// Tiles of the tiled file: level l steps 2^l grid samples; tile (tx, ty) holds 129 x 129
// samples, row r and column c taken from grid column (tx * 128 + c) * 2^l and from the row
// (ty * 128 + r) * 2^l counted from the SOUTHERN end, exactly as a patch read from a raw grid
// returns them. Columns past 360 degrees wrap round; rows past the north pole repeat it.
// Blocks group 8 x 8 tiles; block-index entries run level by level, row by row from the south.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace geodata {

struct Grid16 {
  int width = 0;
  int height = 0;
  std::vector<int16_t> samples;  // width * height, row 0 = north

  int16_t at(int col, int row) const { return samples[static_cast<size_t>(row) * width + col]; }
};

constexpr int kTileSize = 129;
constexpr int kTilePlane = kTileSize * kTileSize;
constexpr int kTileBytes = 2 * kTilePlane;
constexpr int kTileLevels = 9;
constexpr int kTilesPerBlock = 8;
constexpr uint32_t kTiledFormatFlags = 0x20100;

std::vector<uint8_t> EncodeRawGrid(const Grid16& grid);
// Throws std::runtime_error on a malformed file.
Grid16 DecodeRawGrid(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> EncodeTiledGrid(const Grid16& grid);

// Reads a tiled file held in memory; every access is bounds-checked.
class TiledGrid {
 public:
  // False when the header is not a tiled header.
  bool parse(const std::vector<uint8_t>& bytes);
  int width() const { return width_; }
  int height() const { return height_; }
  int blocksAcross(int level) const;
  int blocksDown(int level) const;
  // 0 = tile read, 1 = tile absent, 2 = outside the index, 3 = damaged tile.
  int readTile(int level, int tx, int ty, std::vector<int16_t>& out) const;
  // Sample at a grid column and a row counted from the north, read from level 0.
  int16_t sample(int col, int rowFromNorth) const;

 private:
  const std::vector<uint8_t>* bytes_ = nullptr;
  int width_ = 0, height_ = 0, tx0_ = 0, ty0_ = 0;
  std::vector<int32_t> index_;
  std::vector<size_t> levelStart_;
};

}  // namespace geodata
