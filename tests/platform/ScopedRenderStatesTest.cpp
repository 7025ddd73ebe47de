#include "platform/gfx/ScopedRenderStates.h"

#include <gtest/gtest.h>

#include "platform/gfx/RecordingDevice.h"

namespace gfx {
namespace {

class ScopedRenderStatesTest : public ::testing::Test {
 protected:
  static RecordingDevice MakeDevice() {
    PresentParameters p;
    return RecordingDevice(p, DeviceCaps{}, 64u << 20, DisplayMode{});
  }
  RecordingDevice dev = MakeDevice();
  uint32_t Rs(RenderState s) const { return dev.State().Get(s); }
  uint32_t Ts(uint32_t stage, TextureStageState t) const { return dev.State().Get(stage, t); }
};

TEST_F(ScopedRenderStatesTest, RestoresTheFirstOriginalOfWhatItChangedAndNothingElse) {
  dev.SetRenderState(RenderState::Ambient, 0x00203040);
  const DeviceState before = dev.State();
  {
    ScopedRenderStates states(dev);
    EXPECT_EQ(states.Set(RenderState::ZEnable, 0), kOk);
    EXPECT_EQ(states.Set(RenderState::AlphaBlendEnable, 1), kOk);
    EXPECT_EQ(states.Set(RenderState::SrcBlend, kBlendSrcAlpha), kOk);
    EXPECT_EQ(states.Set(RenderState::ZEnable, 2), kOk);  // the remembered original stays 1
    EXPECT_EQ(states.SetStage(0, TextureStageState::ColorOp, kTopSelectArg1), kOk);
    EXPECT_EQ(states.SetStage(1, TextureStageState::ColorOp, kTopModulate), kOk);
    EXPECT_EQ(states.SetStage(1, TextureStageState::ColorOp, kTopAdd), kOk);
    EXPECT_EQ(states.ChangedCount(), 5u);
    EXPECT_EQ(Rs(RenderState::ZEnable), 2u);
    EXPECT_EQ(Ts(1, TextureStageState::ColorOp), kTopAdd);
    // Changed directly, not through the scope: the scope must leave it alone.
    dev.SetRenderState(RenderState::FogEnable, 1);
    dev.SetTextureStageState(0, TextureStageState::AlphaOp, kTopDisable);
  }
  DeviceState expected = before;
  expected.renderStates[static_cast<uint32_t>(RenderState::FogEnable)] = 1;
  expected.stageStates[0][static_cast<uint32_t>(TextureStageState::AlphaOp)] = kTopDisable;
  EXPECT_EQ(dev.State().renderStates, expected.renderStates);
  EXPECT_EQ(dev.State().stageStates, expected.stageStates);
  EXPECT_EQ(Rs(RenderState::ZEnable), 1u);
  EXPECT_EQ(Ts(0, TextureStageState::ColorOp), kTopModulate);
  EXPECT_EQ(Ts(1, TextureStageState::ColorOp), kTopDisable) << "stage 1 has its own original";
}

TEST_F(ScopedRenderStatesTest, PutsBackTheVertexFormatAndTheTexturesItChanged) {
  std::unique_ptr<Texture> a, b;
  ASSERT_EQ(dev.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &a), kOk);
  ASSERT_EQ(dev.CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &b), kOk);
  dev.SetVertexShader(kFvfColor | kFvfTex1);
  dev.SetTexture(0, a.get());
  {
    ScopedRenderStates states(dev);
    EXPECT_EQ(states.SetVertexShader(kFvfColor), kOk);
    EXPECT_EQ(states.SetTexture(0, nullptr), kOk);
    EXPECT_EQ(states.SetTexture(0, b.get()), kOk);  // the remembered original stays a
    EXPECT_EQ(states.SetTexture(1, b.get()), kOk);
    EXPECT_EQ(states.ChangedCount(), 3u);
    EXPECT_EQ(dev.State().fvf, kFvfColor);
    EXPECT_EQ(dev.GetTexture(0), b.get());
    EXPECT_EQ(states.SetTexture(kMaxTextureStages, b.get()), kInvalidCall);
  }
  EXPECT_EQ(dev.State().fvf, kFvfColor | kFvfTex1);
  EXPECT_EQ(dev.GetTexture(0), a.get());
  EXPECT_EQ(dev.GetTexture(1), nullptr);
}

