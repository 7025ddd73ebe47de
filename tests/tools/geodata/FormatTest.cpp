// Byte formats written by the data tools: run-length planes, raw and tiled grids, arc files,
// Marble polygon files, and the tables.
#include "Bytes.h"
#include "GridFiles.h"
#include "Outlines.h"
#include "PlaneRle.h"
#include "Pn2.h"
#include "Tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "globe/land/ElevationSource.h"
#include "globe/land/PlaneRle.h"

using namespace geodata;

namespace {

// Checks the tools' encoders and parsers against hand-built bytes and generated grids, and checks
// that the viewer's own decoders read the same data back. RleInputs and Pattern supply repeatable
// input. Expected works out a tile's samples straight from the full grid, so tiled reads are
// compared with something the encoder did not produce. Damaged input is covered too: the
// run-length decoder returns what it could decode, the arc parser drops the unfinished record,
// tile reads return a status, and the other parsers throw.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

std::vector<std::vector<uint8_t>> RleInputs() {
  std::vector<std::vector<uint8_t>> in;
  in.push_back({});
  in.push_back(std::vector<uint8_t>(kTileBytes, 0xFF));  // open sea tile
  in.push_back(std::vector<uint8_t>(127, 7));            // one full run
  in.push_back(std::vector<uint8_t>(128, 7));            // run limit + 1
  std::vector<uint8_t> alt(300);
  // Neighbours differ everywhere, so there is no run to code and all 300 bytes must go out as
  // literals.
  for (size_t i = 0; i < alt.size(); ++i) alt[i] = static_cast<uint8_t>(i & 1);  // literal stretches > 128
  in.push_back(alt);
  // The fixed seed gives the same plane on every run, so a failure can be repeated.
  std::mt19937 rng(5);
  std::vector<uint8_t> mixed;
  while (mixed.size() < kTileBytes) {
    // Lengths of 1 to 300 fall on both sides of the run and literal limits.
    int len = 1 + static_cast<int>(rng() % 300);
    uint8_t v = static_cast<uint8_t>(rng() % 4);
    bool run = rng() % 2;
    // The second size test cuts the last stretch, so the plane ends at exactly kTileBytes.
    for (int k = 0; k < len && mixed.size() < kTileBytes; ++k) mixed.push_back(run ? v : static_cast<uint8_t>(rng()));
  }
  in.push_back(mixed);
  return in;
}

}  // namespace

TEST(PlaneRle, RoundTripsAndStaysSmallOnRuns) {
  for (const auto& in : RleInputs()) {
    auto coded = PlaneRleEncode(in.data(), in.size());
    EXPECT_EQ(PlaneRleDecode(coded.data(), coded.size(), in.size()), in);
    // Worst case is one control byte per started block of 128 literals. The 300 alternating bytes
    // need blocks of 128, 128 and 44, so 303 bytes, which is exactly 300 + 2 + 1.
    EXPECT_LE(coded.size(), in.size() + in.size() / 128 + 1);
    // The viewer's own decoder reads what the tools write.
    std::vector<uint8_t> out(in.size() + 1);
    // The spare byte in the buffer gives the empty input a real address to pass. It is dropped
    // again before the comparison.
    EXPECT_EQ(globe::DecodePlaneRle(coded.data(), coded.size(), out.data(), in.size()), in.size());
    out.resize(in.size());
    EXPECT_EQ(out, in);
  }
  std::vector<uint8_t> sea(kTileBytes, 0xFF);
  EXPECT_LT(PlaneRleEncode(sea.data(), sea.size()).size(), 600u);
}

TEST(PlaneRle, DecoderHandlesZeroControlTruncationAndOverlongInput) {
  // Control 0 produces nothing, 3 repeats the next byte three times, and the closing 0 is skipped
  // as well. The result is as long as what was decoded, not the 10 bytes asked for.
  auto a = Bytes({0, 3, 9, 0});
  EXPECT_EQ(PlaneRleDecode(a.data(), a.size(), 10), Bytes({9, 9, 9}));
  // 0xFC is -4 as a signed byte, and a negative control counts literals.
  auto literalCut = Bytes({0xFC, 1, 2});  // promises 4 literals, holds 2
  EXPECT_EQ(PlaneRleDecode(literalCut.data(), literalCut.size(), 10), Bytes({1, 2}));
  // A run count without its value byte adds nothing.
  auto runCut = Bytes({5});
  EXPECT_TRUE(PlaneRleDecode(runCut.data(), runCut.size(), 10).empty());
  // A run of 100 is clipped to the 4 bytes the caller asked for.
  auto tooMuch = Bytes({100, 1});
  EXPECT_EQ(PlaneRleDecode(tooMuch.data(), tooMuch.size(), 4).size(), 4u);
}

