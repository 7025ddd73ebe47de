// States, formats and pixels that the recording device and the OpenGL device must agree on.
#include "DeviceConformance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/DeviceState.h"

namespace gfx {
namespace {

// A macro because GTEST_SKIP returns from the function it stands in. It has to be used directly in
// a test body, since inside a helper it would leave only the helper and the test would run on.
#define REQUIRE_PIXELS() \
  if (!target_->DrawsPixels()) GTEST_SKIP() << "this device does not rasterize"

// googletest constructs a new fixture for each test, so SetUp runs again and asks for a target
// each time. The tests set only the states they change and lean on the defaults for the rest, so a
// target that handed over an already used device would break them.
class DeviceConformance : public ::testing::Test {
 protected:
  // Without a device the test is skipped with the target's own reason. A skip in SetUp keeps the
  // test body from running, which is why the bodies use dev_ without a null check.
  void SetUp() override {
    target_ = MakeConformanceTarget();
    dev_ = target_->Device();
    if (!dev_) GTEST_SKIP() << target_->SkipReason();
  }
  // Copies the whole back buffer, row by row from the top, one 32-bit value per pixel. The check
  // is an EXPECT because ASSERT macros need a function returning void. The vector starts out
  // zeroed, so after a failed read the pixels would look black unless the device wrote some.
  std::vector<uint32_t> Read() {
    std::vector<uint32_t> px(kBackBufferWidth * kBackBufferHeight);
    EXPECT_EQ(dev_->ReadBackBuffer(px.data(), kBackBufferWidth, kBackBufferHeight), kOk);
    return px;
  }
  // Drops the top byte, so tests compare 0xRRGGBB and the alpha left in the back buffer does not
  // matter. There is no bounds check: x and y must lie inside the back buffer.
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[y * kBackBufferWidth + x] & 0xFFFFFF; }

  // Plain, unlit, unblended, depth-free drawing of screen-space vertices.
  void FlatStates() {
    // A fresh device has lighting, the depth test and counter-clockwise culling switched on, so
    // each has to be turned off here. A test that needs one of them back must set it after this
    // call.
    dev_->SetRenderState(RenderState::Lighting, 0);
    dev_->SetRenderState(RenderState::ZEnable, 0);
    dev_->SetRenderState(RenderState::CullMode, kCullNone);
    dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
  }

  // Vertices go to the device as raw memory with sizeof(ScreenVertex) as the stride, so the field
  // order must match kFvfScreenText: position with rhw, then colour, then one pair of texture
  // coordinates.
  struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
  };
  // Covers pixels [x0,x1) x [y0,y1) exactly when drawn with the half-pixel convention.
  static void Quad(ScreenVertex* v, float x0, float y0, float x1, float y1, uint32_t color) {
    // Pixel centres lie on whole coordinates, so the edges move half a pixel up and left to fall
    // between centres. With x0 = 10 and x1 = 30 the quad runs from 9.5 to 29.5 and takes in the
    // centres 10 to 29.
    const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
    // The order is that of a two-triangle strip: top left, top right, bottom left, bottom right.
    // Drawn as a list, the four vertices would not form a quad.
    v[0] = {l, t, 0.5f, 1, color, 0, 0};
    v[1] = {r, t, 0.5f, 1, color, 1, 0};
    v[2] = {l, b, 0.5f, 1, color, 0, 1};
    v[3] = {r, b, 0.5f, 1, color, 1, 1};
  }

  // Held for the whole test because dev_ is a plain pointer obtained from it. Textures and buffers
  // made in a test body are locals there, so they are destroyed before the fixture lets go of the
  // target.
  std::unique_ptr<ConformanceTarget> target_;
  Device* dev_ = nullptr;
};

// Reads each state before anything has been set. Other tests depend on these values: the lighting
// test on Lighting being 1, for example, and the depth test on ZEnable being 1.
TEST_F(DeviceConformance, FreshDeviceHasTheClassicDefaults) {
  uint32_t v = 0;
  const struct {
    RenderState state;
    uint32_t value;
  } defaults[] = {{RenderState::ZEnable, 1},
                  {RenderState::CullMode, kCullCcw},
                  {RenderState::Lighting, 1},
                  {RenderState::SrcBlend, kBlendOne},
                  {RenderState::DestBlend, kBlendZero},
                  {RenderState::ZFunc, kCmpLessEqual},
                  {RenderState::ZWriteEnable, 1},
                  {RenderState::AlphaBlendEnable, 0},
                  {RenderState::TextureFactor, 0xFFFFFFFF},
                  {RenderState::Ambient, 0}};
  for (const auto& d : defaults) {
    // The read is an ASSERT because v is shared by all rounds: after a failed call it could still
    // hold the previous state's value and be compared with the wrong default.
    ASSERT_EQ(dev_->GetRenderState(d.state, &v), kOk);
    EXPECT_EQ(v, d.value) << "render state " << static_cast<uint32_t>(d.state);
  }
  // Out of the box only stage 0 takes part in texturing. Stage 1 starts disabled, so the two-stage
  // test below has to switch it on itself.
  ASSERT_EQ(dev_->GetTextureStageState(0, TextureStageState::ColorOp, &v), kOk);
  EXPECT_EQ(v, kTopModulate);
  ASSERT_EQ(dev_->GetTextureStageState(1, TextureStageState::ColorOp, &v), kOk);
  EXPECT_EQ(v, kTopDisable);
  Viewport vp;
  ASSERT_EQ(dev_->GetViewport(&vp), kOk);
  EXPECT_EQ(vp, (Viewport{0, 0, kBackBufferWidth, kBackBufferHeight, 0, 1}));
}

