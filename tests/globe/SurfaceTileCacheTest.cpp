#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "globe/GlobeConfig.h"
#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceSample.h"
#include "globe/surface/SurfaceTileCache.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/globe/GridFiles.h"

namespace globe {
namespace {

// A 4097 x 2049 land grid (one tile level finer than the patches): sea west of the prime
// meridian, land rising eastwards.
class SurfaceTileCacheTest : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 4097, kH = 2049;

  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    std::vector<uint16_t> s(size_t(kW) * kH);
    for (int32_t r = 0; r < kH; ++r)
      for (int32_t c = 0; c < kW; ++c) {
        const int32_t col = c % (kW - 1);
        s[size_t(r) * kW + size_t(c)] =
            col < (kW - 1) / 2 ? kOpenSeaCode : MakeCode(SurfaceClass::Land, (col - (kW - 1) / 2) * 4);
      }
    testing::WriteRawGrid(dir_->File("land.lan"), kW, kH, s);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(land_.Open(dir_->File("land.lan")));
    gfx::PresentParameters p;
    p.backBufferWidth = 800;
    p.backBufferHeight = 600;
    device_ = std::make_unique<gfx::RecordingDevice>(p, gfx::DeviceCaps{}, 64u << 20,
                                                     gfx::DisplayMode{800, 600, 60, gfx::Format::X8R8G8B8});
    const GlobeConfig config = GlobeConfig::Defaults();
    table_.Build(config.colours, 255, 255, config.flags);
  }

  std::unique_ptr<SurfaceTileCache> Cache(size_t capacity = 160) {
    return std::make_unique<SurfaceTileCache>(
        device_.get(), &land_, table_,
        [this] {
          ++oceanLoads_;
          auto ocean = std::make_unique<OceanGrid>();
          ocean->SetZero();
          return ocean;
        },
        capacity);
  }
  // Frames of full shares until the tile is ready (or `limit` frames pass).
  static int FramesUntilReady(SurfaceTileCache& cache, int level, int row, int column, int limit = 10) {
    for (int frames = 0; frames < limit; ++frames) {
      if (cache.Find(level, row, column)) return frames;
      cache.Build();
    }
    return -1;
  }

  static testing::TempDir* dir_;
  ElevationSource land_;
  std::unique_ptr<gfx::RecordingDevice> device_;
  SurfaceColourTable table_;
  int oceanLoads_ = 0;
};
testing::TempDir* SurfaceTileCacheTest::dir_ = nullptr;

TEST_F(SurfaceTileCacheTest, OnlyTilesTheDataHoldsAreQueued) {
  auto cache = Cache();
  EXPECT_EQ(cache->FinestLevel(), 1);
  for (auto [level, row, column] : {std::array{0, 0, 0}, std::array{2, 0, 0}, std::array{1, -1, 0},
                                    std::array{1, 16, 0}, std::array{1, 0, 32}, std::array{1, 0, -1}})
    EXPECT_EQ(cache->Find(level, row, column), nullptr) << level << " " << row << " " << column;
  EXPECT_EQ(cache->QueuedCount(), 0u);
  cache->Build();
  EXPECT_EQ(oceanLoads_, 0);  // nothing built, no sea depths read
}

TEST_F(SurfaceTileCacheTest, ATileIsBuiltInRowRangesOverFrames) {
  auto cache = Cache();
  EXPECT_EQ(cache->Find(1, 7, 20), nullptr);
  EXPECT_EQ(cache->QueuedCount(), 1u);
  // Preparing the samples is one share; then 64 rows at a time.
  cache->Build(SurfaceTileCache::kPrepareRows);
  EXPECT_EQ(oceanLoads_, 1);
  for (int share = 0; share < 2; ++share) {
    EXPECT_EQ(cache->Find(1, 7, 20), nullptr) << share;
    cache->Build(64);
  }
  EXPECT_NE(cache->Find(1, 7, 20), nullptr);
  EXPECT_EQ(cache->QueuedCount(), 0u);
  // A full frame's share finishes the next tile within two frames; the sea is read once.
  EXPECT_EQ(FramesUntilReady(*cache, 1, 7, 21), 1);
  EXPECT_EQ(oceanLoads_, 1);
}

TEST_F(SurfaceTileCacheTest, RequestsNotRepeatedAreDropped) {
  auto cache = Cache();
  cache->Find(1, 3, 3);
  cache->Build(0);
  cache->Build(0);
  EXPECT_EQ(cache->QueuedCount(), 1u);  // asked in the frame before the last: still wanted
  cache->Build(0);
  EXPECT_EQ(cache->QueuedCount(), 0u);
  cache->Build();
  EXPECT_EQ(cache->TileCount(), 0u);
}

TEST_F(SurfaceTileCacheTest, TheLeastRecentlyUsedTileMakesRoom) {
  auto cache = Cache(2);
  ASSERT_GE(FramesUntilReady(*cache, 1, 0, 0), 0);
  ASSERT_GE(FramesUntilReady(*cache, 1, 0, 1), 0);
  cache->Build();
  // Tile (0, 0) drawn again in a later frame; a third tile pushes out (0, 1).
  ASSERT_NE(cache->Find(1, 0, 0), nullptr);
  cache->Build();
  ASSERT_GE(FramesUntilReady(*cache, 1, 0, 2), 0);
  EXPECT_EQ(cache->TileCount(), 2u);
  EXPECT_NE(cache->Find(1, 0, 0), nullptr);
  EXPECT_EQ(cache->Find(1, 0, 1), nullptr);
}

TEST_F(SurfaceTileCacheTest, TilesDrawnThisFrameAreNeverPushedOut) {
  auto cache = Cache(1);
  ASSERT_GE(FramesUntilReady(*cache, 1, 0, 0), 0);
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_NE(cache->Find(1, 0, 0), nullptr);
    cache->Find(1, 0, 1);
    cache->Build();
  }
  EXPECT_EQ(cache->TileCount(), 1u);
  EXPECT_EQ(cache->Find(1, 0, 1), nullptr);
}

}  // namespace
}  // namespace globe
