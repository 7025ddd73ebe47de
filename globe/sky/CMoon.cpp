/*
 * Places the moon from the sky state's azimuth and declination, draws its sphere, then lays a dark
 * disc over it if the eclipse test passes. Both use the same position, so without depth testing
 * the disc must come second to cover the sphere. Draw leaves the depth states alone, so the caller
 * has to switch the test off.
 */
#include "globe/sky/CMoon.h"

#include <cmath>

#include "globe/astro/Astronomy.h"
#include "platform/gfx/ScopedRenderStates.h"

namespace globe {

// The disc's dark part reaches 1.2 * 69.52 = 83.4 units, past the moon's radius, so it covers the
// whole face and fades only outside it.
CMoon::CMoon(const ImageTextureLoader& loadImage)
    : texture_(loadImage("pack\\moon.jpg")),
      sphere_(SpherePatches(kRadius, 1, 1, 16)),
      shadow_(ShadowDisc(1.5f * 0.8f * kRadius, 1.5f * kRadius, 0xD0000000)) {}

bool CMoon::LunarEclipse(float sunAzimuth, float sunDeclination, float moonAzimuth, float moonDeclination) {
  if (std::fabs(moonDeclination + sunDeclination) * 4 >= 0.08f) return false;
  // Adding pi turns exact opposition into zero. With the sun at 0.5 and the moon at 3.65 the
  // result is about -0.034, inside the limit; the factor 4 makes the real tolerance 0.02 radians.
  const float opposite = WrapPi(sunAzimuth - moonAzimuth + kPi) * 4;
  return opposite > -0.08f && opposite < 0.08f;
}

void CMoon::Draw(gfx::Device* device, const astro::SkyState& sky, bool lit) {
  const float a = float(sky.moonAzimuth);
  const float dec = float(sky.moonEquatorial.declination * kDegToRad);
  const Vector3 pos{kDistance * std::cos(dec) * std::cos(a), kDistance * std::sin(dec),
                    kDistance * std::cos(dec) * std::sin(a)};
  device->SetRenderState(gfx::RenderState::Lighting, lit ? 1 : 0);
  device->SetVertexShader(gfx::kFvfGlobeLit);
  device->SetTexture(0, texture_.get());
  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-a) * MatrixTranslation(pos.x, pos.y, pos.z));
  {
    // A closed sphere drawn without depth test needs its back faces culled.
    gfx::ScopedRenderStates states(*device);
    states.Set(gfx::RenderState::CullMode, gfx::kCullCcw);
    DrawMesh(device, sphere_);
  }

  shadowDrawn_ = LunarEclipse(float(sky.sunAzimuth), float(sky.sun.declination * kDegToRad), a, dec);
  if (!shadowDrawn_) return;
  device->SetTexture(0, nullptr);
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  device->SetVertexShader(gfx::kFvfColor);
  // Facing the Earth: the disc's plane normal turned to the moon's direction.
  device->SetTransform(gfx::TransformState::World,
                       MatrixRotationZ(dec) * MatrixRotationY(-a) * MatrixTranslation(pos.x, pos.y, pos.z));
  DrawMesh(device, shadow_);
}

}  // namespace globe
