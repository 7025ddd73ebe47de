#include <gtest/gtest.h>

#include <cstring>

#include "globe/GlobeMeshes.h"
#include "globe/sky/CSunSprite.h"

namespace globe {
namespace {

// +1 when every triangle winds the same way as seen from outside the origin, -1 when all wind
// the other way, 0 when mixed.
template <typename V>
int Winding(const Mesh<V>& m, size_t indexCount, size_t vertexOffset = 0) {
  int pos = 0, neg = 0;
  for (size_t t = 0; t + 2 < indexCount; t += 3) {
    const Vector3 a = m.vertices[vertexOffset + m.indices[t]].position;
    const Vector3 b = m.vertices[vertexOffset + m.indices[t + 1]].position;
    const Vector3 c = m.vertices[vertexOffset + m.indices[t + 2]].position;
    const Vector3 n = Vec3Cross(b - a, c - a);
    // Pole triangles are degenerate up to rounding.
    if (Vec3Length(n) <= 1e-4f * Vec3Length(b - a) * Vec3Length(c - a)) continue;
    (Vec3Dot(n, a + b + c) > 0 ? pos : neg)++;
  }
  return neg == 0 ? 1 : pos == 0 ? -1 : 0;
}

TEST(GlobeMeshes, SizesAndWindings) {
  const auto patches = SpherePatches(63.71f, 16, 8, 8);
  EXPECT_EQ(patches.vertices.size(), 8u * 81u);
  EXPECT_EQ(patches.indices.size(), 384u);
  const int outward = Winding(patches, 384, 81 * 3);
  ASSERT_NE(outward, 0);
  // Row 0 starts at the south pole; texture v runs 1 (south) to 0 (north edge).
  EXPECT_NEAR(patches.vertices[0].position.y, -63.71f, 1e-4f);
  EXPECT_FLOAT_EQ(patches.vertices[0].v, 1.0f);

  const auto moon = SpherePatches(69.52f, 1, 1, 16);
  EXPECT_EQ(moon.vertices.size(), 289u);
  EXPECT_EQ(moon.indices.size(), 1536u);
  EXPECT_EQ(Winding(moon, moon.indices.size()), outward);

  const auto meridian = MeridianRibbon(63.71f, 0.5f, 64, 0x50FFFFFF);
  EXPECT_EQ(meridian.vertices.size(), 130u);
  EXPECT_EQ(meridian.indices.size(), 384u);
  EXPECT_EQ(Winding(meridian, meridian.indices.size()), outward);
  const auto meridianFar = FarSideCopy(meridian);
  EXPECT_EQ(Winding(meridianFar, meridianFar.indices.size()), -outward);
  EXPECT_FLOAT_EQ(meridianFar.vertices[10].normal.y, -meridian.vertices[10].normal.y);

  const auto rings = ParallelRings(63.71f, 0.5f, 128, 18, 0x50FFFFFF);
  EXPECT_EQ(rings.vertices.size(), 4352u);
  EXPECT_EQ(rings.indices.size(), 13056u);
  EXPECT_EQ(Winding(rings, rings.indices.size()), outward);
  // Band 9 (the equator) is pale yellow with the line alpha; the others keep the line colour.
  EXPECT_EQ(rings.vertices[8 * 256].diffuse, 0x50FFFF80u);
  EXPECT_EQ(rings.vertices[0].diffuse, 0x50FFFFFFu);
  EXPECT_NEAR(rings.vertices[8 * 256].position.y, 0.0f, 0.3f);

  const auto glow = GlowDisc(63.71f, 0.5f, 64);
  EXPECT_EQ(glow.vertices.size(), 65u);
  EXPECT_EQ(glow.TriangleCount(), 64u);
  EXPECT_EQ(glow.vertices[0].diffuse, 0x7FFFA060u);
}

TEST(SunSprite, CoreAndCorona) {
  CSunSprite sun(32, 32, 2400);
  EXPECT_EQ(sun.Core().vertices.size(), 33u);
  EXPECT_EQ(sun.Core().TriangleCount(), 32u);
  EXPECT_EQ(sun.Corona().TriangleCount(), 96u);
  EXPECT_EQ(sun.Corona().vertices[1].diffuse, 0xDDDDDDDDu);
  EXPECT_NEAR(Vec3Length(sun.Corona().vertices[1].position), 1.3f * 2400, 0.1f);
  EXPECT_EQ(sun.Corona().vertices[2].diffuse, 0u);
}

// The scene's one light: directional, white diffuse 2 so the day side saturates, faint ambient;
// the colours' alpha stays 0. It travels from the sun to the Earth's centre.
TEST(SunSprite, LightColoursAndDirection) {
  const Vector3 positions[] = {{0, 0, 1.2e5f}, {-1.2e5f, 0, 0}, {3.0e4f, -4.0e4f, 1.2e5f}};
  for (const Vector3& sun : positions) {
    const gfx::Light l = CSunSprite::SunLight(sun);
    EXPECT_EQ(l.type, gfx::LightType::Directional);
    EXPECT_EQ(l.diffuse, (gfx::ColorValue{2, 2, 2, 0}));
    EXPECT_EQ(l.specular, (gfx::ColorValue{1, 1, 1, 0}));
    EXPECT_EQ(l.ambient, (gfx::ColorValue{0.1f, 0.1f, 0.1f, 0}));
    EXPECT_EQ(l.position, sun);
    EXPECT_NEAR(Vec3Length(l.direction), 1.0f, 1e-6f);
    EXPECT_NEAR(Vec3Dot(l.direction, Vec3Normalize(sun)), -1.0f, 1e-6f);
    uint32_t bits;
    std::memcpy(&bits, &l.range, 4);
    EXPECT_EQ(bits, 0x5F7FFFFFu);  // the largest float
  }
}

}  // namespace
}  // namespace globe
