#pragma once
// The state a fixed-function device keeps between calls: render and texture-stage states,
// bound textures and streams, transforms, lights, material and viewport. Both backends store
// their state here so that Get* returns exactly what Set* stored, with the classic defaults.
#include <array>

#include "platform/gfx/GfxDevice.h"

namespace gfx {

constexpr uint32_t kMaxLights = 8;

struct DeviceState {
  std::array<uint32_t, kRenderStateCount> renderStates{};
  std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates{};
  std::array<Texture*, kMaxTextureStages> textures{};
  Matrix4 world, view, projection, texture0;
  std::array<Light, kMaxLights> lights{};
  std::array<bool, kMaxLights> lightSet{};
  std::array<bool, kMaxLights> lightEnabled{};
  Material material;
  Viewport viewport;
  uint32_t fvf = 0;
  VertexBuffer* stream = nullptr;
  uint32_t streamStride = 0;
  IndexBuffer* indices = nullptr;
  uint32_t baseVertexIndex = 0;

  // Defaults of a freshly created or reset device whose back buffer has the given size.
  void Reset(uint32_t backBufferWidth, uint32_t backBufferHeight);

  HResult SetRenderState(RenderState state, uint32_t value);
  HResult GetRenderState(RenderState state, uint32_t* value) const;
  uint32_t Get(RenderState state) const { return renderStates[static_cast<uint32_t>(state)]; }
  HResult SetTextureStageState(uint32_t stage, TextureStageState type, uint32_t value);
  HResult GetTextureStageState(uint32_t stage, TextureStageState type, uint32_t* value) const;
  uint32_t Get(uint32_t stage, TextureStageState type) const { return stageStates[stage][static_cast<uint32_t>(type)]; }
  HResult SetTexture(uint32_t stage, Texture* texture);
  HResult SetTransform(TransformState state, const Matrix4& m);
  HResult GetTransform(TransformState state, Matrix4* m) const;
  HResult SetLight(uint32_t index, const Light& light);
  HResult GetLight(uint32_t index, Light* light) const;
  HResult LightEnable(uint32_t index, bool enable);
  HResult SetViewport(const Viewport& vp, uint32_t backBufferWidth, uint32_t backBufferHeight);

  // Drops every reference to a resource that is being destroyed.
  void Forget(const void* resource);

 private:
  Matrix4* TransformSlot(TransformState state);
};

// The bit pattern of a float render-state value (point size and similar).
uint32_t FloatBits(float f);

}  // namespace gfx