// Round trips through each setter and its getter, for render states, stage states, a transform, a
// light, a material and the viewport. Nothing is drawn, so this also runs on a device without
// pixels.
TEST_F(DeviceConformance, StatesReadBackWhatWasSet) {
  const struct {
    RenderState state;
    uint32_t value;
  } states[] = {{RenderState::CullMode, kCullNone},
                {RenderState::AlphaBlendEnable, 1},
                {RenderState::SrcBlend, kBlendSrcAlpha},
                {RenderState::DestBlend, kBlendInvSrcAlpha},
                {RenderState::Ambient, 0x00405060},
                {RenderState::FillMode, kFillWireframe},
                {RenderState::ZBias, 3},
                {RenderState::AlphaRef, 0x80},
                {RenderState::PointSize, FloatBits(4.0f)},
                {RenderState::DitherEnable, 1}};
  // All states are written before the first one is read back. If two of them shared storage, such
  // as SrcBlend and DestBlend, the later write would show up in the earlier state's value.
  for (const auto& s : states) ASSERT_EQ(dev_->SetRenderState(s.state, s.value), kOk);
  for (const auto& s : states) {
    uint32_t v = 0;
    ASSERT_EQ(dev_->GetRenderState(s.state, &v), kOk);
    EXPECT_EQ(v, s.value);
  }
  uint32_t v = 0;
  ASSERT_EQ(dev_->SetTextureStageState(1, TextureStageState::AddressU, kTaddressClamp), kOk);
  ASSERT_EQ(dev_->GetTextureStageState(1, TextureStageState::AddressU, &v), kOk);
  EXPECT_EQ(v, kTaddressClamp);
  // Stages count from 0, so kMaxTextureStages is the first number out of range and must be
  // refused.
  EXPECT_EQ(dev_->SetTextureStageState(kMaxTextureStages, TextureStageState::ColorOp, 1), kInvalidCall);

  // A rotation combined with a translation is not symmetric, so a matrix handed back transposed
  // would not compare equal. The comparison is exact: the device has to return the matrix it was
  // given, not one recomputed from an adjusted copy.
  const Matrix4 world = MatrixRotationY(0.3f) * MatrixTranslation(1, 2, 3);
  ASSERT_EQ(dev_->SetTransform(TransformState::World, world), kOk);
  Matrix4 m;
  ASSERT_EQ(dev_->GetTransform(TransformState::World, &m), kOk);
  EXPECT_EQ(m, world) << "the GL clip-space fix must not show through";

  Light light;
  light.type = LightType::Directional;
  light.diffuse = {1, 0.5f, 0.25f, 1};
  light.direction = {0.6f, -0.8f, 0};
  ASSERT_EQ(dev_->SetLight(0, light), kOk);
  ASSERT_EQ(dev_->LightEnable(0, true), kOk);
  Light back;
  ASSERT_EQ(dev_->GetLight(0, &back), kOk);
  EXPECT_EQ(back.diffuse, light.diffuse);
  EXPECT_EQ(back.direction, light.direction);

  Material mat;
  mat.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  mat.power = 12;
  ASSERT_EQ(dev_->SetMaterial(mat), kOk);
  Material mb;
  ASSERT_EQ(dev_->GetMaterial(&mb), kOk);
  EXPECT_EQ(mb.diffuse, mat.diffuse);
  EXPECT_EQ(mb.power, 12);

  const Viewport vp{8, 4, 32, 16, 0.25f, 0.75f};
  ASSERT_EQ(dev_->SetViewport(vp), kOk);
  Viewport vb;
  ASSERT_EQ(dev_->GetViewport(&vb), kOk);
  EXPECT_EQ(vb, vp);
  // The right edge would be at 40 + 32 = 72, so this case holds only while kBackBufferWidth is
  // below 72.
  EXPECT_EQ(dev_->SetViewport({40, 0, 32, 16, 0, 1}), kInvalidCall) << "outside the back buffer";
}

