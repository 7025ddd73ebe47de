#include <gtest/gtest.h>

#include "platform/gfx/RecordingSystem.h"

namespace gfx {
namespace {

class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParameters p;
    ASSERT_EQ(system.CreateDevice(0, DeviceType::Hal, 7, kCreateHardwareVertexProcessing, p, &owned), kOk);
    dev = static_cast<RecordingDevice*>(owned.get());
  }
  RecordingSystem system{{MakeSyntheticAdapter("Adapter A", 0x1001)}};
  std::unique_ptr<Device> owned;
  RecordingDevice* dev = nullptr;
};

TEST_F(RecordingDeviceTest, RecordsCallOrderDataAndTheStatesOfEachDraw) {
  std::unique_ptr<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &tex), kOk);
  struct V {
    float x, y, z;
    uint32_t c;
    float u, v;
  } v[4] = {{0, 0, 0, 0xFF0000FF, 0, 0}, {1, 0, 0, 2, 1, 0}, {0, 1, 0, 3, 0, 1}, {1, 1, 0, 4, 1, 1}};
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};

  dev->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
  dev->BeginScene();
  dev->SetVertexShader(kFvfColorTex);
  dev->SetTexture(0, tex.get());
  dev->SetRenderState(RenderState::AlphaBlendEnable, 1);
  dev->SetTransform(TransformState::World, MatrixTranslation(1, 2, 3));
  ASSERT_EQ(dev->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, idx, Format::Index16, v, sizeof(V)), kOk);
  dev->SetTexture(0, nullptr);
  dev->SetRenderState(RenderState::AlphaBlendEnable, 0);
  ASSERT_EQ(dev->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(V)), kOk);
  dev->EndScene();
  dev->Present();

  EXPECT_EQ(dev->CallSequence(), "Clear BeginScene Draw Draw EndScene Present");
  ASSERT_EQ(dev->Draws().size(), 2u);
  const RecordedDraw& first = dev->Draws()[0];
  EXPECT_EQ(first.fvf, kFvfColorTex);
  EXPECT_EQ(first.textures[0], tex.get());
  EXPECT_EQ(first.State(RenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(first.world, MatrixTranslation(1, 2, 3));
  EXPECT_EQ(first.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(first.VertexCount(), 4u);
  EXPECT_EQ(first.VertexDword(0, 12), 0xFF0000FFu);
  EXPECT_EQ(first.VertexFloat(3, 16), 1.0f);
  const RecordedDraw& second = dev->Draws()[1];
  EXPECT_EQ(second.textures[0], nullptr);
  EXPECT_EQ(second.State(RenderState::AlphaBlendEnable), 0u);
  EXPECT_TRUE(second.indices.empty());
  EXPECT_EQ(dev->PresentCount(), 1u);
}

TEST_F(RecordingDeviceTest, DestroyedResourcesAreUnboundAndCounted) {
  std::unique_ptr<Texture> tex;
  std::unique_ptr<VertexBuffer> vb;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, Format::R5G6B5, Pool::Default, &tex), kOk);
  ASSERT_EQ(dev->CreateVertexBuffer(64, 0, kFvfColor, Pool::Managed, &vb), kOk);
  EXPECT_EQ(dev->LiveResources(), 2u);
  EXPECT_EQ(dev->LiveDefaultPoolResources(), 1u);
  dev->SetTexture(1, tex.get());
  dev->SetStreamSource(0, vb.get(), 16);
  tex.reset();
  vb.reset();
  EXPECT_EQ(dev->GetTexture(1), nullptr);
  EXPECT_EQ(dev->State().stream, nullptr);
  EXPECT_EQ(dev->LiveResources(), 0u);
  // A resource that outlives its device is still safe to destroy.
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, Format::R5G6B5, Pool::Managed, &tex), kOk);
  owned.reset();
  tex.reset();
}

TEST_F(RecordingDeviceTest, LostDeviceRecoversThroughReset) {
  dev->SetRenderState(RenderState::Lighting, 0);
  dev->SetCooperativeLevel(kDeviceLost);
  EXPECT_EQ(dev->TestCooperativeLevel(), kDeviceLost);
  EXPECT_EQ(dev->Present(), kDeviceLost);
  PresentParameters p = dev->GetPresentParameters();
  EXPECT_EQ(dev->Reset(p), kDeviceLost) << "cannot reset while lost";
  dev->SetCooperativeLevel(kDeviceNotReset);
  dev->SetResetResult(kInvalidCall);
  EXPECT_EQ(dev->Reset(p), kInvalidCall);
  dev->SetResetResult(kOk);
  p.backBufferWidth = 320;
  p.backBufferHeight = 200;
  ASSERT_EQ(dev->Reset(p), kOk);
  EXPECT_EQ(dev->TestCooperativeLevel(), kOk);
  EXPECT_EQ(dev->ResetCount(), 1u);
  uint32_t v = 0;
  dev->GetRenderState(RenderState::Lighting, &v);
  EXPECT_EQ(v, 1u) << "a reset restores default states";
  Viewport vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.width, 320u);
  EXPECT_EQ(dev->Present(), kOk);
}

