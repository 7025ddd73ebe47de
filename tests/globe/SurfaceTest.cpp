/*
 * Checks the steps that turn coded elevation samples into globe texture pixels, using small
 * hand-made tiles with known results. A 16-bit code is unpacked to a class and altitude, the
 * packed value indexes the colour table, relief gives each texel a shade, and the composer joins
 * colour, opacity and shade in the texture's pixel format. The order matters in the composer test:
 * the colour table is built first because its shading switches are passed on to the relief step.
 * Interpolation between levels and the choice of pixel format are tested on their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "globe/surface/ReliefShade.h"
#include "globe/surface/SamplePacking.h"
#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceSample.h"
#include "globe/surface/TexelComposer.h"
#include "globe/surface/TileTexture.h"

namespace globe {
namespace {

// Theme colours with distinct channels: colour k = (10k+5, 200-10k, 3k) as COLORREF.
std::array<uint32_t, 18> Theme() {
  std::array<uint32_t, 18> t{};
  // Red stays within 5..175, green within 30..200 and blue within 0..51, so no channel spills into
  // its neighbour. For k = 7 the channels are 75, 130 and 21.
  for (uint32_t k = 0; k < 18; ++k) t[k] = (10 * k + 5) | (200 - 10 * k) << 8 | (3 * k) << 16;
  return t;
}
SurfaceColour ThemeColour(int k, uint8_t opacity) {
  const uint32_t c = Theme()[k];
  // The casts keep the low byte of each shift, which takes red, green and blue from the lowest
  // byte upwards.
  return {opacity, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
}

TEST(SurfaceColourTable, StopsLakesAndClasses) {
  SurfaceColourTable table;
  // Land gets opacity 200. The sea gets 120, and so do lakes, although their colour is fixed.
  table.Build(Theme(), 200, 120, kShadeLand | kShadeOcean);
  struct Case {
    const char* what;
    SurfaceClass cls;
    int altitude;
    SurfaceColour expect;
  } cases[] = {
      {"land 0 m is the 0 m stop exactly", SurfaceClass::Land, 0, ThemeColour(7, 200)},
      {"land -100 m stop", SurfaceClass::Land, -100, ThemeColour(8, 200)},
      {"land 9000 m stop", SurfaceClass::Land, 9000, ThemeColour(0, 200)},
      {"land above 9000 m holds the top colour", SurfaceClass::Land, 12000, ThemeColour(0, 200)},
      {"second land class ramps like land", SurfaceClass::LandAlt, 200, ThemeColour(6, 200)},
      {"lake ignores the theme", SurfaceClass::Lake, 500, {120, 80, 160, 239}},
      {"lake below sea level", SurfaceClass::Lake, -28, {120, 80, 160, 239}},
      {"sea 0 m stop", SurfaceClass::Sea, 0, ThemeColour(10, 120)},
      {"sea -11000 m stop", SurfaceClass::Sea, -11000, ThemeColour(17, 120)},
      {"sea -7000 m stop", SurfaceClass::Sea, -7000, ThemeColour(16, 120)},
  };
  for (const auto& c : cases) EXPECT_EQ(table[PackSample(c.cls, c.altitude)], c.expect) << c.what;

  // Halfway between the 0 m and 200 m stops: truncate((a + (b - a) / 2) * 255.5).
  const SurfaceColour mid = table[PackSample(SurfaceClass::Land, 100)];
  const auto chan = [](uint32_t colorref, int shift) { return float((colorref >> shift) & 0xFF) / 255.0f; };
  const float a = chan(Theme()[7], 0), b = chan(Theme()[6], 0);
  // With red 75 at 0 m and 65 at 200 m, the midpoint is 70 / 255 * 255.5 = 70.1, which truncates
  // to 70.
  EXPECT_EQ(mid.red, uint8_t((a + 0.5f * (b - a)) * 255.5f));
  // Below -500 m the first segment is extrapolated and clamped to the byte range.
  const SurfaceColour deep = table[PackSample(SurfaceClass::Land, -4096)];
  EXPECT_EQ(deep.opacity, 200);
}

TEST(SurfaceSample, CodesPackByClass) {
  struct Case {
    uint16_t code;
    SurfaceClass cls;
    int altitude;
  } cases[] = {
      {4097, SurfaceClass::Land, 1},    {0, SurfaceClass::Land, -4096},
      {20452, SurfaceClass::Lake, -28}, {0x8000 + 4096 + 300, SurfaceClass::LandAlt, 300},
      {0xFFFF, SurfaceClass::Sea, -1},  {0xC000, SurfaceClass::Sea, -16384},
  };
  for (const auto& c : cases) {
    const uint32_t p = PackCode(c.code);
    EXPECT_EQ(ClassOfPacked(p), c.cls) << c.code;
    EXPECT_EQ(AltitudeOfPacked(p), c.altitude) << c.code;
    // Each class owns 32768 consecutive slots, and adding 16384 keeps the offset non-negative:
    // altitude -16384 is slot 0 of its class and -1 is slot 16383.
    EXPECT_EQ(p, uint32_t(c.cls) * 32768 + uint32_t(c.altitude + 16384));
  }
}

std::vector<uint32_t> FlatTile(SurfaceClass cls, int altitude) {
  return std::vector<uint32_t>(kTileSamples, PackSample(cls, altitude));
}

TEST(ReliefShade, FlatSlopedAndSwitchedOff) {
  auto relief = std::make_unique<ReliefTile>();
  auto tile = FlatTile(SurfaceClass::Land, 100);
  ComputeRelief(tile.data(), 0, true, true, relief.get());
  // Flat ground faces straight up: n . L = sin 60 degrees.
  EXPECT_EQ(relief->shade[0], uint8_t(0.8660254f * 255.01f));
  EXPECT_NEAR(relief->normal[5].y, 1.0f, 1e-6f);
  EXPECT_EQ(relief->normalY[5], 255);

  // Ground rising to the east (h grows with the column) turns away from a light in +x.
  for (int j = 0; j < kTileSize; ++j)
    for (int i = 0; i < kTileSize; ++i) tile[j * kTileSize + i] = PackSample(SurfaceClass::Land, 2 * i);
  ComputeRelief(tile.data(), 0, true, true, relief.get());
  // 220 is the flat-ground value, 0.8660254 * 255.01 = 220.8 truncated, so anything lower means
  // the slope lost light.
  EXPECT_LT(relief->shade[64 * 128 + 64], 220);

  // Shading off for land: every land texel is unshaded, sea still shaded.
  ComputeRelief(tile.data(), 0, false, true, relief.get());
  // The tile still holds the eastward slope, so 255 here comes from the switch and not from flat
  // ground. The indices cover three corners and the middle.
  for (int t : {0, 127, 64 * 128 + 64, 128 * 128 - 1}) EXPECT_EQ(relief->shade[t], 255);
  auto sea = FlatTile(SurfaceClass::Sea, -3000);
  ComputeRelief(sea.data(), 0, false, true, relief.get());
  EXPECT_EQ(relief->shade[10], 220);
  ComputeRelief(sea.data(), 0, true, false, relief.get());
  EXPECT_EQ(relief->shade[10], 255);
}

TEST(TexelComposer, FormatsAndPlainRampWhenUnshaded) {
  struct Case {
    gfx::Format format;
    uint8_t shade;
    uint32_t expect;
  } cases[] = {
      // opacity 0xC8, colour (0xF0, 0x80, 0x10): channels go through x 255 >> 8.
      {gfx::Format::A8R8G8B8, 255, 0xC8EF7F0Fu},
      {gfx::Format::A4R4G4B4, 255, 0xCE70u},
      {gfx::Format::R5G6B5, 255, (0xEFu >> 3) << 11 | (0x7Fu >> 2) << 5 | (0x0Fu >> 3)},
      // shade 128: channel x 128 / 255 first.
      {gfx::Format::A8R8G8B8, 128,
       0xC8000000u | (0xF0u * 128 / 255 * 255 >> 8) << 16 | (0x80u * 128 / 255 * 255 >> 8) << 8 |
           (0x10u * 128 / 255 * 255 >> 8)},
  };
  // For 0xF0 at full shade, 240 * 255 >> 8 = 239 = 0xEF. Opacity skips this scaling, so 0xC8
  // arrives unchanged in the 32-bit format.
  for (const auto& c : cases) EXPECT_EQ(ComposeTexel(0xC8, 0xF0, 0x80, 0x10, c.shade, c.format), c.expect);

  SurfaceColourTable table;
  // Flags of 0 switch off both kinds of shading, so the relief below yields 255 and the texels
  // must show the plain ramp.
  table.Build(Theme(), 255, 255, 0);
  auto tile = FlatTile(SurfaceClass::Land, 0);
  tile[kTileSize * 128 + 3] = PackSample(SurfaceClass::Lake, 10);  // northern row = texture row 0
  auto relief = std::make_unique<ReliefTile>();
  ComputeRelief(tile.data(), 0, table.ShadeLand(), table.ShadeOcean(), relief.get());
  std::vector<uint32_t> texels(128 * 128, 0xDEADBEEF);
  ComposeTexels(tile.data(), relief->shade, table, gfx::Format::A8R8G8B8, 0, 128, texels.data(), 128 * 4);
  const SurfaceColour stop = ThemeColour(7, 255);
  EXPECT_EQ(texels[5], ComposeTexel(255, stop.red, stop.green, stop.blue, 255, gfx::Format::A8R8G8B8));
  EXPECT_EQ(texels[3], ComposeTexel(255, 80, 160, 239, 255, gfx::Format::A8R8G8B8));
  // Row ranges: only rows 10..19 are written.
  std::vector<uint16_t> small(128 * 128, 0x1234);
  // The pointer is the start of the whole texture even when the range begins at row 10, the end
  // row is excluded, and the last argument is the row pitch in bytes.
  ComposeTexels(tile.data(), relief->shade, table, gfx::Format::A4R4G4B4, 10, 20, small.data(), 128 * 2);
  EXPECT_EQ(small[9 * 128], 0x1234);
  // Opacity 255 puts 0xF in the top four bits, so a written texel can't equal the 0x1234 filler.
  EXPECT_NE(small[10 * 128], 0x1234);
  EXPECT_EQ(small[20 * 128], 0x1234);
}

TEST(SamplePacking, FinerLevelsInterpolateAndRetag) {
  std::vector<uint16_t> coarse(kTileSamples, MakeCode(SurfaceClass::Land, 100));
  coarse[1] = MakeCode(SurfaceClass::Land, 300);
  coarse[2] = MakeCode(SurfaceClass::Sea, -300);
  coarse[3] = MakeCode(SurfaceClass::Land, 100);
  coarse[4] = kOpenSeaCode;
  coarse[5] = MakeCode(SurfaceClass::Lake, -28);
  std::vector<uint16_t> fine(kTileSamples);
  InterpolateFiner(coarse.data(), 0, 0, 0, fine.data());
  EXPECT_EQ(fine, coarse);  // shift 0 is the coarse patch itself
  // With shift 1, even fine columns repeat coarse column i / 2 and odd ones lie midway between
  // two, so fine[5] lies between coarse[2] and coarse[3].
  InterpolateFiner(coarse.data(), 0, 0, 1, fine.data());
  EXPECT_EQ(fine[0], MakeCode(SurfaceClass::Land, 100));
  EXPECT_EQ(fine[1], MakeCode(SurfaceClass::Land, 200));  // halfway 100..300
  EXPECT_EQ(fine[2], MakeCode(SurfaceClass::Land, 300));
  EXPECT_EQ(fine[4], MakeCode(SurfaceClass::Sea, -300));
  EXPECT_EQ(fine[5], MakeCode(SurfaceClass::Sea, -100));   // halfway -300..100 next to sea: sea
  EXPECT_EQ(fine[9], kOpenSeaCode);                        // halfway open sea (-1) .. lake -28
  EXPECT_EQ(fine[10], MakeCode(SurfaceClass::Lake, -28));  // on the lake corner: stays a lake
}

TEST(TileTexture, FormatFollowsFreeTextureMemory) {
  // Threshold for 9 levels: (11 * 8 * 11 + 128) * 655360 / 8 bytes.
  const uint32_t need = (11 * 8 * 11 + 128) * 655360u / 8;
  // The threshold is inclusive: exactly this much memory still selects 32-bit texels, and one byte
  // less drops to 16-bit.
  EXPECT_EQ(ChooseTileFormat(need, 9), gfx::Format::A8R8G8B8);
  EXPECT_EQ(ChooseTileFormat(need - 1, 9), gfx::Format::A4R4G4B4);
}

}  // namespace
}  // namespace globe