// Two-byte formats hold test patterns in all bits; the pattern must survive lock/unlock.
TEST_F(DeviceConformance, TextureLevelsLockWithPitchAndKeepTheirBytes) {
  for (Format f : {Format::R5G6B5, Format::A4R4G4B4, Format::A8R8G8B8}) {
    std::unique_ptr<Texture> tex;
    // A level count of 0 asks for the full chain. Each step halves both sides, rounding down but
    // not below 1, so the odd size 5x3 gives 2x1 and then 1x1.
    ASSERT_EQ(dev_->CreateTexture(5, 3, 0, 0, f, Pool::Managed, &tex), kOk);
    ASSERT_EQ(tex->LevelCount(), 3u) << "5x3, 2x1, 1x1";
    SurfaceDesc desc;
    ASSERT_EQ(tex->GetLevelDesc(1, &desc), kOk);
    EXPECT_EQ(desc.width, 2u);
    EXPECT_EQ(desc.height, 1u);
    EXPECT_EQ(desc.format, f);
    const uint32_t bpp = BytesPerPixel(f);
    for (uint32_t level = 0; level < tex->LevelCount(); ++level) {
      tex->GetLevelDesc(level, &desc);
      LockedRect lr;
      ASSERT_EQ(tex->LockRect(level, &lr, nullptr, 0), kOk);
      // The pitch may be larger than the texels of a row need, so the loops step from row to row
      // by lr.pitch and touch only desc.width * bpp bytes in each.
      ASSERT_GE(static_cast<uint32_t>(lr.pitch), desc.width * bpp);
      // The same lr is passed to the refused lock and is then used for the writes below, so a
      // failing LockRect must leave the rectangle from the first lock as it was.
      EXPECT_EQ(tex->LockRect(level, &lr, nullptr, 0), kInvalidCall) << "already locked";
      for (uint32_t y = 0; y < desc.height; ++y) {
        for (uint32_t i = 0; i < desc.width * bpp; ++i) {
          // The value depends on level, row and byte, so mixed-up levels or a wrong pitch show as
          // a mismatch. Level 0, row 2, byte 3 gives 0 + 32 + 21 + 1 = 54.
          static_cast<uint8_t*>(lr.bits)[y * lr.pitch + i] = static_cast<uint8_t>(level * 64 + y * 16 + i * 7 + 1);
        }
      }
      ASSERT_EQ(tex->UnlockRect(level), kOk);
    }
    for (uint32_t level = 0; level < tex->LevelCount(); ++level) {
      tex->GetLevelDesc(level, &desc);
      LockedRect lr;
      ASSERT_EQ(tex->LockRect(level, &lr, nullptr, kLockReadOnly), kOk);
      for (uint32_t y = 0; y < desc.height; ++y) {
        for (uint32_t i = 0; i < desc.width * bpp; ++i) {
          ASSERT_EQ(static_cast<uint8_t*>(lr.bits)[y * lr.pitch + i],
                    static_cast<uint8_t>(level * 64 + y * 16 + i * 7 + 1));
        }
      }
      tex->UnlockRect(level);
    }
    // A sub-rectangle lock points at its first texel.
    LockedRect whole, part;
    // Left, top, right, bottom, with right and bottom exclusive: texels 2 and 3 of rows 1 and 2.
    // The first texel is therefore one pitch plus two texels past the start of the level.
    const Rect r{2, 1, 4, 3};
    // The two locks are taken one after the other because a level that is already locked refuses a
    // second lock. The pointers are only compared after unlocking, which needs the level's memory
    // to stay at the same address between locks.
    ASSERT_EQ(tex->LockRect(0, &part, &r, 0), kOk);
    tex->UnlockRect(0);
    ASSERT_EQ(tex->LockRect(0, &whole, nullptr, 0), kOk);
    tex->UnlockRect(0);
    EXPECT_EQ(static_cast<uint8_t*>(part.bits) - static_cast<uint8_t*>(whole.bits), whole.pitch + 2 * bpp);
    // The right edge 6 lies past the level's width of 5, so the lock is refused rather than cut
    // down to fit.
    const Rect outside{4, 0, 6, 1};
    EXPECT_EQ(tex->LockRect(0, &part, &outside, 0), kInvalidCall);
  }
}

// Copies from a system-memory texture to a default-pool one of the same size, format and level
// count, then reads the copy through a lock.
TEST_F(DeviceConformance, UpdateTextureCopiesSystemMemoryLevels) {
  std::unique_ptr<Texture> src, dst;
  ASSERT_EQ(dev_->CreateTexture(4, 4, 2, 0, Format::A8R8G8B8, Pool::SystemMem, &src), kOk);
  ASSERT_EQ(dev_->CreateTexture(4, 4, 2, 0, Format::A8R8G8B8, Pool::Default, &dst), kOk);
  for (uint32_t level = 0; level < 2; ++level) {
    LockedRect lr;
    ASSERT_EQ(src->LockRect(level, &lr, nullptr, 0), kOk);
    // Each level gets its own value, 0x11223344 and 0x11223345, so copying level 0 into both would
    // be noticed.
    static_cast<uint32_t*>(lr.bits)[0] = 0x11223344u + level;
    src->UnlockRect(level);
  }
  ASSERT_EQ(dev_->UpdateTexture(src.get(), dst.get()), kOk);
  for (uint32_t level = 0; level < 2; ++level) {
    LockedRect lr;
    ASSERT_EQ(dst->LockRect(level, &lr, nullptr, 0), kOk);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[0], 0x11223344u + level);
    dst->UnlockRect(level);
  }
  std::unique_ptr<Texture> other;
  // Differs from the source in size, 8x8 against 4x4, and in levels, 1 against 2. The update has
  // to be refused, not scaled or cut.
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Default, &other), kOk);
  EXPECT_EQ(dev_->UpdateTexture(src.get(), other.get()), kInvalidCall) << "shapes differ";
}

// A device may keep a default-pool texture filled from a staging copy only on its side; locking
// it still gives every texel of every level, and a change made through the lock is kept.
TEST_F(DeviceConformance, UpdatedDefaultTextureLocksWithEveryTexel) {
  for (Format f : {Format::R5G6B5, Format::A4R4G4B4, Format::A8R8G8B8}) {
    const uint32_t bpp = BytesPerPixel(f);
    std::unique_ptr<Texture> src, dst;
    ASSERT_EQ(dev_->CreateTexture(5, 3, 0, 0, f, Pool::SystemMem, &src), kOk);
    ASSERT_EQ(dev_->CreateTexture(5, 3, 0, 0, f, Pool::Default, &dst), kOk);
    const auto pattern = [](uint32_t level, uint32_t y, uint32_t i) {
      return uint8_t(level * 64 + y * 16 + i * 7 + 3);
    };
    for (uint32_t level = 0; level < src->LevelCount(); ++level) {
      SurfaceDesc desc;
      src->GetLevelDesc(level, &desc);
      LockedRect lr;
      ASSERT_EQ(src->LockRect(level, &lr, nullptr, 0), kOk);
      for (uint32_t y = 0; y < desc.height; ++y)
        for (uint32_t i = 0; i < desc.width * bpp; ++i)
          static_cast<uint8_t*>(lr.bits)[y * lr.pitch + i] = pattern(level, y, i);
      src->UnlockRect(level);
    }
    ASSERT_EQ(dev_->UpdateTexture(src.get(), dst.get()), kOk);
    // The source is destroyed before the copy is read, so the destination cannot count on fetching
    // its texels from the source later.
    src.reset();
    for (uint32_t level = 0; level < dst->LevelCount(); ++level) {
      SurfaceDesc desc;
      dst->GetLevelDesc(level, &desc);
      LockedRect lr;
      ASSERT_EQ(dst->LockRect(level, &lr, nullptr, 0), kOk);
      for (uint32_t y = 0; y < desc.height; ++y)
        for (uint32_t i = 0; i < desc.width * bpp; ++i)
          ASSERT_EQ(static_cast<uint8_t*>(lr.bits)[y * lr.pitch + i], pattern(level, y, i))
              << "format " << int(f) << " level " << level << " row " << y << " byte " << i;
      // Changes one byte in the last row of each level. Byte 1 exists even in the 1x1 level, as
      // the smallest texel here has two bytes, and XOR with a nonzero value is certain to change
      // it. In level 2 of a two-byte format it goes from 128 + 7 + 3 = 0x8A to 0xD0.
      static_cast<uint8_t*>(lr.bits)[(desc.height - 1) * lr.pitch + 1] ^= 0x5A;
      dst->UnlockRect(level);
    }
    // A second pass over all levels, begun after each was unlocked, so the change must have
    // outlived its own unlock and the locking of the other levels.
    for (uint32_t level = 0; level < dst->LevelCount(); ++level) {
      SurfaceDesc desc;
      dst->GetLevelDesc(level, &desc);
      LockedRect lr;
      ASSERT_EQ(dst->LockRect(level, &lr, nullptr, kLockReadOnly), kOk);
      EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[(desc.height - 1) * lr.pitch + 1],
                pattern(level, desc.height - 1, 1) ^ 0x5A);
      dst->UnlockRect(level);
    }
  }
}

