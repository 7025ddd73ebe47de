/*
 * Loads the ocean depth grid whole into memory and answers bilinear depth lookups for positions
 * given in land-grid coordinates. LoadFile swaps a new grid in only once it has been read
 * completely, so Load can go from one candidate to the next. SeaDepth scales a land position to
 * this grid and flips its row, because land rows count from the south and these from the north.
 */
#include "globe/land/OceanGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "globe/land/ElevationSource.h"

namespace globe {

bool OceanGrid::Load() {
  for (const char* name : {"globe04096.oce", "globe02048.oce", "globe01024.oce"})
    if (LoadFile(name)) return true;
  SetZero();
  return false;
}

bool OceanGrid::LoadFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  std::vector<int16_t> samples;
  int32_t w = 0, h = 0;
  // The finest shipped ocean grid is 4097 x 2049; allow one size above.
  const bool ok = ReadRawGrid(f, &samples, &w, &h, size_t(8193) * 4097);
  std::fclose(f);
  if (!ok) return false;
  samples_ = std::move(samples);
  width_ = w;
  height_ = h;
  return true;
}

void OceanGrid::SetZero(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  samples_.assign(size_t(width) * size_t(height), 0);
}

int16_t OceanGrid::At(int32_t col, int32_t row) const {
  if (col < 0 || row < 0 || col >= width_ || row >= height_) return 0;
  return samples_[size_t(row) * size_t(width_) + size_t(col)];
}

int32_t OceanGrid::SeaDepth(double landCol, double landRowFromSouth, int32_t landFullWidth) const {
  if (width_ < 2 || height_ < 2 || landFullWidth < 2) return -1;
  // Called for every open-sea sample of every tile: plain float arithmetic, direct indexing.
  const float scale = float(width_ - 1) / float(landFullWidth - 1);
  const float fx = std::clamp(float(landCol) * scale, 0.0f, float(width_ - 1));
  const float fy = std::clamp(float(height_ - 1) - float(landRowFromSouth) * scale, 0.0f, float(height_ - 1));
  // Capping the cell origin at width - 2 keeps the neighbours p[1] and p[width_] inside the grid:
  // in a 1025-wide grid fx = 1024 gives x0 = 1023 and tx = 1, which is exactly the last sample.
  const int32_t x0 = std::min(int32_t(fx), width_ - 2), y0 = std::min(int32_t(fy), height_ - 2);
  const float tx = fx - float(x0), ty = fy - float(y0);
  const int16_t* p = &samples_[size_t(y0) * size_t(width_) + size_t(x0)];
  const float top = float(p[0]) + float(p[1] - p[0]) * tx;
  const float bottom = float(p[width_]) + float(p[width_ + 1] - p[width_]) * tx;
  const int32_t depth = int32_t(top + (bottom - top) * ty);
  return std::min(depth, -1);
}

}  // namespace globe
