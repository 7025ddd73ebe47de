/*
 * Builds the sun's two meshes once around the origin, then on each Draw moves them to the sun's
 * position and aims light 0 from there. EnableLight has to run first, because Draw sets the
 * light's values but does not switch it on. Whatever is lit after Draw gets the new direction;
 * anything lit earlier in the frame still has the previous one.
 */
#include "globe/sky/CSunSprite.h"

#include <cmath>
#include <cstring>

namespace globe {
namespace {

// The sprite lies in the plane x = 0, facing along x.
Vector3 InPlane(float radius, float angle) { return {0, radius * std::cos(angle), radius * std::sin(angle)}; }

}  // namespace

CSunSprite::CSunSprite(int coreSegments, int coronaSegments, float size) {
  core_.vertices.push_back({{0, 0, 0}, 0xFFFFFFFF});
  for (int k = 0; k < coreSegments; ++k)
    core_.vertices.push_back({InPlane(size, kTwoPi * k / coreSegments), 0xFFFFFFFF});
  for (int k = 0; k < coreSegments; ++k)
    for (int i : {0, 1 + k, 1 + (k + 1) % coreSegments}) core_.indices.push_back(uint16_t(i));

  // Corona: inner ring at 1.3 x size in grey 221 (all four channels), a ragged outer rim
  // fully transparent; per segment the wedge from the centre and the band to the rim.
  const uint32_t grey = 0xDDDDDDDD;
  corona_.vertices.push_back({{0, 0, 0}, grey});
  for (int k = 0; k < coronaSegments; ++k) {
    const float t = kTwoPi * k / coronaSegments;
    const float j = 2.0f * k;
    // The sines take the segment number itself as an angle, so neighbouring points jump in and
    // out. Each bracket lies between 7 and 9, which keeps the rim between about 6.05 and 10 times
    // size, outside the 1.3 ring; k = 0 gives 640 / 81, about 7.9.
    const float outer = (std::sin(float(k)) + 8) * (std::sin(j) + 8) * size * 10 / 81;
    corona_.vertices.push_back({InPlane(1.3f * size, t), grey});
    corona_.vertices.push_back({InPlane(outer, t), 0x00000000});
  }
  for (int k = 0; k < coronaSegments; ++k) {
    const int n = (k + 1) % coronaSegments;
    // After the centre at 0, inner vertices have odd numbers and outer ones even. Segment 0 gives
    // the triangles 0 1 3, 1 2 3 and 3 2 4; the last segment wraps round to vertices 1 and 2.
    const uint16_t in0 = uint16_t(1 + 2 * k), out0 = uint16_t(2 + 2 * k);
    const uint16_t in1 = uint16_t(1 + 2 * n), out1 = uint16_t(2 + 2 * n);
    for (uint16_t i : {uint16_t(0), in0, in1, in0, out0, in1, in1, out0, out1}) corona_.indices.push_back(i);
  }
}

gfx::Light CSunSprite::SunLight(const Vector3& sunPosition) {
  gfx::Light light;
  light.type = gfx::LightType::Directional;
  light.diffuse = {2, 2, 2, 0};
  light.specular = {1, 1, 1, 0};
  light.ambient = {0.1f, 0.1f, 0.1f, 0};
  light.position = sunPosition;
  light.direction = Vec3Normalize(-sunPosition);
  const uint32_t largest = 0x5F7FFFFF;
  // Copies the bit pattern into the float; a plain assignment would convert the integer's value
  // instead.
  std::memcpy(&light.range, &largest, sizeof largest);
  return light;
}

void CSunSprite::EnableLight(gfx::Device* device) {
  device->SetLight(0, SunLight({1, 0, 0}));
  device->LightEnable(0, true);
}

void CSunSprite::Draw(gfx::Device* device, float azimuth, float declination, float distance) {
  // The brighter the sprite, the less background remains: the white core hides it, while the rim's
  // zero colour leaves it unchanged, so the corona ends without an edge.
  device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcColor);
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  device->SetVertexShader(gfx::kFvfColor);
  const Vector3 s{distance * std::cos(declination) * std::cos(azimuth), distance * std::sin(declination),
                  distance * std::cos(declination) * std::sin(azimuth)};
  device->SetLight(0, SunLight(s));
  // Turn the sprite's plane to face the Earth's centre, then move it to the sun.
  const Matrix4 world = MatrixRotationZ(declination) * MatrixRotationY(-azimuth) * MatrixTranslation(s.x, s.y, s.z);
  device->SetTransform(gfx::TransformState::World, world);
  for (const Mesh<ColorVertex>* m : {&corona_, &core_})
    device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(m->vertices.size()),
                                   m->TriangleCount(), m->indices.data(), gfx::Format::Index16, m->vertices.data(),
                                   sizeof(ColorVertex));
  device->SetRenderState(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
}

}  // namespace globe