// Checks only return codes, so it runs on devices with and without pixels. The valid calls in
// between show that a refused call does not spoil the next one.
TEST_F(DeviceConformance, DrawingNeedsAScopeAFormatAndIndicesInRange) {
  struct V {
    float x, y, z;
    uint32_t c;
  } v[3] = {{0, 0, 0, 0xFFFFFFFF}, {1, 0, 0, 0xFFFFFFFF}, {0, 1, 0, 0xFFFFFFFF}};
  ASSERT_EQ(dev_->SetVertexShader(kFvfColor), kOk);
  EXPECT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(V)), kInvalidCall) << "outside a scene";
  ASSERT_EQ(dev_->BeginScene(), kOk);
  EXPECT_EQ(dev_->BeginScene(), kInvalidCall);
  EXPECT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(V)), kOk);
  // A vertex here is three floats and a colour, 16 bytes, so a stride of 12 would make the
  // vertices overlap.
  EXPECT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, 12), kInvalidCall) << "stride too small";
  // Three vertices are declared, so indices 0 to 2 are valid and 3 points one past the last.
  const uint16_t bad[3] = {0, 1, 3};
  EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, bad, Format::Index16, v, sizeof(V)),
            kInvalidCall);
  const uint16_t good[3] = {2, 1, 0};
  EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, good, Format::Index16, v, sizeof(V)),
            kOk);

  std::unique_ptr<VertexBuffer> vb;
  std::unique_ptr<IndexBuffer> ib;
  ASSERT_EQ(dev_->CreateVertexBuffer(sizeof v, kUsageWriteOnly, kFvfColor, Pool::Managed, &vb), kOk);
  ASSERT_EQ(dev_->CreateIndexBuffer(sizeof good, kUsageWriteOnly, Format::Index16, Pool::Managed, &ib), kOk);
  void* p = nullptr;
  // Offset 0 with size 0 locks the whole buffer, which the copies of all 48 vertex bytes and 6
  // index bytes rely on.
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), kOk);
  std::memcpy(p, v, sizeof v);
  ASSERT_EQ(vb->Unlock(), kOk);
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), kOk);
  std::memcpy(p, good, sizeof good);
  ASSERT_EQ(ib->Unlock(), kOk);
  // The buffer holds 48 bytes, and an offset of 8 plus 48 bytes would end at 56.
  EXPECT_EQ(vb->Lock(8, sizeof v, &p, 0), kInvalidCall) << "past the end";
  ASSERT_EQ(dev_->SetStreamSource(0, vb.get(), sizeof(V)), kOk);
  ASSERT_EQ(dev_->SetIndices(ib.get(), 0), kOk);
  EXPECT_EQ(dev_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), kOk);
  // One triangle starting at vertex 1 would read vertices 1, 2 and 3, but the buffer ends with
  // vertex 2.
  EXPECT_EQ(dev_->DrawPrimitive(PrimitiveType::TriangleList, 1, 1), kInvalidCall) << "reads past the buffer";
  EXPECT_EQ(dev_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), kOk);
  ASSERT_EQ(dev_->EndScene(), kOk);
  ASSERT_EQ(dev_->Present(), kOk);
}

// There is no REQUIRE_PIXELS here: a device that does not rasterize must still fill its back
// buffer on Clear and return it from ReadBackBuffer.
TEST_F(DeviceConformance, ClearFillsTheViewportOnly) {
  ASSERT_EQ(dev_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0), kOk);
  // Covers columns 16 to 23 and rows 8 to 11. The checks below take its first and last pixel and
  // the neighbours just outside on the left, right and bottom. The first Clear ran under the
  // default viewport and so filled everything.
  ASSERT_EQ(dev_->SetViewport({16, 8, 8, 4, 0, 1}), kOk);
  ASSERT_EQ(dev_->Clear(0, nullptr, kClearTarget, 0xFFA0B0C0, 1.0f, 0), kOk);
  const auto px = Read();
  EXPECT_EQ(At(px, 0, 0), 0x102030u);
  EXPECT_EQ(At(px, 16, 8), 0xA0B0C0u);
  EXPECT_EQ(At(px, 23, 11), 0xA0B0C0u);
  EXPECT_EQ(At(px, 24, 11), 0x102030u);
  EXPECT_EQ(At(px, 23, 12), 0x102030u);
  EXPECT_EQ(At(px, 15, 8), 0x102030u);
}

