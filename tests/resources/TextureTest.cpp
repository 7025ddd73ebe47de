#include <gtest/gtest.h>

#include <cstring>

#include "JpegFixtures.h"
#include "TempDir.h"
#include "platform/gfx/MemoryResources.h"
#include "platform/gfx/RecordingDevice.h"
#include "resources/JpegImage.h"
#include "resources/Textures.h"

namespace {

struct TextureFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<ScopedCurrentDir> cwd;
  std::unique_ptr<gfx::RecordingDevice> device;
  void SetUp() override {
    cwd = std::make_unique<ScopedCurrentDir>(dir.path());
    gfx::PresentParameters params;
    params.backBufferWidth = 64;
    params.backBufferHeight = 64;
    gfx::DeviceCaps caps;
    caps.maxTextureWidth = caps.maxTextureHeight = 2048;
    device = std::make_unique<gfx::RecordingDevice>(params, caps, 64u << 20,
                                                    gfx::DisplayMode{64, 64, 60, gfx::Format::X8R8G8B8});
    gfx::SetCurrentDevice(device.get());
  }
  void TearDown() override { gfx::SetCurrentDevice(nullptr); }

  static std::vector<uint16_t> Texels16(gfx::Texture* t, uint32_t level) {
    const auto& l = static_cast<gfx::MemoryTexture*>(t)->GetLevel(level);
    std::vector<uint16_t> out;
    for (uint32_t y = 0; y < l.height; ++y)
      for (uint32_t x = 0; x < l.width; ++x) {
        uint16_t v;
        std::memcpy(&v, &l.bytes[size_t(y) * size_t(l.pitch) + 2 * x], 2);
        out.push_back(v);
      }
    return out;
  }
};

TEST_F(TextureFixture, AnyExtensionLoadsTheJpegOfTheSameStem) {
  WriteBytes(dir.path() / "pack" / "button.jpg", EncodeJpeg(8, 4, 3, [](int, int, int c) {
               return (unsigned char)(c == 0 ? 200 : c == 1 ? 100 : 50);
             }));
  RgbImage image;
  ASSERT_TRUE(LoadJpegImage("pack\\button.bmp", &image));
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.pixels.size(), 8u * 4u * 3u);
  EXPECT_NEAR(image.pixels[3 * 7], 200, 3);
  EXPECT_NEAR(image.pixels[3 * 7 + 1], 100, 3);
  EXPECT_NEAR(image.pixels[3 * 7 + 2], 50, 3);
  EXPECT_FALSE(LoadJpegImage("pack\\button", &image));
  EXPECT_FALSE(LoadJpegImage((std::string(256, 'a') + ".jpg").c_str(), &image));
  EXPECT_FALSE(LoadJpegImage("pack\\missing.jpg", &image));
}

TEST_F(TextureFixture, GreyscaleJpegEqualsColourJpegWithEqualChannels) {
  auto grey = [](int x, int y, int) { return (unsigned char)((x * 16 + y * 8) & 0xFF); };
  WriteBytes(dir.path() / "grey.jpg", EncodeJpeg(16, 16, 1, grey));
  WriteBytes(dir.path() / "colour.jpg", EncodeJpeg(16, 16, 3, grey));
  RgbImage g, c;
  ASSERT_TRUE(LoadJpegImage("grey.jpg", &g));
  ASSERT_TRUE(LoadJpegImage("colour.jpg", &c));
  EXPECT_EQ(g.pixels, c.pixels);
  TexturePtr tg = LoadColorTexture("grey.jpg", 1, gfx::Format::R5G6B5);
  TexturePtr tc = LoadColorTexture("colour.jpg", 1, gfx::Format::R5G6B5);
  ASSERT_TRUE(tg && tc);
  EXPECT_EQ(Texels16(tg.get(), 0), Texels16(tc.get(), 0));
  gfx::SurfaceDesc desc;
  tg->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.pool, gfx::Pool::Default);
  EXPECT_EQ(device->LiveResources(), 2u);  // the staging copies are gone
}