TEST_F(ScopedRenderStatesTest, NestedScopesUnwindInOrder) {
  {
    ScopedRenderStates outer(dev);
    outer.Set(RenderState::Lighting, 0);
    outer.SetStage(0, TextureStageState::MagFilter, kTexfLinear);
    {
      ScopedRenderStates inner(dev);
      inner.Set(RenderState::Lighting, 1);
      inner.Set(RenderState::CullMode, kCullNone);
      inner.SetStage(0, TextureStageState::MagFilter, kTexfAnisotropic);
      EXPECT_EQ(Rs(RenderState::Lighting), 1u);
    }
    EXPECT_EQ(Rs(RenderState::Lighting), 0u) << "the outer scope's value is back";
    EXPECT_EQ(Rs(RenderState::CullMode), kCullCcw);
    EXPECT_EQ(Ts(0, TextureStageState::MagFilter), kTexfLinear);
  }
  EXPECT_EQ(Rs(RenderState::Lighting), 1u);
  EXPECT_EQ(Ts(0, TextureStageState::MagFilter), kTexfPoint);
}

TEST_F(ScopedRenderStatesTest, EarlyRestoreForgetsSoTheDestructorChangesNothingMore) {
  {
    ScopedRenderStates states(dev);
    states.Set(RenderState::ZWriteEnable, 0);
    states.Restore();
    EXPECT_EQ(Rs(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(states.ChangedCount(), 0u);
    dev.SetRenderState(RenderState::ZWriteEnable, 0);  // the caller's own change after the restore
  }
  EXPECT_EQ(Rs(RenderState::ZWriteEnable), 0u);
}

TEST_F(ScopedRenderStatesTest, StatesTheDeviceRejectsAreNeitherSetNorRemembered) {
  const DeviceState before = dev.State();
  {
    ScopedRenderStates states(dev);
    EXPECT_TRUE(Failed(states.Set(static_cast<RenderState>(kRenderStateCount), 1)));
    EXPECT_TRUE(Failed(states.SetStage(kMaxTextureStages, TextureStageState::ColorOp, kTopAdd)));
    EXPECT_EQ(states.ChangedCount(), 0u);
  }
  EXPECT_EQ(dev.State().renderStates, before.renderStates);
  EXPECT_EQ(dev.State().stageStates, before.stageStates);
}

TEST_F(ScopedRenderStatesTest, BeyondCapacityNothingIsChangedThatCouldNotBeUndone) {
  const DeviceState before = dev.State();
  {
    ScopedRenderStates states(dev);
    for (uint32_t i = 0; i < ScopedRenderStates::kMaxRenderStates; ++i) {
      ASSERT_EQ(states.Set(static_cast<RenderState>(i), 0xA0 + i), kOk);
    }
    for (uint32_t i = 0; i < ScopedRenderStates::kMaxStageStates; ++i) {
      ASSERT_EQ(states.SetStage(i % 2, static_cast<TextureStageState>(i / 2), 0xB0 + i), kOk);
    }
    const RenderState extra = static_cast<RenderState>(ScopedRenderStates::kMaxRenderStates);
    [[maybe_unused]] HResult hr = kOk, stageHr = kOk;  // read only where asserts are off
    EXPECT_DEBUG_DEATH(hr = states.Set(extra, 7), "capacity");
    EXPECT_DEBUG_DEATH(stageHr = states.SetStage(1, TextureStageState::MaxMipLevel, 7), "capacity");
#ifdef NDEBUG
    EXPECT_EQ(hr, kOutOfMemory);
    EXPECT_EQ(stageHr, kOutOfMemory);
    EXPECT_EQ(Rs(extra), before.Get(extra));
    EXPECT_EQ(Ts(1, TextureStageState::MaxMipLevel), before.Get(1, TextureStageState::MaxMipLevel));
#endif
    EXPECT_EQ(states.Set(static_cast<RenderState>(3), 9), kOk) << "a state already held can still change";
  }
  EXPECT_EQ(dev.State().renderStates, before.renderStates);
  EXPECT_EQ(dev.State().stageStates, before.stageStates);
}

}  // namespace
}  // namespace gfx