TEST_F(DeviceConformance, PreTransformedQuadCoversExactlyItsPixels) {
  REQUIRE_PIXELS();
  FlatStates();
  // With no texture in stage 0 the vertex colour has to reach the screen unchanged.
  dev_->SetTexture(0, nullptr);
  dev_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
  ScreenVertex v[4];
  Quad(v, 10, 5, 30, 15, 0xFFFF8000);
  dev_->SetVertexShader(kFvfScreenText);
  ASSERT_EQ(dev_->BeginScene(), kOk);
  ASSERT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex)), kOk);
  ASSERT_EQ(dev_->EndScene(), kOk);
  const auto px = Read();
  // The scan goes two pixels beyond the quad on each side, so an edge that is off by one in either
  // direction fails the test.
  for (int y = 3; y < 17; ++y) {
    for (int x = 8; x < 32; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
      ASSERT_EQ(At(px, x, y), inside ? 0xFF8000u : 0u) << x << "," << y;
    }
  }
}

// Texels of every format come out of drawing exactly (expanded to 8 bits by bit replication).
TEST_F(DeviceConformance, TextureFormatsDrawExactly) {
  REQUIRE_PIXELS();
  FlatStates();
  // Takes the texel alone instead of multiplying it with the vertex colour, so what lands on
  // screen depends only on how the format is expanded.
  dev_->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
  dev_->SetTextureStageState(0, TextureStageState::AlphaOp, kTopSelectArg1);
  dev_->SetVertexShader(kFvfScreenText);
  // Expansion repeats the top bits of a channel in the free low bits. In R5G6B5 red 8 becomes 64 +
  // 2 = 0x42, green 32 becomes 128 + 2 = 0x82 and blue 16 becomes 128 + 4 = 0x84. A4R4G4B4 doubles
  // each digit, 1 to 0x11. The alpha values play no part, as blending is off.
  const struct {
    Format format;
    uint32_t texel;     // as stored
    uint32_t expected;  // 0xRRGGBB on screen
  } cases[] = {
      {Format::A8R8G8B8, 0xFF123456, 0x123456}, {Format::A8R8G8B8, 0x80FEDCBA, 0xFEDCBA},
      {Format::R5G6B5, 0xF800, 0xFF0000},       {Format::R5G6B5, 0x07E0, 0x00FF00},
      {Format::R5G6B5, 0x001F, 0x0000FF},       {Format::R5G6B5, (8u << 11) | (32u << 5) | 16u, 0x428284},
      {Format::A4R4G4B4, 0xF123, 0x112233},     {Format::A4R4G4B4, 0x8F0A, 0xFF00AA},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Texture> tex;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, c.format, Pool::Managed, &tex), kOk);
    LockedRect lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), kOk);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        uint8_t* p = static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * BytesPerPixel(c.format);
        if (BytesPerPixel(c.format) == 4) {
          std::memcpy(p, &c.texel, 4);
        } else {
          // Narrowed to 16 bits before copying, because which two bytes come first in a 32-bit
          // value depends on the machine's byte order.
          const uint16_t t = static_cast<uint16_t>(c.texel);
          std::memcpy(p, &t, 2);
        }
      }
    }
    ASSERT_EQ(tex->UnlockRect(0), kOk);
    dev_->SetTexture(0, tex.get());
    dev_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    ScreenVertex v[4];
    Quad(v, 2, 2, 6, 6, 0xFFFFFFFF);
    ASSERT_EQ(dev_->BeginScene(), kOk);
    ASSERT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex)), kOk);
    ASSERT_EQ(dev_->EndScene(), kOk);
    const auto px = Read();
    EXPECT_EQ(At(px, 3, 3), c.expected) << "format " << static_cast<int>(c.format) << " texel " << std::hex << c.texel;
    // The texture is destroyed at the end of this round, so it is unbound first and the device
    // does not keep a pointer to it.
    dev_->SetTexture(0, nullptr);
  }
}