TEST_F(TextureFixture, AlphaTextureFollowsRedChannelAndInvertFlag) {
  WriteBytes(dir.path() / "white.jpg", EncodeJpeg(8, 8, 3, [](int, int, int) { return 255; }));
  WriteBytes(dir.path() / "black.jpg", EncodeJpeg(8, 8, 3, [](int, int, int) { return 0; }));
  struct Case {
    const char* name;
    uint32_t invert;
    uint16_t texel;
  } cases[] = {{"white.jpg", 1, 0x0FFF}, {"black.jpg", 1, 0xFFFF}, {"white.jpg", 0, 0xFFFF}, {"black.jpg", 2, 0x0FFF}};
  for (const Case& c : cases) {
    TexturePtr t = LoadAlphaTexture(c.name, 1, gfx::Format::A4R4G4B4, c.invert);
    ASSERT_TRUE(t) << c.name;
    for (uint16_t v : Texels16(t.get(), 0)) ASSERT_EQ(v, c.texel) << c.name << " invert " << c.invert;
  }
}

TEST_F(TextureFixture, BandTextureRows) {
  TexturePtr t = MakeBandTexture(4, 1, gfx::Format::A4R4G4B4);
  ASSERT_TRUE(t);
  std::vector<uint16_t> texels = Texels16(t.get(), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(texels[size_t(y * 4 + x)], (y == 0 || y == 3) ? 0x0FFF : 0xFFFF);
}

TEST_F(TextureFixture, MipChainIsFilledDownToOneTexel) {
  struct Case {
    gfx::Format format;
    uint32_t bytes;
  } cases[] = {{gfx::Format::A4R4G4B4, 2}, {gfx::Format::A8R8G8B8, 4}};
  for (const Case& c : cases) {
    TexturePtr t = MakeTexture(256, 256, 0, c.format, gfx::Pool::SystemMem);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->LevelCount(), 9u);
    gfx::LockedRect lr;
    ASSERT_TRUE(gfx::Succeeded(t->LockRect(0, &lr, nullptr, 0)));
    // Checkerboard of two colours whose per-channel average is exact.
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 0; x < 256; ++x) {
        unsigned char* p = static_cast<unsigned char*>(lr.bits) + y * uint32_t(lr.pitch) + x * c.bytes;
        uint32_t v = ((x + y) & 1) ? (c.bytes == 2 ? 0x8462u : 0x80402010u) : (c.bytes == 2 ? 0x0000u : 0x00000000u);
        std::memcpy(p, &v, c.bytes);
      }
    t->UnlockRect(0);
    BuildMipChain(t.get());
    uint32_t expected = c.bytes == 2 ? 0x4231u : 0x40201008u;
    for (uint32_t level = 1; level < 9; ++level) {
      const auto& l = static_cast<gfx::MemoryTexture*>(t.get())->GetLevel(level);
      uint32_t v = 0;
      std::memcpy(&v, l.bytes.data(), c.bytes);
      EXPECT_EQ(v, expected) << "level " << level;
      std::memcpy(&v, &l.bytes[size_t(l.height - 1) * size_t(l.pitch) + (l.width - 1) * c.bytes], c.bytes);
      EXPECT_EQ(v, expected) << "level " << level;
    }
  }
}

