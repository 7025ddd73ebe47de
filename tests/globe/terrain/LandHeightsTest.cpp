/*
 * Checks that land heights read from a grid file match the samples written into it. The fixture
 * writes one synthetic grid in a raw and a tiled layout and opens both; its tests then compare
 * interpolated heights with values computed straight from the in-memory samples. Further tests
 * cover the mapping from longitude and latitude to grid position, the decoding of sample codes,
 * and sources with missing, truncated or no data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "globe/land/ElevationSource.h"
#include "globe/surface/SurfaceSample.h"
#include "globe/terrain/LandHeights.h"
#include "tests/globe/GridFiles.h"

namespace globe {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int32_t kW = 513, kH = 257;

// Land altitudes that differ at every sample, a lake, a glacier and a sea strip: row 0 = north.
std::vector<uint16_t> Grid() {
  std::vector<uint16_t> s(size_t(kW) * kH);
  for (int32_t r = 0; r < kH; ++r)
    for (int32_t col = 0; col < kW; ++col) {
      const int32_t south = kH - 1 - r;
      const int32_t c = col % (kW - 1);  // the last column repeats the first, as on a globe
      // Altitudes run from -50 to 4949 m at most: column 100, ten rows up from the south edge,
      // gives (1300 + 70) % 5000 - 50 = 1320. The lines below overwrite whole columns, so their
      // order matters.
      uint16_t code = MakeCode(SurfaceClass::Land, (c * 13 + south * 7) % 5000 - 50);
      if (c == 7) code = MakeCode(SurfaceClass::Lake, 300);
      if (c == 8) code = MakeCode(SurfaceClass::LandAlt, 2000);
      if (c >= 200 && c < 210) code = kOpenSeaCode;
      // A sea code with a nonzero altitude, so a reader that merely decodes the altitude would
      // give -900 instead of 0.
      if (c == 210) code = MakeCode(SurfaceClass::Sea, -900);
      s[size_t(r) * kW + col] = code;
    }
  return s;
}

// Takes rows counted from the south, while the samples are stored north first: south 0 is stored
// row 256.
float Expected(const std::vector<uint16_t>& g, int32_t c, int32_t south) {
  return HeightOfCode(g[size_t(kH - 1 - south) * kW + c]);
}

// Inverse of the grid mapping: column 0 gives -pi, 256 gives 0 and 512 gives pi. The arithmetic
// stays in double until the final cast.
float Lon(double column) { return float(column / (kW - 1) * 2 * std::numbers::pi - std::numbers::pi); }
float Lat(double row) { return float(row / (kH - 1) * std::numbers::pi - std::numbers::pi / 2); }

class LandHeightsFiles : public ::testing::Test {
 protected:
  // The files must be written before they are opened. The IsTiled checks make sure the two sources
  // really exercise different layouts.
  void SetUp() override {
    grid_ = Grid();
    testing::WriteRawGrid(dir_.File("raw.lan"), kW, kH, grid_);
    testing::WriteTiledGrid(dir_.File("tiled.lan"), kW, kH, grid_);
    ASSERT_TRUE(raw_.Open(dir_.File("raw.lan")));
    ASSERT_TRUE(tiled_.Open(dir_.File("tiled.lan")));
    ASSERT_FALSE(raw_.IsTiled());
    ASSERT_TRUE(tiled_.IsTiled());
  }
  // Declared first, so it is destroyed after the sources that opened files in it.
  testing::TempDir dir_;
  std::vector<uint16_t> grid_;
  ElevationSource raw_, tiled_;
};

TEST(LandGridPoint, MapsTheGridCornersAndHoldsOverruns) {
  struct Case {
    float lon, lat;
    double column, row;
  } cases[] = {
      {-kPi, -kPi / 2, 0, 0},
      {kPi, kPi / 2, kW - 1, kH - 1},  // longitude pi is the last column, not column 0
      {0, 0, (kW - 1) / 2.0, (kH - 1) / 2.0},
      {4.0f, 2.0f, kW - 1, kH - 1},
      {-4.0f, -2.0f, 0, 0},
  };
  for (const Case& c : cases) {
    const GridPoint p = LandGridPoint(c.lon, c.lat, kW, kH);
    EXPECT_NEAR(p.column, c.column, 1e-3) << c.lon;
    EXPECT_NEAR(p.row, c.row, 1e-3) << c.lat;
  }
}

TEST(HeightOfCode, SeaReadsZeroAndOtherClassesTheirAltitude) {
  EXPECT_EQ(HeightOfCode(kOpenSeaCode), 0);
  EXPECT_EQ(HeightOfCode(MakeCode(SurfaceClass::Sea, -3000)), 0);
  EXPECT_EQ(HeightOfCode(MakeCode(SurfaceClass::Land, -120)), -120);
  EXPECT_EQ(HeightOfCode(MakeCode(SurfaceClass::Lake, 450)), 450);
  EXPECT_EQ(HeightOfCode(MakeCode(SurfaceClass::LandAlt, 4000)), 4000);
}

TEST_F(LandHeightsFiles, ExactAtSamplesOnBothLayouts) {
  const LandHeights fromRaw(&raw_, 1e-3f), fromTiled(&tiled_, 1e-3f);
  // Corners of tiles, tile interiors, the last column and row, the lake, glacier and sea columns.
  const int32_t cols[] = {0, 1, 7, 8, 127, 128, 129, 205, 210, 255, 256, 384, 511, 512};
  const int32_t rows[] = {0, 1, 127, 128, 129, 200, 255, 256};
  for (int32_t c : cols)
    for (int32_t r : rows) {
      const float want = Expected(grid_, c, r);
      // The tolerance allows for float coordinates landing slightly beside the sample.
      EXPECT_NEAR(fromRaw.Height(Lon(c), Lat(r)), want, 0.05f) << c << "," << r;
      EXPECT_NEAR(fromTiled.Height(Lon(c), Lat(r)), want, 0.05f) << c << "," << r;
    }
}

TEST_F(LandHeightsFiles, BilinearBetweenSamplesAndScaled) {
  const float scale = 100e-5f;
  const LandHeights heights(&tiled_, scale);
  struct Case {
    double column, row;
  } cases[] = {{10.25, 20.5}, {127.5, 127.5}, {199.5, 3.75}, {300.1, 255.9}, {511.5, 100.0}};
  for (const Case& k : cases) {
    const int32_t c = int32_t(k.column), r = int32_t(k.row);
    const double fx = k.column - c, fy = k.row - r;
    const double want = (Expected(grid_, c, r) * (1 - fx) + Expected(grid_, c + 1, r) * fx) * (1 - fy) +
                        (Expected(grid_, c, r + 1) * (1 - fx) + Expected(grid_, c + 1, r + 1) * fx) * fy;
    const float lon = Lon(k.column), lat = Lat(k.row);
    EXPECT_NEAR(heights.Height(lon, lat), want, 0.5) << k.column << "," << k.row;
    EXPECT_NEAR(heights.HeightScaled(lon, lat), want * scale, 0.5 * scale);
  }
}

TEST(LandHeights, AbsentAndDamagedTilesReadAsSeaLevel) {
  testing::TempDir dir;
  // A flat 800 makes every 0 below attributable to an unreadable tile.
  const std::vector<uint16_t> grid(size_t(kW) * kH, MakeCode(SurfaceClass::Land, 800));
  testing::TiledOptions opt;
  opt.skipTile = true;  // level-0 tile (1, 0): columns 128..256, rows 0..128
  opt.levels = 1;
  opt.blocksX = opt.blocksY = 1;  // one block, so the file ends inside the last tile
  opt.truncateLast = true;        // level-0 tile (3, 1) is cut short: a read error
  testing::WriteTiledGrid(dir.File("t.lan"), kW, kH, grid, opt);
  ElevationSource src;
  ASSERT_TRUE(src.Open(dir.File("t.lan")));
  const LandHeights heights(&src, 1e-3f);
  EXPECT_EQ(heights.Height(Lon(64), Lat(64)), 800);
  EXPECT_EQ(heights.Height(Lon(190), Lat(64)), 0);
  // Column 450 and row 190 fall in tile (3, 1), the truncated one.
  EXPECT_EQ(heights.Height(Lon(450), Lat(190)), 0);
  // Asked again (now from the kept patches) the answers stay.
  EXPECT_EQ(heights.Height(Lon(190), Lat(64)), 0);
  EXPECT_EQ(heights.Height(Lon(64), Lat(64)), 800);
}

TEST(LandHeights, NoGridReadsZero) {
  // Never opened, so there are no samples to read; a null source must give the same 0.
  ElevationSource closed;
  EXPECT_EQ(LandHeights(&closed, 1e-3f).Height(0.5f, 0.5f), 0);
  EXPECT_EQ(LandHeights(nullptr, 1e-3f).HeightScaled(0.5f, 0.5f), 0);
}

}  // namespace
}  // namespace globe