// One directional light, D3D rules: intensity = max(0, N . -L), no global ambient unless the
// ambient render state says so, colour from the vertex diffuse.
TEST_F(DeviceConformance, LitTriangleFollowsDirectionalLighting) {
  REQUIRE_PIXELS();
  // FlatStates is not used here, since it would switch off the lighting under test. Lighting stays
  // at its default of 1.
  dev_->SetRenderState(RenderState::ZEnable, 0);
  dev_->SetRenderState(RenderState::CullMode, kCullNone);
  dev_->SetTexture(0, nullptr);
  dev_->SetTransform(TransformState::World, MatrixIdentity());
  dev_->SetTransform(TransformState::View, MatrixIdentity());
  dev_->SetTransform(TransformState::Projection, MatrixOrthoLH(2, 2, 0, 1));
  Material mat;
  mat.diffuse = {1, 1, 1, 1};
  mat.ambient = {1, 1, 1, 1};
  dev_->SetMaterial(mat);
  dev_->SetVertexShader(kFvfGlobeLit);
  struct V {
    float x, y, z, nx, ny, nz;
    uint32_t c;
    float u, v;
  };
  // One triangle that covers the whole view: its long edge runs through (1, 1), the corner of the
  // -1 to 1 square the projection shows. The normals point along -z, towards the viewer.
  const V tri[3] = {{-1, -1, 0.5f, 0, 0, -1, 0xFFC08040, 0, 0},
                    {3, -1, 0.5f, 0, 0, -1, 0xFFC08040, 0, 0},
                    {-1, 3, 0.5f, 0, 0, -1, 0xFFC08040, 0, 0}};
  // With the light direction (sin a, 0, cos a) and the normal (0, 0, -1) the intensity is cos a.
  // At 60 degrees red is 192 * 0.5 = 96. Ambient 0x20 adds 32 to make 128, without being scaled by
  // the vertex colour, because it is multiplied with the material's ambient of 1. At 135 degrees
  // the cosine is negative and is clamped to 0.
  const struct {
    float angle;       // between the light and the view axis
    uint32_t ambient;  // ambient render state
    float r, g, b;     // expected 0..255
  } cases[] = {
      {0.0f, 0, 0xC0, 0x80, 0x40},
      {kPi / 3, 0, 0xC0 * 0.5f, 0x80 * 0.5f, 0x40 * 0.5f},
      {kPi * 0.75f, 0, 0, 0, 0},  // light from behind: nothing
      {kPi / 3, 0x00202020, 0xC0 * 0.5f + 0x20, 0x80 * 0.5f + 0x20, 0x40 * 0.5f + 0x20},
  };
  for (const auto& c : cases) {
    Light light;
    light.type = LightType::Directional;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {std::sin(c.angle), 0, std::cos(c.angle)};
    dev_->SetLight(0, light);
    dev_->LightEnable(0, true);
    dev_->SetRenderState(RenderState::Ambient, c.ambient);
    dev_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev_->BeginScene(), kOk);
    ASSERT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(V)), kOk);
    ASSERT_EQ(dev_->EndScene(), kOk);
    const uint32_t p = At(Read(), kBackBufferWidth / 2, kBackBufferHeight / 2);
    EXPECT_NEAR(static_cast<float>((p >> 16) & 0xFF), c.r, 2.5f) << "angle " << c.angle << " ambient " << c.ambient;
    EXPECT_NEAR(static_cast<float>((p >> 8) & 0xFF), c.g, 2.5f);
    EXPECT_NEAR(static_cast<float>(p & 0xFF), c.b, 2.5f);
  }
}

// Depth uses D3D's [0,1] clip range: against a depth buffer cleared to 0.5, z 0.25 passes and
// z 0.75 fails (without the GL clip-space fix both would land above 0.5).
TEST_F(DeviceConformance, DepthTestUsesTheClassicDepthRange) {
  REQUIRE_PIXELS();
  dev_->SetRenderState(RenderState::Lighting, 0);
  dev_->SetRenderState(RenderState::CullMode, kCullNone);
  // ZFunc is set but ZEnable is not, because the depth test is on by default. World and View are
  // left at their defaults too, so the projection alone decides the depth.
  dev_->SetRenderState(RenderState::ZFunc, kCmpLess);
  dev_->SetTexture(0, nullptr);
  dev_->SetTransform(TransformState::Projection, MatrixOrthoLH(2, 2, 0, 1));
  dev_->SetVertexShader(kFvfColor);
  struct V {
    float x, y, z;
    uint32_t c;
  };
  // The projection from 0 to 1 leaves z as it is. 0.75 is not less than the cleared 0.5 and the
  // screen stays black, while 0.25 is less and the green triangle appears.
  const struct {
    float z;
    uint32_t expected;
  } cases[] = {{0.75f, 0x000000}, {0.25f, 0x00FF00}};
  for (const auto& c : cases) {
    const V tri[3] = {{-1, -1, c.z, 0xFF00FF00}, {3, -1, c.z, 0xFF00FF00}, {-1, 3, c.z, 0xFF00FF00}};
    dev_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 0.5f, 0);
    ASSERT_EQ(dev_->BeginScene(), kOk);
    dev_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(V));
    ASSERT_EQ(dev_->EndScene(), kOk);
    EXPECT_EQ(At(Read(), kBackBufferWidth / 2, kBackBufferHeight / 2), c.expected) << "z " << c.z;
  }
}