// Every texel differs and the channel sums carry past a channel's width, so a filter that
// reads the wrong texels, mixes channels or rounds otherwise gives other values. Expected levels
// are worked out channel by channel (sum of the 2 x 2 block, divided by 4, rounded down).
TEST_F(TextureFixture, MipLevelsAverageTheirOwnTwoByTwoBlocks) {
  constexpr uint32_t kUntouched = 0x5A5A5A5A;
  struct Case {
    const char* what;
    gfx::Format format;
    uint32_t width, height;
    std::vector<uint32_t> top;
    std::vector<std::vector<uint32_t>> below;  // the levels under the top one, in order
  } cases[] = {
      {"8 x 4: the chain stops once a side is one texel, the 1 x 1 level is left alone",
       gfx::Format::A8R8G8B8,
       8,
       4,
       {0x52E6B438, 0xF2A74DE4, 0x269E0D37, 0x6513270E, 0xA6A3A450, 0x0C5C7FD0, 0x128B2F33, 0xD23F0824,
        0x892F902B, 0x1818E811, 0x5D9DC9F8, 0x9531985D, 0x0ED90475, 0xE8E25D94, 0x81E74EF5, 0x36F675CC,
        0x099950D8, 0x1600A35A, 0x6F03675A, 0x6B0D549B, 0x11E20B8F, 0x3D9C1724, 0x1738F7D9, 0x8D116ECE,
        0x6CAD4A26, 0x0F21DDB6, 0xD3AC94AF, 0x90C192CF, 0x1FB17C23, 0xF28C105D, 0x39263059, 0xA170B338},
       {{0x79759E56, 0x5F5F6566, 0x6AAE618A, 0x66A93E86,  //
         0x26598683, 0x8F5F789C, 0x57AE2B4C, 0x5F37928E},
        {0x63638076, 0x618F577A},
        {kUntouched}}},
      {"6 x 6: the odd 3 x 3 level's last row and column do not reach the 1 x 1 level",
       gfx::Format::A4R4G4B4,
       6,
       6,
       {0xA09F, 0x953F, 0xF29D, 0x0FD6, 0x93BD, 0x95E6,  //
        0x658C, 0x0CB1, 0xF9EB, 0x3898, 0x0BEC, 0x8E81,  //
        0xDBC4, 0x2217, 0x4A23, 0x6B4C, 0x24ED, 0x8A6A,  //
        0x1E27, 0x9227, 0x4EF8, 0x8F6D, 0xD0ED, 0xAE97,  //
        0x2E44, 0x1A61, 0x94E3, 0x923A, 0xA38F, 0x3018,  //
        0x5F55, 0x18F1, 0x8C38, 0xB64C, 0x1012, 0x907A},
       {{0x657A, 0x88B9, 0x68B8,  //
         0x6746, 0x5C69, 0x87AA,  //
         0x2B72, 0x9668, 0x5048},
        {0x6878}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t bytes = c.format == gfx::Format::A4R4G4B4 ? 2 : 4;
    TexturePtr t = MakeTexture(c.width, c.height, 0, c.format, gfx::Pool::SystemMem);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->LevelCount(), c.below.size() + 1);
    for (uint32_t level = 0; level < t->LevelCount(); ++level) {
      gfx::LockedRect lr;
      ASSERT_TRUE(gfx::Succeeded(t->LockRect(level, &lr, nullptr, 0)));
      gfx::SurfaceDesc desc;
      t->GetLevelDesc(level, &desc);
      for (uint32_t y = 0; y < desc.height; ++y)
        for (uint32_t x = 0; x < desc.width; ++x) {
          const uint32_t v = level == 0 ? c.top[y * desc.width + x] : kUntouched;
          std::memcpy(static_cast<unsigned char*>(lr.bits) + y * uint32_t(lr.pitch) + x * bytes, &v, bytes);
        }
      t->UnlockRect(level);
    }
    BuildMipChain(t.get());
    for (uint32_t level = 1; level < t->LevelCount(); ++level) {
      const auto& l = static_cast<gfx::MemoryTexture*>(t.get())->GetLevel(level);
      std::vector<uint32_t> got;
      for (uint32_t y = 0; y < l.height; ++y)
        for (uint32_t x = 0; x < l.width; ++x) {
          uint32_t v = 0;
          std::memcpy(&v, &l.bytes[size_t(y) * size_t(l.pitch) + x * bytes], bytes);
          got.push_back(v);
        }
      std::vector<uint32_t> expected = c.below[level - 1];
      if (bytes == 2)
        for (uint32_t& v : expected) v &= 0xFFFF;
      EXPECT_EQ(got, expected) << "level " << level;
    }
  }
}

TEST_F(TextureFixture, FailuresGiveNoTexture) {
  WriteText(dir.path() / "bad.jpg", "not a jpeg at all");
  EXPECT_EQ(LoadColorTexture("bad.jpg", 1, gfx::Format::R5G6B5), nullptr);
  EXPECT_EQ(LoadAlphaTexture("missing.jpg", 1, gfx::Format::A4R4G4B4, 0), nullptr);
  std::vector<unsigned char> good = EncodeJpeg(32, 32, 3, [](int x, int, int) { return (unsigned char)x; });
  for (size_t cut : {size_t(2), size_t(20), good.size() / 2, good.size() - 2}) {
    RgbImage image;
    // A cut file either fails or decodes to the full size; never more.
    if (DecodeJpeg(good.data(), cut, &image)) {
      EXPECT_EQ(image.pixels.size(), 32u * 32u * 3u) << cut;
    }
  }
  gfx::SetCurrentDevice(nullptr);
  EXPECT_EQ(MakeBandTexture(4, 1, gfx::Format::A4R4G4B4), nullptr);
}

}  // namespace
