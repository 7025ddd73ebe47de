/*
 * Builds both meshes once and turns them towards the eye through the world matrix at each draw.
 * The glow is drawn as built, while the halo is reshaped from the eye's distance just before it is
 * sent. Texture, vertex format and world matrix stay set afterwards, so whatever draws next must
 * set its own.
 */
#include "globe/sky/Atmosphere.h"

#include "platform/gfx/ScopedRenderStates.h"

namespace globe {

Atmosphere::Atmosphere(float globeRadius)
    : globeRadius_(globeRadius), glow_(GlowDisc(globeRadius, 0.5f, 64)), halo_(HaloMesh(kHaloSteps, kHaloRings)) {}

void Atmosphere::DrawGlow(gfx::Device* device, const Vector3& eye) {
  gfx::ScopedRenderStates glow(*device);
  glow.Set(gfx::RenderState::CullMode, gfx::kCullNone);
  glow.Set(gfx::RenderState::Lighting, 0);
  device->SetTexture(0, nullptr);
  device->SetVertexShader(gfx::kFvfColor);
  device->SetTransform(gfx::TransformState::World, FacingCamera(eye));
  DrawMesh(device, glow_);
}

// The draw starts at index 3 * 64 = 192 but still passes the whole vertex array, since the
// remaining indices count from its start.
void Atmosphere::DrawHalo(gfx::Device* device, const Vector3& eye) {
  ShapeHalo(halo_, kHaloSteps, kHaloRings, globeRadius_, Vec3Length(eye));
  device->SetVertexShader(gfx::kFvfGlobeLit);
  device->SetTransform(gfx::TransformState::World, FacingCamera(eye));
  device->SetTexture(0, nullptr);
  gfx::ScopedRenderStates halo(*device);
  halo.Set(gfx::RenderState::SpecularEnable, 1);
  halo.Set(gfx::RenderState::CullMode, gfx::kCullNone);
  // The centre fan is fully transparent: only the ring bands are worth their fill.
  device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(halo_.vertices.size()),
                                 halo_.TriangleCount() - kHaloSteps, halo_.indices.data() + 3 * kHaloSteps,
                                 gfx::Format::Index16, halo_.vertices.data(), sizeof(LitVertex));
}

}  // namespace globe
