#include "globe/sky/SkyMask.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/ScopedRenderStates.h"

namespace globe {

SkyMask::SkyMask(float globeRadius, float skyNear)
    : globeRadius_(globeRadius), skyNear_(skyNear), disc_(FanDisc(1, 48, 0xFF000000)) {}

bool SkyMask::Draw(gfx::Device* device, const Vector3& eye, bool solid, bool wireFrame) {
  uint32_t fill = gfx::kFillSolid;
  device->GetRenderState(gfx::RenderState::FillMode, &fill);
  const float dist = Vec3Length(eye);
  if (!solid || dist <= globeRadius_ * 1.001f || fill != gfx::kFillSolid || wireFrame) return false;
  // Every ray inside the silhouette cone meets the globe before it reaches a plane at D >= dist
  // across the cone, so a disc there lies behind the visible surface. Slightly narrower than
  // the cone, and beyond the sky's near plane.
  const float sinA = globeRadius_ / dist;
  const float tanA = sinA / std::sqrt(1 - sinA * sinA);
  const float depth = std::max(dist, skyNear_ * 1.05f);
  const float radius = 0.985f * depth * tanA;
  const Vector3 toCentre = Vec3Normalize(-eye);
  const Vector3 centre = eye + toCentre * depth;
  device->SetTransform(gfx::TransformState::World, MatrixScaling(radius, radius, radius) * FacingCamera(eye) *
                                                       MatrixTranslation(centre.x, centre.y, centre.z));
  device->SetTexture(0, nullptr);
  device->SetVertexShader(gfx::kFvfColor);
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  gfx::ScopedRenderStates states(*device);
  states.Set(gfx::RenderState::AlphaBlendEnable, 0);
  states.Set(gfx::RenderState::ZEnable, 1);
  states.Set(gfx::RenderState::ZWriteEnable, 1);
  states.Set(gfx::RenderState::ZFunc, gfx::kCmpAlways);
  DrawMesh(device, disc_);
  return true;
}

}  // namespace globe
