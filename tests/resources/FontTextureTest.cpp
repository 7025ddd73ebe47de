/*
 * Checks how a font is packed into a texture atlas and how text becomes textured quads. A fake
 * rasterizer supplies glyphs of predictable size, so rectangles and vertices can be worked out by
 * hand, and a recording device keeps the draws for inspection. The drawing tests open a scene,
 * clear the records, draw, and then read back the vertex bytes. The last test uses the default
 * rasterizer in place of the fake, so its checks on glyph shape are looser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/font/GlyphAtlasRasterizer.h"
#include "platform/gfx/RecordingDevice.h"
#include "resources/FontTexture.h"

namespace {

// Every glyph is `size / 2` wide (wider for "W") and `size` high; drawing paints the cell's
// top-left pixel with a blue byte equal to the character.
class FakeRasterizer : public font::GlyphAtlasRasterizer {
 public:
  // Accepts every size and logs it, so sizesTried shows how the font searched for one that fits.
  // It must run before Measure, which works from size_.
  bool CreateFont(const char*, uint32_t pointSize, int, bool) override {
    size_ = int(pointSize);
    sizesTried.push_back(pointSize);
    return true;
  }
  void Measure(unsigned char c, int* w, int* h) override {
    *w = c == 'W' ? size_ : size_ / 2;
    *h = size_;
  }
  // Starts with the blue byte at 0 everywhere, so an atlas texel with non-zero alpha can come only
  // from DrawGlyph. The width is kept as the row stride.
  bool BeginCanvas(int w, int h) override {
    width_ = w;
    canvas_.assign(size_t(w) * size_t(h), 0xFF000000u);
    return true;
  }
  // The character code lands in the low byte, which is blue. The position must lie inside the
  // canvas given to BeginCanvas.
  void DrawGlyph(unsigned char c, int x, int y) override { canvas_[size_t(y) * size_t(width_) + size_t(x)] = c; }
  // The pointer holds until the next BeginCanvas, which may reallocate the pixels.
  const uint32_t* Canvas() const override { return canvas_.data(); }
  std::vector<uint32_t> sizesTried;

 private:
  int size_ = 0, width_ = 0;
  std::vector<uint32_t> canvas_;
};

// The back buffer is 4:3, for example 800 x 600. Its width matters to the drawing tests because
// screen text is scaled with it.
std::unique_ptr<gfx::RecordingDevice> MakeDevice(uint32_t width, uint32_t maxTexture = 4096) {
  gfx::PresentParameters params;
  params.backBufferWidth = width;
  params.backBufferHeight = width * 3 / 4;
  gfx::DeviceCaps caps;
  caps.maxTextureWidth = caps.maxTextureHeight = maxTexture;
  return std::make_unique<gfx::RecordingDevice>(params, caps, 64u << 20,
                                                gfx::DisplayMode{width, width * 3 / 4, 60, gfx::Format::X8R8G8B8});
}

TEST(FontTextureLayout, RowsExtraPixelAfterIAndAlphaConversion) {
  auto device = MakeDevice(800);
  FakeRasterizer r;
  CFontTexture font("Arial", 20, 700, false, device.get(), nullptr, r);
  ASSERT_TRUE(font.HasTexture());
  EXPECT_EQ(font.AtlasWidth(), 512u);
  // Size 20 fits at once, so no smaller size is tried.
  EXPECT_EQ(r.sizesTried, std::vector<uint32_t>{20});
  // 'h' (10 wide) is followed by 'i' with one pixel gap; 'j' starts one pixel further still.
  EXPECT_EQ(font.GlyphRect('i')[0], font.GlyphRect('h')[2] + 1);
  EXPECT_EQ(font.GlyphRect('j')[0], font.GlyphRect('i')[2] + 2);
  // The gaps above mean something only if both glyphs are in the same row.
  EXPECT_EQ(font.GlyphRect('j')[1], font.GlyphRect('i')[1]);
  // Row breaks: no rectangle reaches past the atlas edge; the next row starts cy + 1 lower.
  for (int c = 32; c < 256; ++c) ASSERT_LE(font.GlyphRect(uint8_t(c))[2] + 1, 512) << c;
  EXPECT_FLOAT_EQ(font.GlyphCoords('A')[0], font.GlyphRect('A')[0] / 512.0f);
  EXPECT_EQ(font.LineHeight(), 20);
  EXPECT_FLOAT_EQ(font.GlyphHeightRatio(), 20.0f / 512.0f);
  // The blue byte's upper nibble becomes the alpha of a white texel.
  const int16_t* rectA = font.GlyphRect('A');
  // 'A' is 0x41: the upper nibble 4 gives 4 x 4096 + 0x0FFF = 0x4FFF. The last texel of the top
  // row, checked next, has no glyph pixel and stays white with alpha 0.
  EXPECT_EQ(font.AtlasImage()[size_t(rectA[1]) * 512 + size_t(rectA[0])], ('A' >> 4) * 4096 + 0x0FFF);
  EXPECT_EQ(font.AtlasImage()[511], 0x0FFF);
}

TEST(FontTextureLayout, SizeIsLoweredUntilAllCharactersFitAnd41UsesTheLargeAtlas) {
  auto device = MakeDevice(800);
  // Why 92 is the limit: a cell is 46 + 1 wide and 92 + 1 high, so 21 fit across 1024 and the 224
  // characters from 32 to 255 need 11 rows, 11 x 93 = 1023. At 93 the rows would need 11 x 94 =
  // 1034.
  struct Case {
    uint32_t asked;
    uint32_t atlas;
    uint32_t used;
  } cases[] = {{40, 512, 40}, {41, 1024, 41}, {100, 1024, 92}, {120, 1024, 92}};
  for (const Case& c : cases) {
    FakeRasterizer r;
    CFontTexture font("Arial", c.asked, 400, false, device.get(), nullptr, r);
    EXPECT_EQ(font.AtlasWidth(), c.atlas) << c.asked;
    EXPECT_EQ(font.PointSize(), c.used) << c.asked;
    // The size goes down one point at a time and both ends count: 100 down to 92 is 9 attempts.
    EXPECT_EQ(r.sizesTried.size(), c.asked - c.used + 1) << c.asked;
  }
}

// A dense screen: the glyphs are rasterised at the pixel scale (a larger atlas before any size
// is given up), and screen text covers the same share of a view that many times wider.
TEST(FontTextureLayout, PixelScaleRasterisesLargerGlyphsDrawnAtTheUnscaledSize) {
  struct Case {
    float scale;
    // The size used is asked x scale, for example 20 x 1.5 = 30. A negative scale counts as 1.
    uint32_t asked, used, atlas;
  } cases[] = {{1.0f, 20, 20, 512},  {1.5f, 20, 30, 512},   {2.0f, 24, 48, 1024},
               {2.0f, 40, 80, 1024}, {3.0f, 40, 120, 2048}, {-1.0f, 20, 20, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // The view widens by the same factor as the glyphs, so 1.5 gives 1200 pixels.
    const uint32_t width = uint32_t(800 * (c.scale > 0 ? c.scale : 1));
    auto device = MakeDevice(width);
    FakeRasterizer r;
    CFontTexture font("Arial", c.asked, 700, false, device.get(), nullptr, r, c.scale);
    EXPECT_EQ(font.PointSize(), c.used);
    EXPECT_EQ(font.AtlasWidth(), c.atlas);
    EXPECT_EQ(font.LineHeight(), int(c.used));

    // The baseline: same asked size, no scale, on an 800 pixel view.
    FakeRasterizer plainR;
    auto plainDevice = MakeDevice(800);
    CFontTexture plain("Arial", c.asked, 700, false, plainDevice.get(), nullptr, plainR);
    // Returns the glyph's width, from the x of its first two vertices, and the y of the box's top
    // edge.
    auto glyphWidth = [](CFontTexture& f, gfx::RecordingDevice& d) {
      d.BeginScene();
      d.ClearRecords();
      f.DrawScreenText(10, 10, 0xFFFFFFFF, "A", CFontTexture::BoxFlags(4, 0x80));
      d.EndScene();
      // The box first, then the glyph.
      const gfx::RecordedDraw& box = d.Draws().at(0);
      const gfx::RecordedDraw& glyph = d.Draws().at(1);
      return std::pair{glyph.VertexFloat(1, 0) - glyph.VertexFloat(0, 0), box.VertexFloat(0, 4)};
    };
    const auto [scaledWidth, scaledBoxTop] = glyphWidth(font, *device);
    const auto [plainWidth, plainBoxTop] = glyphWidth(plain, *plainDevice);
    const float k = c.scale > 0 ? c.scale : 1;
    EXPECT_NEAR(scaledWidth, plainWidth * k, 0.02f * plainWidth * k);
    // The text is drawn at y = 10, so 10 minus the box top is the margin above it.
    EXPECT_FLOAT_EQ(10 - scaledBoxTop, (10 - plainBoxTop) * k);  // the box margin, too
  }
}

TEST(FontTextureDraw, QuadsSitBackToBackAndLineFeedsReturnToTheStart) {
  auto device = MakeDevice(2000);  // one atlas texel per screen pixel
  FakeRasterizer r;
  CFontTexture font("Arial", 20, 700, false, device.get(), nullptr, r);
  device->BeginScene();
  device->ClearRecords();
  ASSERT_EQ(font.DrawScreenText(100, 50, 0xFF112233, "AB\nC", 0), gfx::kOk);
  // Three glyphs of two triangles each share one draw; the line feed adds no quad.
  ASSERT_EQ(device->Draws().size(), 1u);
  const gfx::RecordedDraw& d = device->Draws()[0];
  EXPECT_EQ(d.fvf, gfx::kFvfScreenText);
  EXPECT_EQ(d.primitiveCount, 6u);
  EXPECT_EQ(d.textures[0], font.Texture());
  // Arguments are the vertex number and a byte offset: x at 0, y at 4, colour at 16, texture u at
  // 20. Each glyph owns four vertices, so B starts at 4 and C at 8.
  auto vx = [&](uint32_t i) { return d.VertexFloat(i, 0); };
  auto vy = [&](uint32_t i) { return d.VertexFloat(i, 4); };
  // Glyph quads sit half a pixel up and left of the requested position: 100 - 0.5 and 50 - 0.5.
  EXPECT_FLOAT_EQ(vx(0), 99.5f);
  EXPECT_FLOAT_EQ(vy(0), 49.5f);
  EXPECT_FLOAT_EQ(vx(1), 109.5f);  // "A" is 10 texels = 10 pixels wide
  EXPECT_FLOAT_EQ(vy(2), 69.5f);
  EXPECT_FLOAT_EQ(vx(4), vx(1));  // B starts where A ends
  EXPECT_FLOAT_EQ(vx(8), 99.5f);  // C on the next line at the start
  EXPECT_FLOAT_EQ(vy(8), 69.5f);
  EXPECT_FLOAT_EQ(d.VertexFloat(0, 8), 0.9f);
  EXPECT_FLOAT_EQ(d.VertexFloat(0, 12), 11.0f);
  // Vertex 5 belongs to B, so this shows the colour reaching later glyphs too.
  EXPECT_EQ(d.VertexDword(5, 16), 0xFF112233u);
  EXPECT_FLOAT_EQ(d.VertexFloat(1, 20), font.GlyphCoords('A')[2]);
  EXPECT_EQ((std::vector<uint32_t>(d.indices.begin(), d.indices.begin() + 6)),
            (std::vector<uint32_t>{0, 1, 3, 0, 3, 2}));
}

TEST(FontTextureDraw, BackgroundBoxBatchesAndFilterFlag) {
  auto device = MakeDevice(2000);
  FakeRasterizer r;
  CFontTexture font("Arial", 20, 700, false, device.get(), nullptr, r);
  device->BeginScene();
  device->ClearRecords();
  font.DrawScreenText(10, 40, 0xFFFFFFFF, "AB", CFontTexture::BoxFlags(4, 128) | CFontTexture::kLinearFilter);
  ASSERT_EQ(device->Draws().size(), 2u);
  const gfx::RecordedDraw& box = device->Draws()[0];
  EXPECT_EQ(box.textures[0], nullptr);
  // Black, with the box's alpha argument 128 = 0x80 in the top byte.
  EXPECT_EQ(box.VertexDword(0, 16), 0x80000000u);
  // The margin applies above and below, not at the sides: the left edge stays at 10 while the top
  // is 40 - 4 = 36.
  EXPECT_FLOAT_EQ(box.VertexFloat(0, 0), 10.0f);
  EXPECT_FLOAT_EQ(box.VertexFloat(0, 4), 36.0f);
  EXPECT_FLOAT_EQ(box.VertexFloat(3, 0), 29.5f);      // right edge of B
  EXPECT_FLOAT_EQ(box.VertexFloat(3, 4), 59.5f + 4);  // bottom of the glyphs plus the margin
  EXPECT_EQ(device->Draws()[1].textures[0], font.Texture());
  EXPECT_EQ(device->Draws()[1].StageState(0, gfx::TextureStageState::MinFilter), gfx::kTexfLinear);

  device->ClearRecords();
  font.DrawScreenText(0, 0, 0xFFFFFFFF, std::string(150, 'x').c_str(), 0);
  ASSERT_EQ(device->Draws().size(), 2u);
  // A draw holds at most 100 glyphs, so 150 characters become 100 x 2 and 50 x 2 triangles.
  EXPECT_EQ(device->Draws()[0].primitiveCount, 200u);
  EXPECT_EQ(device->Draws()[1].primitiveCount, 100u);

  // Without a device the font can still be constructed, but drawing reports failure.
  CFontTexture noDevice("Arial", 20, 700, false, nullptr, nullptr, r);
  EXPECT_EQ(noDevice.DrawScreenText(0, 0, 0, "A", 0), gfx::kFail);
}

TEST(FontTextureDraw, BuildGlyphQuadsStopsAtTheCount) {
  auto device = MakeDevice(800);
  FakeRasterizer r;
  CFontTexture font("Arial", 20, 700, false, device.get(), nullptr, r);
  GlyphQuadVertex v[20];
  std::memset(v, 0, sizeof v);
  // Marker values: the builder must leave z and diffuse to the caller, which the checks on v[11]
  // confirm.
  for (auto& vertex : v) vertex.z = 7, vertex.diffuse = 0xABCDEF01;
  // The count works both ways: the largest number of characters to build on entry, the number
  // built on return.
  uint32_t count = 3;
  font.BuildGlyphQuads(1.0f, 2.0f, 0.5f, v, "ABCDE", &count);
  EXPECT_EQ(count, 3u);
  // Here y points up, and vertex 1 is below vertex 0, unlike the screen quads, where vertex 1 is
  // to the right.
  EXPECT_FLOAT_EQ(v[1].y, 1.5f);   // bottom = y - height
  EXPECT_FLOAT_EQ(v[2].x, 1.25f);  // 10 wide / 20 high glyph at height 0.5
  EXPECT_FLOAT_EQ(v[4].x, v[2].x);
  EXPECT_EQ(v[11].z, 7.0f);
  EXPECT_EQ(v[11].diffuse, 0xABCDEF01u);
  EXPECT_EQ(v[12].x, 0.0f);  // fourth character untouched
  // A limit above the text length ends at the terminator. The tab still counts and takes vertices
  // 4 to 7, with no width.
  count = 10;
  font.BuildGlyphQuads(0, 0, 1, v, "A\tB", &count);  // a control character: empty quad
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(v[4].x, v[6].x);
}

TEST(FontTextureDevice, SmallMaximumTextureScalesTheAtlasDown) {
  auto device = MakeDevice(800, 256);
  FakeRasterizer r;
  CFontTexture font("Arial", 20, 700, false, device.get(), nullptr, r);
  ASSERT_TRUE(font.HasTexture());
  // The 512 atlas must shrink to the device's limit of 256, hence 256 / 512 = 0.5.
  EXPECT_FLOAT_EQ(font.TextScale(), 0.5f);
  gfx::SurfaceDesc desc;
  font.Texture()->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.width, 256u);
  EXPECT_EQ(desc.pool, gfx::Pool::Managed);
}

TEST(FontTextureQt, ArialAt25PointsFitsTheSmallAtlas) {
  auto device = MakeDevice(1024);
  CFontTexture font("Arial", 25, 700, false, device.get());
  ASSERT_TRUE(font.HasTexture());
  EXPECT_EQ(font.AtlasWidth(), 512u);
  EXPECT_EQ(font.PointSize(), 25u);
  // A range, because the height comes from a real face rather than the fake.
  EXPECT_GE(font.LineHeight(), 30);
  EXPECT_LE(font.LineHeight(), 45);
  // Some texels of "W" are opaque; the euro sign (0x80) has a glyph of its own.
  auto opaqueIn = [&](unsigned char c) {
    // Counts texels of the glyph's rectangle whose 4-bit alpha is above 8; right and bottom edges
    // are exclusive.
    const int16_t* rc = font.GlyphRect(c);
    int n = 0;
    for (int y = rc[1]; y < rc[3]; ++y)
      for (int x = rc[0]; x < rc[2]; ++x) n += (font.AtlasImage()[size_t(y) * 512 + size_t(x)] >> 12) > 8;
    return n;
  };
  EXPECT_GT(opaqueIn('W'), 20);
  EXPECT_GT(opaqueIn(0x80), 10);
  EXPECT_EQ(opaqueIn(' '), 0);

  // A face name that is not installed must still yield a usable texture.
  CFontTexture unknown("No Such Face 123", 25, 400, false, device.get());
  EXPECT_TRUE(unknown.HasTexture());
  CFontTexture big("Arial", 41, 700, false, device.get());
  EXPECT_EQ(big.AtlasWidth(), 1024u);
}

}  // namespace