namespace {

// Samples range from -100 to 8899, so both signs and both bytes of a sample are exercised.
Grid16 Pattern(int W, int H) {
  Grid16 g{W, H, std::vector<int16_t>(static_cast<size_t>(W) * H)};
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i)
      g.samples[static_cast<size_t>(j) * W + i] =
          static_cast<int16_t>((i * 7 + j * 131) % 9000 - 100 + (i == W - 1 ? 0 : 0));
  // The first and last columns are the same meridian and must hold equal values, because Expected
  // wraps modulo width - 1.
  for (int j = 0; j < H; ++j) g.samples[static_cast<size_t>(j) * W + W - 1] = g.samples[static_cast<size_t>(j) * W];
  return g;
}

// Expected patch: column (x + c * 2^l) wrapping round, row from the south, pole row repeated.
int16_t Expected(const Grid16& g, int x, int y, int l, int r, int c) {
  long long gx = x + (static_cast<long long>(c) << l), gy = y + (static_cast<long long>(r) << l);
  // With 1025 columns, column 72 of the level 4 tile at x = 0 lies at 1152 and wraps to 128.
  // Column 1024 itself is still inside and is not wrapped.
  int col = gx > g.width - 1 ? static_cast<int>(gx % (g.width - 1)) : static_cast<int>(gx);
  int south = static_cast<int>(std::min<long long>(gy, g.height - 1));
  // The grid stores its northern row first, so south 0 is row 512 of 513.
  return g.at(col, g.height - 1 - south);
}

}  // namespace

TEST(GridFiles, RawGridRoundTripsAndRejectsShortFiles) {
  Grid16 g = Pattern(33, 17);
  auto bytes = EncodeRawGrid(g);
  ASSERT_EQ(bytes.size(), 8u + 2 * 33 * 17);
  // The first sample is -100, or 0xFF9C, so the byte after the 8-byte header is 0xFF.
  EXPECT_EQ(bytes[8], static_cast<uint8_t>(static_cast<uint16_t>(g.samples[0]) >> 8));  // high plane first
  EXPECT_EQ(DecodeRawGrid(bytes).samples, g.samples);
  bytes.pop_back();
  EXPECT_THROW(DecodeRawGrid(bytes), std::runtime_error);
}

TEST(GridFiles, TiledTilesHoldTheRawPatchesAtEveryLevel) {
  Grid16 g = Pattern(1025, 513);
  auto bytes = EncodeTiledGrid(g);
  TiledGrid t;
  ASSERT_TRUE(t.parse(bytes));
  EXPECT_EQ(t.width(), 1025);
  EXPECT_EQ(t.blocksAcross(0), 1);
  std::vector<int16_t> tile;
  for (int l = 0; l < kTileLevels; ++l) {
    // Level 0 has 1024 / 128 = 8 tiles across and 512 / 128 = 4 down. Each level halves both but
    // keeps at least one: level 2 is 2 by 1, level 4 is 1 by 1.
    int across = std::max(1, 8 >> l), down = std::max(1, 4 >> l);
    for (int ty = 0; ty < down; ++ty)
      for (int tx = 0; tx < across; ++tx) {
        ASSERT_EQ(t.readTile(l, tx, ty, tile), 0) << l;
        // South-west corner of the tile in full-grid cells: tile (1, 1) of level 1 starts at (256,
        // 256).
        int x = (tx * 128) << l, y = (ty * 128) << l;
        for (int r = 0; r < kTileSize; r += 16)
          for (int c = 0; c < kTileSize; c += 8)
            ASSERT_EQ(tile[r * kTileSize + c], Expected(g, x, y, l, r, c)) << l << " " << tx << " " << ty;
      }
    // Status 2 means there is no such tile, as opposed to 3 for a tile whose data is damaged.
    EXPECT_EQ(t.readTile(l, across + 8, 0, tile), 2);
  }
  EXPECT_EQ(t.sample(1024, 0), g.at(1024, 0));
  EXPECT_EQ(t.sample(517, 300), g.at(517, 300));
  // Damage: a tile offset past the end reads as damaged, never out of bounds.
  auto cut = bytes;
  cut.resize(cut.size() - 50);
  TiledGrid u;
  ASSERT_TRUE(u.parse(cut));
  int last = std::max(1, 4 >> 8) - 1;
  EXPECT_EQ(u.readTile(8, 0, last, tile), 3);
}

