/*
 * Checks the generated land and ocean grids on disk against each other and against known
 * geography. The RealGrids fixture skips the tests when one of the three data files is missing.
 * One test reads the same ground from the tiled fine grid and the raw coarse grid and wants equal
 * patches; the other turns longitude and latitude into a sample code and tests its class or
 * altitude.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/surface/SamplePacking.h"
#include "globe/surface/SurfaceSample.h"

namespace globe {
namespace {

std::string DataFile(const char* name) { return std::string(VELDARIS_SOURCE_DIR) + "/data/" + name; }

class RealGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"globe16384.lan", "globe02048.lan", "globe04096.oce"})
      if (!std::filesystem::exists(DataFile(f))) GTEST_SKIP() << "generated data missing: " << f;
  }
  // Land code at a longitude/latitude (degrees), nearest sample.
  static uint16_t CodeAt(ElevationSource& s, double lon, double lat) {
    // Adding 0.5 before the cut to an integer rounds to the nearest column. In a grid 2049 wide,
    // longitude 50.5 gives 1311.29, so column 1311, which is sample 31 of the patch that starts at
    // 1280.
    const int32_t col = int32_t((lon + 180) / 360 * (s.FullWidth() - 1) + 0.5);
    const int32_t row = int32_t((lat + 90) / 180 * (s.FullHeight() - 1) + 0.5);
    std::vector<uint16_t> p(kTileSamples);
    s.ReadPatch(col / 128 * 128, row / 128 * 128, 0, p.data());
    return p[(row % 128) * kTileSize + col % 128];
  }
};

TEST_F(RealGrids, TiledFineGridAgreesWithRawCoarseGrid) {
  ElevationSource tiled, raw;
  ASSERT_TRUE(tiled.Open(DataFile("globe16384.lan")));
  ASSERT_TRUE(raw.Open(DataFile("globe02048.lan")));
  EXPECT_TRUE(tiled.IsTiled());
  EXPECT_EQ(raw.FormatFlags(), 0x30100u);
  ASSERT_EQ(tiled.FullWidth() - 1, 2 * (raw.FullWidth() - 1));
  std::vector<uint16_t> a(kTileSamples), b(kTileSamples);
  for (int ty = 0; ty < 8; ++ty)
    for (int tx = 0; tx < 16; ++tx) {
      // Level 1 takes every second sample, so 256 fine samples cover the ground of 128 raw ones.
      ASSERT_EQ(tiled.ReadPatch(tx * 256, ty * 256, 1, a.data()), ElevationSource::PatchResult::Present);
      ASSERT_EQ(raw.ReadPatch(tx * 128, ty * 128, 0, b.data()), ElevationSource::PatchResult::Present);
      ASSERT_EQ(a, b) << "patch " << tx << "," << ty;
    }
}

TEST_F(RealGrids, KnownPlaces) {
  ElevationSource land;
  ASSERT_TRUE(land.Open(DataFile("globe02048.lan")));
  OceanGrid ocean;
  ASSERT_TRUE(ocean.LoadFile(DataFile("globe04096.oce")));
  // The Caspian Sea is a lake below sea level.
  const uint16_t caspian = CodeAt(land, 50.5, 42.0);
  EXPECT_EQ(ClassOfCode(caspian), SurfaceClass::Lake);
  EXPECT_LT(AltitudeOfCode(caspian), 0);
  // High Himalaya, central Europe above sea level, the open Pacific filled from the ocean grid.
  EXPECT_GT(AltitudeOfCode(CodeAt(land, 86.9, 28.0)), 4000);
  EXPECT_GT(AltitudeOfCode(CodeAt(land, 10.0, 50.0)), 0);
  EXPECT_EQ(CodeAt(land, -150.0, 0.0), kOpenSeaCode);
  // The same place as the line before: row 512 is the equator of a land grid 2049 wide and 1025
  // high.
  EXPECT_LT(ocean.SeaDepth((-150.0 + 180) / 360 * 2048, 512, 2049), -3000);
}

}  // namespace
}  // namespace globe
