#pragma once
// Sea depths (metres, <= 0), read whole; held while the surface textures are coloured.
#include <cstdint>
#include <string>
#include <vector>

namespace globe {

class OceanGrid {
 public:
  // Tries "globe04096.oce", "globe02048.oce", "globe01024.oce"; without any, a 1025 x 513
  // grid of zeros. Returns whether a file was read.
  bool Load();
  // Reads one raw grid file; false leaves the grid unchanged.
  bool LoadFile(const std::string& name);
  void SetZero(int32_t width = 1025, int32_t height = 513);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Sample at (column, row from north); zero outside.
  int16_t At(int32_t col, int32_t row) const;

  // Depth under a land-grid position (column, row counted from the south) of a land grid of
  // the given full width: bilinear between the four surrounding ocean samples, at most -1 so
  // that open sea never reads as land.
  int32_t SeaDepth(double landCol, double landRowFromSouth, int32_t landFullWidth) const;

 private:
  int32_t width_ = 0, height_ = 0;
  std::vector<int16_t> samples_;
};

}  // namespace globe