TEST(GridFiles, ViewerReadsTiledAndRawFilesAlike) {
  Grid16 g = Pattern(1025, 513);
  // The process id keeps test runs going on at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("geodata-grid-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  WriteFileBytes((dir / "tiled.lan").string(), EncodeTiledGrid(g));
  WriteFileBytes((dir / "raw.lan").string(), EncodeRawGrid(g));
  globe::ElevationSource tiled, raw;
  ASSERT_TRUE(tiled.Open((dir / "tiled.lan").string()));
  ASSERT_TRUE(raw.Open((dir / "raw.lan").string()));
  EXPECT_TRUE(tiled.IsTiled());
  EXPECT_FALSE(raw.IsTiled());
  EXPECT_EQ(tiled.FullWidth(), 1025);
  std::vector<uint16_t> a(kTilePlane), b(kTilePlane);
  for (int l = 0; l < 3; ++l)
    for (int y = 0; y < 512; y += 128 << l)
      for (int x = 0; x < 1024; x += 128 << l) {
        ASSERT_EQ(tiled.ReadPatch(x, y, l, a.data()), globe::ElevationSource::PatchResult::Present);
        raw.ReadPatch(x, y, l, b.data());
        ASSERT_EQ(a, b) << l << " " << x << " " << y;
      }
  tiled.Close();
  raw.Close();
  std::filesystem::remove_all(dir);
}

TEST(ArcFile, RecordsAreWalkedUntilTheDataEnds) {
  ByteWriter w;
  // A record is a point count, a code and then x, y pairs. The group is the thousands of the code,
  // so 2001 is in group 2.
  w.i16(2), w.i16(2001), w.i16(100), w.i16(-200), w.i16(300), w.i16(400);
  w.i16(0), w.i16(7000);  // empty record
  w.i16(1), w.i16(6000), w.i16(5), w.i16(6);
  w.i16(9), w.i16(1000), w.i16(1);  // claims more points than remain
  auto recs = ParseArcFile(w.data());
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].group(), 2);
  EXPECT_EQ(recs[0].box.minY, -200);
  EXPECT_EQ(recs[0].box.maxX, 300);
  // The empty record keeps its place, so the record after it still has index 2.
  EXPECT_TRUE(recs[1].box.empty());
  EXPECT_EQ(recs[2].points.size(), 1u);
}

TEST(Pn2, ReadsAbsoluteAndRelativeNodesAndRejectsTruncation) {
  // version 2, 1 shape, no colour; outer ring of feature 7: node (1 deg N, 2 deg E) + 2 offsets.
  auto b = Bytes({2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 120, 0, 240, 0, 2, 0x0C, 0, 0xF4, 0x0C});
  auto shapes = ParsePn2(b);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].feature, 7u);
  EXPECT_EQ(shapes[0].flag, 2);
  ASSERT_EQ(shapes[0].points.size(), 3u);
  EXPECT_DOUBLE_EQ(shapes[0].points[0].lat, 1.0);
  EXPECT_DOUBLE_EQ(shapes[0].points[0].lon, 2.0);
  EXPECT_DOUBLE_EQ(shapes[0].points[1].lat, 1.1);
  // Nodes are in 1/120 degree: 120 is 1.0 and the offset 0x0C is 0.1. 0xF4 is -12, and 0.9 shows
  // that each offset counts from the absolute node; from the previous point it would give 1.0.
  EXPECT_DOUBLE_EQ(shapes[0].points[2].lat, 0.9);
  EXPECT_DOUBLE_EQ(shapes[0].points[2].lon, 2.1);
  b.pop_back();
  EXPECT_THROW(ParsePn2(b), std::runtime_error);
  b[0] = 1;
  EXPECT_THROW(ParsePn2(b), std::runtime_error);
}

TEST(Tables, SiteAndCountryFilesParseAndRejectTruncation) {
  ByteWriter s;
  s.i32(1), s.i32(1);
  s.cstr("France");
  s.i32(1);
  s.cstr("Paris"), s.u8(0), s.i16(8142), s.i16(392), s.i16(42), s.i32(2138551);
  s.u8(0);
  SiteFile f = ParseSiteFile(s.data());
  ASSERT_EQ(f.groups.size(), 1u);
  EXPECT_EQ(f.groups[0].places[0].name, "Paris");
  EXPECT_EQ(f.groups[0].places[0].lat, 8142);
  EXPECT_EQ(f.groups[0].places[0].population, 2138551);
  auto cut = s.data();
  // Takes the closing byte and three bytes of the population, so the cut falls inside a field.
  cut.resize(cut.size() - 4);
  EXPECT_THROW(ParseSiteFile(cut), std::runtime_error);

  ByteWriter c;
  c.i32(1);
  c.cstr("World"), c.cstr(""), c.cstr("b"), c.cstr("o");
  // The last two floats are the latitude and the longitude.
  for (float v : {7.0f, 5.0f, 1.0f, 0.5f, -0.25f}) c.f32(v);
  auto cs = ParseCountryFile(c.data());
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].background, "b");
  EXPECT_FLOAT_EQ(cs[0].lat, 0.5f);
  EXPECT_FLOAT_EQ(cs[0].lon, -0.25f);
  auto cc = c.data();
  cc.resize(cc.size() - 1);
  EXPECT_THROW(ParseCountryFile(cc), std::runtime_error);
}