TEST(RecordingSystemTest, SyntheticAdaptersAnswerTheEnumerationQueries) {
  SyntheticAdapter sw = MakeSyntheticAdapter("Soft", 0x1002, DeviceType::Sw, false);
  sw.textureMemory = 8u << 20;
  RecordingSystem system({MakeSyntheticAdapter("Hard", 0x1001), sw});
  ASSERT_EQ(system.GetAdapterCount(), 2u);
  AdapterIdentifier id;
  ASSERT_EQ(system.GetAdapterIdentifier(1, 0, &id), kOk);
  EXPECT_EQ(id.description, "Soft");
  EXPECT_EQ(system.GetAdapterMonitor(1), 0x1002u);
  EXPECT_EQ(system.GetAdapterModeCount(0), 8u);
  DisplayMode m;
  ASSERT_EQ(system.EnumAdapterModes(0, 0, &m), kOk);
  EXPECT_EQ(m, (DisplayMode{640, 480, 60, Format::R5G6B5}));
  EXPECT_EQ(system.EnumAdapterModes(0, 8, &m), kInvalidCall);

  EXPECT_EQ(system.CheckDeviceType(1, DeviceType::Hal, Format::R5G6B5, Format::R5G6B5, false), kNotAvailable);
  EXPECT_EQ(system.CheckDeviceType(1, DeviceType::Sw, Format::R5G6B5, Format::R5G6B5, false), kOk);
  EXPECT_EQ(system.CheckDeviceType(1, DeviceType::Sw, Format::R5G6B5, Format::X8R8G8B8, false), kNotAvailable);
  EXPECT_EQ(system.CheckDeviceType(1, DeviceType::Sw, Format::X8R8G8B8, Format::A8R8G8B8, true), kOk);
  EXPECT_EQ(system.CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, kUsageDepthStencil, Format::D15S1),
            kNotAvailable);
  EXPECT_EQ(system.CheckDepthStencilMatch(0, DeviceType::Hal, Format::X8R8G8B8, Format::X8R8G8B8, Format::D16), kOk);
  DeviceCaps caps;
  ASSERT_EQ(system.GetDeviceCaps(1, DeviceType::Sw, &caps), kOk);
  EXPECT_EQ(caps.deviceType, DeviceType::Sw);
  EXPECT_EQ(caps.adapterOrdinal, 1u);
  EXPECT_EQ(caps.devCaps & kDevCapsHwTransformAndLight, 0u);

  // Hardware vertex processing needs hardware transform and lighting.
  PresentParameters p;
  std::unique_ptr<Device> dev;
  EXPECT_EQ(system.CreateDevice(1, DeviceType::Sw, 5, kCreateHardwareVertexProcessing, p, &dev), kInvalidCall);
  ASSERT_EQ(system.CreateDevice(1, DeviceType::Sw, 5, kCreateSoftwareVertexProcessing, p, &dev), kOk);
  EXPECT_EQ(dev->GetAvailableTextureMem(), 8u << 20);
  EXPECT_EQ(system.LiveDevices().size(), 1u);
  dev.reset();
  EXPECT_TRUE(system.LiveDevices().empty());
  ASSERT_EQ(system.Creations().size(), 2u);
  EXPECT_EQ(system.Creations()[0].result, kInvalidCall);
}

TEST(RecordingSystemTest, CreateHookFailsChosenModesAndParametersAreCompleted) {
  RecordingSystem system({MakeSyntheticAdapter("Hard", 0x1001)});
  system.SetCreateHook(
      [](const DeviceCreation& c) { return c.params.backBufferWidth > 800 ? kOutOfVideoMemory : kOk; });
  system.SetWindowSizeQuery([](WindowHandle, uint32_t* w, uint32_t* h) {
    *w = 300;
    *h = 200;
    return true;
  });
  PresentParameters full;
  full.windowed = false;
  full.backBufferWidth = 1024;
  full.backBufferHeight = 768;
  full.backBufferFormat = Format::R5G6B5;
  std::unique_ptr<Device> dev;
  EXPECT_EQ(system.CreateDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing, full, &dev), kOutOfVideoMemory);
  full.backBufferWidth = 800;
  full.backBufferHeight = 600;
  ASSERT_EQ(system.CreateDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing, full, &dev), kOk);
  DisplayMode mode;
  dev->GetDisplayMode(&mode);
  EXPECT_EQ(mode.width, 800u) << "full screen changes the display mode";

  PresentParameters windowed;  // size 0 = the window's client size
  ASSERT_EQ(system.CreateDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing, windowed, &dev), kOk);
  EXPECT_EQ(windowed.backBufferWidth, 300u);
  EXPECT_EQ(windowed.backBufferHeight, 200u);
  EXPECT_EQ(windowed.backBufferFormat, Format::X8R8G8B8);
}

}  // namespace
}  // namespace gfx
