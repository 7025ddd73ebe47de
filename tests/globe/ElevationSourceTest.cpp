/*
 * Checks the readers of elevation data on small grids written to a temporary directory. The
 * run-length coding is tested alone, then ElevationSource on raw and tiled files, then OceanGrid
 * and the packing of sea depths into a patch. Patches are 129 x 129 samples with row 0 in the
 * south, while the files store the north row first, so expected values go through NorthRowSample.
 * Buffers are often filled with a marker before a read, to tell written zeros from untouched
 * memory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "GridFiles.h"
#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/land/PlaneRle.h"
#include "globe/surface/SamplePacking.h"

namespace globe {
namespace {

using testing::TempDir;

// A 513 x 257 land grid whose every sample is distinct enough to catch any addressing slip.
std::vector<uint16_t> SyntheticGrid(int32_t w, int32_t h) {
  std::vector<uint16_t> s(size_t(w) * h);
  // One column on adds 7 and one row on adds 131, so a shift by either shows. The largest value in
  // a 513 x 257 grid is 256 * 131 + 512 * 7 = 37120, which fits 16 bits without wrapping.
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) s[size_t(r) * w + c] = uint16_t((r * 131 + c * 7) & 0xFFFF);
  return s;
}

// Turns a row counted from the south into the stored order. With h = 257, row 0 from the south is
// stored row 256.
uint16_t NorthRowSample(const std::vector<uint16_t>& s, int32_t w, int32_t h, int32_t col, int32_t rowFromSouth) {
  return s[size_t(h - 1 - rowFromSouth) * w + col];
}

// The count byte is signed: a positive n repeats the next byte n times, a negative one copies -n
// bytes as they stand. 0xFC is -4, but only two bytes follow it, so two come out. The return value
// is the number of bytes produced.
TEST(PlaneRle, DecodesRunsLiteralsAndStopsAtLimits) {
  struct Case {
    std::vector<uint8_t> in;
    size_t outSize;
    std::vector<uint8_t> expect;
  } cases[] = {
      {{3, 7}, 8, {7, 7, 7}},
      {{0xFE, 1, 2, 0, 2, 9}, 8, {1, 2, 9, 9}},  // -2 literal, 0 produces nothing, run
      {{5, 4}, 3, {4, 4, 4}},                    // run cut at the output size
      {{0xFC, 1, 2}, 8, {1, 2}},                 // literal cut at the input end
      {{4}, 8, {}},                              // run without its byte
  };
  for (const auto& c : cases) {
    // 0xAA occurs in no expected output, so a byte that is counted but never written fails the
    // comparison.
    std::vector<uint8_t> out(c.outSize, 0xAA);
    const size_t n = DecodePlaneRle(c.in.data(), c.in.size(), out.data(), out.size());
    ASSERT_EQ(n, c.expect.size());
    EXPECT_TRUE(std::equal(c.expect.begin(), c.expect.end(), out.begin()));
  }
  std::vector<uint8_t> data(1000);
  // The 300 equal bytes are more than one signed count can hold, so the encoder has to split the
  // run. After them neighbours always differ, which calls for long literals.
  for (size_t i = 0; i < data.size(); ++i) data[i] = i < 300 ? 5 : uint8_t(i * 37);
  std::vector<uint8_t> coded(2000), back(1000);
  const size_t len = EncodePlaneRle(data.data(), data.size(), coded.data());
  EXPECT_EQ(DecodePlaneRle(coded.data(), len, back.data(), back.size()), data.size());
  EXPECT_EQ(back, data);
}

TEST(ElevationSource, RawLevelsSampleTheFileGrid) {
  TempDir dir;
  const int32_t w = 513, h = 257;
  const auto grid = SyntheticGrid(w, h);
  testing::WriteRawGrid(dir.File("g.lan"), w, h, grid);
  ElevationSource src;
  ASSERT_TRUE(src.Open(dir.File("g.lan")));
  EXPECT_FALSE(src.IsTiled());
  EXPECT_EQ(src.FormatFlags(), 0x30100u);
  EXPECT_EQ(src.FullWidth(), w);
  EXPECT_EQ(src.FullHeight(), h);
  std::vector<uint16_t> patch(kTileSamples);
  // Level 0: the file's own samples, row 0 of the patch at the southern end.
  ASSERT_EQ(src.ReadPatch(128, 0, 0, patch.data()), ElevationSource::PatchResult::Present);
  // A patch row has 129 samples, 128 steps plus the far edge. Sample 128 here is column 256, the
  // first column of the next patch.
  for (int j : {0, 1, 128})
    for (int i : {0, 5, 128}) EXPECT_EQ(patch[j * 129 + i], NorthRowSample(grid, w, h, 128 + i, j));
  // Level 1: every second column and row.
  ASSERT_EQ(src.ReadPatch(0, 0, 1, patch.data()), ElevationSource::PatchResult::Present);
  for (int j : {0, 3, 128})
    for (int i : {0, 7, 128}) EXPECT_EQ(patch[j * 129 + i], NorthRowSample(grid, w, h, 2 * i, 2 * j));
  // Longitude shift doubles the column step only.
  ASSERT_EQ(src.ReadPatch(0, 0, 0, patch.data(), 1), ElevationSource::PatchResult::Present);
  EXPECT_EQ(patch[3 * 129 + 5], NorthRowSample(grid, w, h, 10, 3));
  EXPECT_EQ(src.ReadPatch(600, 0, 0, patch.data()), ElevationSource::PatchResult::Outside);
  // The read before left 256 * 131 = 33536 in this place, so the zero shows that an Outside result
  // clears the buffer.
  EXPECT_EQ(patch[0], 0);
}

TEST(ElevationSource, RejectsUnusableRawFiles) {
  TempDir dir;
  // The same kind of file is accepted at 513 x 257, so here it is the smaller size that is
  // refused.
  testing::WriteRawGrid(dir.File("odd.lan"), 257, 129, SyntheticGrid(257, 129));
  std::vector<uint16_t> grid = SyntheticGrid(513, 257);
  testing::WriteRawGrid(dir.File("short.lan"), 513, 257, grid);
  std::filesystem::resize_file(dir.File("short.lan"), 1000);
  ElevationSource src;
  EXPECT_FALSE(src.Open(dir.File("odd.lan")));
  EXPECT_FALSE(src.Open(dir.File("short.lan")));
  EXPECT_FALSE(src.Open(dir.File("missing.lan")));
  // The same object went through three failed opens and must not count as open after them.
  EXPECT_FALSE(src.IsOpen());
}

TEST(ElevationSource, TiledAndRawReadTheSameSamples) {
  TempDir dir;
  const int32_t w = 513, h = 257;
  const auto grid = SyntheticGrid(w, h);
  testing::WriteRawGrid(dir.File("raw.lan"), w, h, grid);
  testing::WriteTiledGrid(dir.File("tiled.lan"), w, h, grid);
  ElevationSource raw, tiled;
  ASSERT_TRUE(raw.Open(dir.File("raw.lan")));
  ASSERT_TRUE(tiled.Open(dir.File("tiled.lan")));
  EXPECT_TRUE(tiled.IsTiled());
  EXPECT_EQ(tiled.FormatFlags(), 0x20100u);
  EXPECT_EQ(tiled.FullWidth(), w);
  std::vector<uint16_t> a(kTileSamples), b(kTileSamples);
  for (int level = 0; level < 3; ++level) {
    // A patch covers 128, 256 and 512 samples at levels 0, 1 and 2. At level 2 the single patch
    // reaches beyond the 256 rows of the grid, so both readers must also fill the part past the
    // north edge alike.
    const int32_t span = 128 << level;
    for (int32_t y = 0; y < h - 1; y += span)
      for (int32_t x = 0; x < w - 1; x += span) {
        ASSERT_EQ(raw.ReadPatch(x, y, level, a.data()), ElevationSource::PatchResult::Present);
        ASSERT_EQ(tiled.ReadPatch(x, y, level, b.data()), ElevationSource::PatchResult::Present);
        ASSERT_EQ(a, b) << "level " << level << " tile " << x << "," << y;
      }
  }
  // Level 3 was not written: its block is absent and reads as zeros.
  b.assign(kTileSamples, 1);
  EXPECT_EQ(tiled.ReadPatch(0, 0, 3, b.data()), ElevationSource::PatchResult::Absent);
  EXPECT_EQ(b, std::vector<uint16_t>(kTileSamples, 0));
  EXPECT_EQ(tiled.ReadPatch(w, 0, 0, b.data()), ElevationSource::PatchResult::Outside);
}

TEST(ElevationSource, AbsentTileAndDamagedTile) {
  TempDir dir;
  const auto grid = SyntheticGrid(513, 257);
  testing::TiledOptions opt;
  // Leaves out the level 0 tile at column 128, row 0, which the first read below asks for.
  opt.skipTile = true;
  opt.truncateLast = true;
  testing::WriteTiledGrid(dir.File("t.lan"), 513, 257, grid, opt);
  ElevationSource src;
  ASSERT_TRUE(src.Open(dir.File("t.lan")));
  std::vector<uint16_t> patch(kTileSamples, 1);
  EXPECT_EQ(src.ReadPatch(128, 0, 0, patch.data()), ElevationSource::PatchResult::Absent);
  EXPECT_EQ(patch, std::vector<uint16_t>(kTileSamples, 0));
  // The last stored tile (level 2, the only one) is cut short: a read error that keeps the
  // caller's previous contents.
  patch.assign(kTileSamples, 7);
  EXPECT_EQ(src.ReadPatch(0, 0, 2, patch.data()), ElevationSource::PatchResult::ReadError);
  // Unlike an absent tile, which is zeroed, a failed read leaves the 7s in place.
  EXPECT_EQ(patch[100], 7);
}

// Makes a directory the working directory for one scope, because OpenLandFile and OceanGrid::Load
// find their files by relative name. Declare it after the TempDir: destruction runs in reverse, so
// the old directory is restored before the TempDir goes.
class InDir {
 public:
  explicit InDir(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~InDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(ElevationSource, AnEmptyOrDamagedFineGridIsSkippedAndLeftAlone) {
  TempDir dir;
  InDir in(dir.Path());
  testing::WriteRawGrid("globe02048.lan", 513, 257, SyntheticGrid(513, 257));
  // A tiled header whose index of 4096 x 4096 blocks is not in the file.
  std::vector<uint8_t> lyingIndex(56, 0);
  testing::PutLe32(lyingIndex, 12, 128);
  testing::PutLe32(lyingIndex, 16, 128);
  testing::PutLe32(lyingIndex, 28, 0x10000);
  testing::PutLe32(lyingIndex, 32, 16385);
  testing::PutLe32(lyingIndex, 36, 8193);
  testing::PutLe32(lyingIndex, 40, 4096);
  testing::PutLe32(lyingIndex, 44, 4096);
  const std::vector<std::vector<uint8_t>> fineFiles = {{}, std::vector<uint8_t>(100, 0xA5), lyingIndex};
  for (const auto& fine : fineFiles) {
    SCOPED_TRACE(fine.size());
    std::FILE* f = std::fopen("globe16384.lan", "wb");
    // The data pointer of an empty vector may be null, so nothing is written and the file stays at
    // zero bytes.
    if (!fine.empty()) std::fwrite(fine.data(), 1, fine.size(), f);
    std::fclose(f);
    ElevationSource src;
    // The damaged fine file must not end the search: the coarse grid, 513 wide here, is opened
    // instead.
    ASSERT_TRUE(src.OpenLandFile());
    EXPECT_FALSE(src.IsTiled());
    EXPECT_EQ(src.FullWidth(), 513);
    EXPECT_EQ(std::filesystem::file_size("globe16384.lan"), fine.size());  // never written at start
  }
}

TEST(OceanGrid, LoadOrderAndZeroFallback) {
  TempDir dir;
  InDir in(dir.Path());
  OceanGrid ocean;
  // With no file Load reports failure, yet the object keeps a usable 1025 x 513 size. Once both
  // files exist the 9 x 5 grid wins, so the size comes from the file's contents and not from its
  // name.
  EXPECT_FALSE(ocean.Load());
  EXPECT_EQ(ocean.Width(), 1025);
  EXPECT_EQ(ocean.Height(), 513);
  testing::WriteRawGrid("globe01024.oce", 5, 3, std::vector<uint16_t>(15, uint16_t(-100)));
  testing::WriteRawGrid("globe02048.oce", 9, 5, std::vector<uint16_t>(45, uint16_t(-200)));
  ASSERT_TRUE(ocean.Load());
  EXPECT_EQ(ocean.Width(), 9);
  EXPECT_EQ(ocean.At(4, 2), -200);
}

TEST(OceanGrid, OpenSeaTakesInterpolatedDepthNeverAboveMinusOne) {
  OceanGrid ocean;
  // 5 x 3 ocean grid (row 0 north): depths grow westwards on the equator row.
  ocean.SetZero(5, 3);
  TempDir dir;
  std::vector<uint16_t> s(15, 0);
  s[1 * 5 + 0] = uint16_t(-1000);
  s[1 * 5 + 1] = uint16_t(-3000);
  testing::WriteRawGrid(dir.File("o.oce"), 5, 3, s);
  ASSERT_TRUE(ocean.LoadFile(dir.File("o.oce")));
  // A land grid of width 9: column 1 lies halfway between ocean columns 0 and 1.
  EXPECT_EQ(ocean.SeaDepth(1, 2, 9), -2000);
  EXPECT_EQ(ocean.SeaDepth(0, 2, 9), -1000);
  EXPECT_EQ(ocean.SeaDepth(8, 4, 9), -1);  // ocean says 0: still sea

  std::vector<uint16_t> codes(kTileSamples, 4096 + 50);
  codes[0] = kOpenSeaCode;            // at column 0, row 2 from the south
  codes[1] = kOpenSeaCode;            // column 1
  codes[2] = kOpenSeaCode;            // column 2 = ocean column 1
  codes[129 * 2 + 8] = kOpenSeaCode;  // north pole row, where the ocean grid is 0
  std::vector<uint32_t> packed(kTileSamples);
  // The patch starts at land column 0, row 2 and moves one land sample at a time, so index 129 * 2
  // + 8 is column 8, row 4.
  PatchPlacement place{0, 2, 1, 1, 9};
  const int32_t top = PackPatch(codes.data(), place, ocean, packed.data());
  // The returned top is the highest altitude in the patch, here that of the land samples around
  // the sea.
  EXPECT_EQ(top, 50);
  EXPECT_EQ(AltitudeOfPacked(packed[0]), -1000);
  EXPECT_EQ(AltitudeOfPacked(packed[1]), -2000);
  EXPECT_EQ(AltitudeOfPacked(packed[2]), -3000);
  EXPECT_EQ(AltitudeOfPacked(packed[129 * 2 + 8]), -1);
  EXPECT_EQ(ClassOfPacked(packed[129 * 2 + 8]), SurfaceClass::Sea);
  EXPECT_EQ(ClassOfPacked(packed[3]), SurfaceClass::Land);
}

}  // namespace
}  // namespace globe