// Front faces run clockwise on screen; the default culling removes counter-clockwise ones.
TEST_F(DeviceConformance, DefaultCullingRemovesCounterClockwiseTriangles) {
  REQUIRE_PIXELS();
  FlatStates();
  // Has to follow FlatStates, which turns culling off.
  dev_->SetRenderState(RenderState::CullMode, kCullCcw);
  dev_->SetTexture(0, nullptr);
  dev_->SetVertexShader(kFvfScreenText);
  // Screen y grows downwards, so going from the top left corner to the right and then to the lower
  // left is clockwise.
  const ScreenVertex clockwise[3] = {
      {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {60, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {0, 40, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  // Swapping the last two corners keeps the same area and reverses the winding, so culling alone
  // can make the two results differ.
  const ScreenVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
  // Both arrays decay to pointers in the list, which lets the check below tell them apart by
  // address. Pixel (5, 5) lies inside the triangle in both cases.
  for (const auto* tri : {clockwise, counter}) {
    dev_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev_->BeginScene(), kOk);
    dev_->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(ScreenVertex));
    ASSERT_EQ(dev_->EndScene(), kOk);
    EXPECT_EQ(At(Read(), 5, 5), tri == clockwise ? 0xFFFFFFu : 0u);
  }
}

// Terrain-style two-stage texturing and widget-style alpha blending combine like the classic
// pipeline: stage 1 modulates stage 0, and texture alpha blends over what is there.
TEST_F(DeviceConformance, SecondStageModulatesAndTextureAlphaBlends) {
  REQUIRE_PIXELS();
  FlatStates();
  // Makes a single-level 2x2 texture filled with one texel value, so filtering and coordinates
  // cannot affect the colour. Two-byte formats use the low 16 bits of the value. The caller owns
  // the result and must keep it alive while it is bound.
  auto solid = [&](Format f, uint32_t texel) {
    std::unique_ptr<Texture> tex;
    EXPECT_EQ(dev_->CreateTexture(2, 2, 1, 0, f, Pool::Managed, &tex), kOk);
    LockedRect lr;
    tex->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        uint8_t* p = static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * BytesPerPixel(f);
        if (BytesPerPixel(f) == 4) {
          std::memcpy(p, &texel, 4);
        } else {
          const uint16_t t = static_cast<uint16_t>(texel);
          std::memcpy(p, &t, 2);
        }
      }
    }
    tex->UnlockRect(0);
    return tex;
  };
  const auto a = solid(Format::A8R8G8B8, 0xFF80FF40), b = solid(Format::A8R8G8B8, 0xFFFF8080);
  dev_->SetTexture(0, a.get());
  dev_->SetTexture(1, b.get());
  dev_->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
  dev_->SetTextureStageState(1, TextureStageState::ColorOp, kTopModulate);
  // Points stage 1 at the second pair of coordinates, which is why the vertices carry u1 and v1
  // and the format is kFvfTex2.
  dev_->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
  dev_->SetVertexShader(kFvfXyzRhw | kFvfDiffuse | kFvfTex2);
  struct V {
    float x, y, z, rhw;
    uint32_t c;
    float u0, v0, u1, v1;
  };
  // Written out by hand because Quad fills only one coordinate pair. It covers pixels 0 to 15 in
  // both directions.
  const V strip[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                      {15.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0, 1, 0},
                      {-0.5f, 15.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0, 1},
                      {15.5f, 15.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1, 1, 1}};
  dev_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->BeginScene(), kOk);
  ASSERT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, strip, sizeof(V)), kOk);
  ASSERT_EQ(dev_->EndScene(), kOk);
  uint32_t p = At(Read(), 8, 8);
  EXPECT_NEAR((p >> 16) & 0xFF, 0x80, 1);  // 0x80 * 0xFF
  EXPECT_NEAR((p >> 8) & 0xFF, 0x80, 1);   // 0xFF * 0x80
  EXPECT_NEAR(p & 0xFF, 0x20, 1);          // 0x40 * 0x80

  // Half-transparent white (A4R4G4B4 0x8FFF) over blue, modulated by the vertex colour.
  dev_->SetTextureStageState(1, TextureStageState::ColorOp, kTopDisable);
  // Stage 1 has just been disabled, so its texture may stay bound without taking part. Stage 0 now
  // multiplies texel and vertex colour, for alpha as well as for colour.
  dev_->SetTextureStageState(0, TextureStageState::ColorOp, kTopModulate);
  dev_->SetTextureStageState(0, TextureStageState::AlphaOp, kTopModulate);
  // The alpha digit 8 expands to 0x88, so alpha is 136 / 255, about 0.53. Red and green come out
  // near 136. The yellow quad has no blue, so blue is only what remains of the background, about
  // 119.
  const auto glass = solid(Format::A4R4G4B4, 0x8FFF);
  dev_->SetTexture(0, glass.get());
  dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
  dev_->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
  dev_->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
  dev_->SetVertexShader(kFvfScreenText);
  ScreenVertex q[4];
  Quad(q, 0, 0, 16, 16, 0xFFFFFF00);  // yellow, opaque
  dev_->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
  ASSERT_EQ(dev_->BeginScene(), kOk);
  ASSERT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(ScreenVertex)), kOk);
  ASSERT_EQ(dev_->EndScene(), kOk);
  p = At(Read(), 8, 8);
  const float alpha = 0x88 / 255.0f;
  EXPECT_NEAR((p >> 16) & 0xFF, 255 * alpha, 2);
  EXPECT_NEAR((p >> 8) & 0xFF, 255 * alpha, 2);
  EXPECT_NEAR(p & 0xFF, 255 * (1 - alpha), 2);
}

// With lighting off, the specular colour of a vertex is added when specular is on (the
// spectrum bars' look).
TEST_F(DeviceConformance, UnlitSpecularColourIsAdded) {
  REQUIRE_PIXELS();
  FlatStates();
  dev_->SetTexture(0, nullptr);
  dev_->SetVertexShader(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular);
  struct V {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
  };
  // Diffuse uses only red and specular only green, so the sum 0x403000 shows both parts separately
  // and cannot overflow a channel.
  const V strip[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF400000, 0xFF003000},
                      {15.5f, -0.5f, 0.5f, 1, 0xFF400000, 0xFF003000},
                      {-0.5f, 15.5f, 0.5f, 1, 0xFF400000, 0xFF003000},
                      {15.5f, 15.5f, 0.5f, 1, 0xFF400000, 0xFF003000}};
  for (uint32_t specular : {0u, 1u}) {
    dev_->SetRenderState(RenderState::SpecularEnable, specular);
    dev_->Clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev_->BeginScene(), kOk);
    ASSERT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, strip, sizeof(V)), kOk);
    ASSERT_EQ(dev_->EndScene(), kOk);
    EXPECT_EQ(At(Read(), 8, 8), specular ? 0x403000u : 0x400000u);
  }
}

