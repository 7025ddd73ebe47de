#include "platform/gfx/DeviceState.h"

#include <cstring>

namespace gfx {

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

void DeviceState::Reset(uint32_t backBufferWidth, uint32_t backBufferHeight) {
  renderStates.fill(0);
  auto rs = [this](RenderState s, uint32_t v) { renderStates[static_cast<uint32_t>(s)] = v; };
  rs(RenderState::ZEnable, 1);
  rs(RenderState::FillMode, kFillSolid);
  rs(RenderState::ShadeMode, kShadeGouraud);
  rs(RenderState::ZWriteEnable, 1);
  rs(RenderState::LastPixel, 1);
  rs(RenderState::SrcBlend, kBlendOne);
  rs(RenderState::DestBlend, kBlendZero);
  rs(RenderState::CullMode, kCullCcw);
  rs(RenderState::ZFunc, kCmpLessEqual);
  rs(RenderState::AlphaFunc, kCmpAlways);
  rs(RenderState::TextureFactor, 0xFFFFFFFFu);
  rs(RenderState::Lighting, 1);
  rs(RenderState::ColorVertex, 1);
  rs(RenderState::LocalViewer, 1);
  rs(RenderState::DiffuseMaterialSource, kMcsColor1);
  rs(RenderState::SpecularMaterialSource, kMcsColor2);
  rs(RenderState::AmbientMaterialSource, kMcsMaterial);
  rs(RenderState::EmissiveMaterialSource, kMcsMaterial);
  rs(RenderState::PointSize, FloatBits(1.0f));

  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    auto& s = stageStates[stage];
    s.fill(0);
    auto ts = [&s](TextureStageState t, uint32_t v) { s[static_cast<uint32_t>(t)] = v; };
    ts(TextureStageState::ColorOp, stage == 0 ? kTopModulate : kTopDisable);
    ts(TextureStageState::ColorArg1, kTaTexture);
    ts(TextureStageState::ColorArg2, kTaCurrent);
    ts(TextureStageState::AlphaOp, stage == 0 ? kTopSelectArg1 : kTopDisable);
    ts(TextureStageState::AlphaArg1, kTaTexture);
    ts(TextureStageState::AlphaArg2, kTaCurrent);
    ts(TextureStageState::TexCoordIndex, stage);
    ts(TextureStageState::AddressU, kTaddressWrap);
    ts(TextureStageState::AddressV, kTaddressWrap);
    ts(TextureStageState::MagFilter, kTexfPoint);
    ts(TextureStageState::MinFilter, kTexfPoint);
    ts(TextureStageState::MipFilter, kTexfNone);
  }
  textures.fill(nullptr);
  world = view = projection = texture0 = MatrixIdentity();
  lights = {};
  lightSet.fill(false);
  lightEnabled.fill(false);
  material = {};
  viewport = {0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
  fvf = 0;
  stream = nullptr;
  streamStride = 0;
  indices = nullptr;
  baseVertexIndex = 0;
}

HResult DeviceState::SetRenderState(RenderState state, uint32_t value) {
  const auto i = static_cast<uint32_t>(state);
  if (i >= kRenderStateCount) return kInvalidCall;
  renderStates[i] = value;
  return kOk;
}

HResult DeviceState::GetRenderState(RenderState state, uint32_t* value) const {
  const auto i = static_cast<uint32_t>(state);
  if (i >= kRenderStateCount || !value) return kInvalidCall;
  *value = renderStates[i];
  return kOk;
}

HResult DeviceState::SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value) {
  const auto i = static_cast<uint32_t>(type);
  if (stage >= kMaxTextureStages || i >= kTextureStageStateCount) return kInvalidCall;
  stageStates[stage][i] = value;
  return kOk;
}

HResult DeviceState::GetTextureStageState(uint32_t stage, TextureStageState type, uint32_t* value) const {
  const auto i = static_cast<uint32_t>(type);
  if (stage >= kMaxTextureStages || i >= kTextureStageStateCount || !value) return kInvalidCall;
  *value = stageStates[stage][i];
  return kOk;
}

HResult DeviceState::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= kMaxTextureStages) return kInvalidCall;
  textures[stage] = texture;
  return kOk;
}

Matrix4* DeviceState::TransformSlot(TransformState state) {
  switch (state) {
    case TransformState::World:
      return &world;
    case TransformState::View:
      return &view;
    case TransformState::Projection:
      return &projection;
    case TransformState::Texture0:
      return &texture0;
  }
  return nullptr;
}

HResult DeviceState::SetTransform(TransformState state, const Matrix4& m) {
  Matrix4* slot = TransformSlot(state);
  if (!slot) return kInvalidCall;
  *slot = m;
  return kOk;
}

HResult DeviceState::GetTransform(TransformState state, Matrix4* m) const {
  const Matrix4* slot = const_cast<DeviceState*>(this)->TransformSlot(state);
  if (!slot || !m) return kInvalidCall;
  *m = *slot;
  return kOk;
}

HResult DeviceState::SetLight(uint32_t index, const Light& light) {
  if (index >= kMaxLights) return kInvalidCall;
  lights[index] = light;
  lightSet[index] = true;
  return kOk;
}

HResult DeviceState::GetLight(uint32_t index, Light* light) const {
  if (index >= kMaxLights || !light || !lightSet[index]) return kInvalidCall;
  *light = lights[index];
  return kOk;
}

HResult DeviceState::LightEnable(uint32_t index, bool enable) {
  if (index >= kMaxLights) return kInvalidCall;
  if (!lightSet[index]) {
    // Enabling a light that was never set gives the default white directional light along +z.
    lights[index] = Light{};
    lights[index].diffuse = {1, 1, 1, 0};
    lights[index].direction = {0, 0, 1};
    lightSet[index] = true;
  }
  lightEnabled[index] = enable;
  return kOk;
}

HResult DeviceState::SetViewport(const Viewport& vp, uint32_t backBufferWidth, uint32_t backBufferHeight) {
  if (vp.width == 0 || vp.height == 0 || vp.x + vp.width > backBufferWidth || vp.y + vp.height > backBufferHeight ||
      !(vp.minZ >= 0.0f && vp.minZ <= 1.0f && vp.maxZ >= 0.0f && vp.maxZ <= 1.0f)) {
    return kInvalidCall;
  }
  viewport = vp;
  return kOk;
}

void DeviceState::Forget(const void* resource) {
  for (auto& t : textures) {
    if (t == resource) t = nullptr;
  }
  if (stream == resource) {
    stream = nullptr;
    streamStride = 0;
  }
  if (indices == resource) indices = nullptr;
}

}  // namespace gfx