// Each draw sees exactly the states set for it, whatever the draws before it used: a device
// that sends only changed state must notice every change, also those made by Clear or by
// writing into a texture that is already bound.
TEST_F(DeviceConformance, EveryDrawSeesItsOwnStatesAfterOthers) {
  REQUIRE_PIXELS();
  FlatStates();
  dev_->SetVertexShader(kFvfScreenText);
  dev_->SetTextureStageState(0, TextureStageState::ColorOp, kTopSelectArg1);
  // Makes a texture one row high with one texel per vector element, so the copy needs no pitch. A
  // failed create is returned as null and stops the test at the ASSERT_TRUE below.
  auto texture = [&](std::vector<uint32_t> texels) {
    std::unique_ptr<Texture> tex;
    EXPECT_EQ(dev_->CreateTexture(static_cast<uint32_t>(texels.size()), 1, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex),
              kOk);
    LockedRect lr;
    if (!tex || Failed(tex->LockRect(0, &lr, nullptr, 0))) return tex;
    std::memcpy(lr.bits, texels.data(), texels.size() * 4);
    tex->UnlockRect(0);
    return tex;
  };
  auto red = texture({0xFFFF0000}), green = texture({0xFF00FF00}), stripes = texture({0xFFFF0000, 0xFF0000FF});
  ASSERT_TRUE(red && green && stripes);
  // Each draw gets its own cell of the back buffer, so a single read at the end can judge them
  // all. Cell 3 in row 0 covers x 24 to 31 and y 0 to 7 and is checked at (28, 4). The ASSERT
  // inside leaves only the lambda, not the test.
  auto draw = [&](int cell, int row, uint32_t color, float z = 0.5f) {  // 8x8 pixel cells
    ScreenVertex v[4];
    Quad(v, cell * 8.0f, row * 8.0f, cell * 8.0f + 8, row * 8.0f + 8, color);
    for (ScreenVertex& x : v) x.z = z;
    ASSERT_EQ(dev_->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(ScreenVertex)), kOk);
  };
  dev_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(dev_->BeginScene(), kOk);
  dev_->SetTexture(0, red.get());
  draw(0, 0, 0xFFFFFFFF);
  dev_->SetTexture(0, green.get());
  draw(1, 0, 0xFFFFFFFF);
  // Going back to a texture used before catches a device that wrongly believes it is still, or
  // already, bound.
  dev_->SetTexture(0, red.get());
  draw(2, 0, 0xFFFFFFFF);
  LockedRect lr;  // new texels in the bound texture
  // The texture stays bound while it is rewritten and SetTexture is not called again, so the
  // unlock is the only sign that the texels changed. The first cell was drawn earlier and must
  // stay red.
  ASSERT_EQ(red->LockRect(0, &lr, nullptr, 0), kOk);
  const uint32_t blue = 0xFF0000FF;
  std::memcpy(lr.bits, &blue, 4);
  ASSERT_EQ(red->UnlockRect(0), kOk);
  draw(3, 0, 0xFFFFFFFF);
  dev_->SetTexture(0, stripes.get());
  for (int cell : {4, 5, 6}) {  // point, linear, point again
    dev_->SetTextureStageState(0, TextureStageState::MagFilter, cell == 5 ? kTexfLinear : kTexfPoint);
    draw(cell, 0, 0xFFFFFFFF);
  }
  // Stage 0 is still on kTopSelectArg1, but with no texture bound the draws from here on are
  // expected to show their vertex colour.
  dev_->SetTexture(0, nullptr);
  dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
  dev_->SetRenderState(RenderState::SrcBlend, kBlendSrcAlpha);
  dev_->SetRenderState(RenderState::DestBlend, kBlendInvSrcAlpha);
  draw(7, 0, 0x80FFFFFF);
  // The next draw repeats the half-transparent white of the one before, which must now come out
  // solid.
  dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
  draw(0, 1, 0x80FFFFFF);
  // Depth writes off, then a depth clear: the far quad still passes after the near one.
  dev_->SetRenderState(RenderState::ZEnable, 1);
  // The depth buffer still holds 1.0 from the Clear at the start, so each z used below passes
  // kCmpLess unless a draw has written a nearer depth.
  dev_->SetRenderState(RenderState::ZFunc, kCmpLess);
  dev_->SetRenderState(RenderState::ZWriteEnable, 0);
  draw(1, 1, 0xFFFF0000, 0.5f);
  // The clear must reach the depth buffer although depth writes are off, and must leave them off
  // afterwards. If it left them on, the red quad would store 0.2 and the green one at 0.8 in the
  // same cell would fail the test.
  ASSERT_EQ(dev_->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);
  draw(2, 1, 0xFFFF0000, 0.2f);
  draw(2, 1, 0xFF00FF00, 0.8f);
  ASSERT_EQ(dev_->EndScene(), kOk);

  const auto px = Read();
  // True for a texel's exact colour, false for a mixture, which tells point from linear filtering.
  auto pure = [](uint32_t c) { return c == 0xFF0000 || c == 0x0000FF; };
  EXPECT_EQ(At(px, 4, 4), 0xFF0000u);
  EXPECT_EQ(At(px, 12, 4), 0x00FF00u);
  EXPECT_EQ(At(px, 20, 4), 0xFF0000u);
  EXPECT_EQ(At(px, 28, 4), 0x0000FFu) << "texels written into a bound texture";
  // Two texels stretch over eight pixels, so columns 3 and 4 lie either side of the boundary.
  // Point filtering gives pure red and pure blue there. With linear filtering column 3 is at 3.5 /
  // 8 * 2 - 0.5 = 0.375 between the texel centres, a mixture of both.
  for (int cell : {4, 5, 6}) {
    EXPECT_EQ(pure(At(px, cell * 8 + 3, 4)), cell != 5)
        << "cell " << cell << std::hex << " " << At(px, cell * 8 + 3, 4);
    EXPECT_EQ(pure(At(px, cell * 8 + 4, 4)), cell != 5) << "cell " << cell;
  }
  EXPECT_EQ(At(px, 6 * 8 + 3, 4), 0xFF0000u);
  EXPECT_EQ(At(px, 6 * 8 + 4, 4), 0x0000FFu);
  // Column 60 is in cell 7. White at alpha 0x80 over black gives about 128 in each channel, so
  // checking blue is enough.
  const uint32_t half = At(px, 60, 4);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 0x80, 2) << std::hex << half;
  EXPECT_EQ(At(px, 4, 12), 0xFFFFFFu) << "blending stayed on";
  EXPECT_EQ(At(px, 12, 12), 0xFF0000u);
  EXPECT_EQ(At(px, 20, 12), 0x00FF00u) << "depth was written after a clear with depth writes off";
}

}  // namespace
}  // namespace gfx
