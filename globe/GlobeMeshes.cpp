#include "globe/GlobeMeshes.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Math3D.h"

namespace globe {
namespace {

template <typename Vertex, typename Fill>
Mesh<Vertex> Patches(float radius, int columns, int rows, int quads, Fill fill) {
  Mesh<Vertex> mesh;
  const int side = quads + 1;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j <= quads; ++j) {
      const float a = (kPi / rows) * (i + float(j) / quads);
      for (int k = 0; k <= quads; ++k) {
        const float b = k * kTwoPi / float(columns * quads);
        const Vector3 n{std::sin(a) * std::cos(b), -std::cos(a), std::sin(a) * std::sin(b)};
        Vertex v;
        fill(v, n * radius, n, float(k) / quads, 1.0f - float(j) / quads);
        mesh.vertices.push_back(v);
      }
    }
  }
  // Indices of one patch, local to its vertices: quad (p, q, q + 1, p, q + 1, p + 1).
  for (int j = 0; j < quads; ++j)
    for (int k = 0; k < quads; ++k) {
      const uint16_t p = uint16_t(j * side + k), q = uint16_t((j + 1) * side + k);
      for (uint16_t idx : {p, q, uint16_t(q + 1), p, uint16_t(q + 1), uint16_t(p + 1)}) mesh.indices.push_back(idx);
    }
  return mesh;
}

void Quad(std::vector<uint16_t>& ind, uint16_t a0, uint16_t a1, uint16_t b0, uint16_t b1) {
  for (uint16_t i : {a0, b0, a1, a1, b0, b1}) ind.push_back(i);
}

}  // namespace

Mesh<LitVertex> SpherePatches(float radius, int columns, int rows, int quads) {
  return Patches<LitVertex>(radius, columns, rows, quads, [](LitVertex& v, Vector3 p, Vector3 n, float u, float t) {
    v.position = p;
    v.normal = n;
    v.diffuse = 0xFFFFFFFF;
    v.u = u;
    v.v = t;
  });
}

Mesh<ColorTexVertex> SpherePatchesColorTex(float radius, int columns, int rows, int quads, uint32_t diffuse) {
  return Patches<ColorTexVertex>(radius, columns, rows, quads,
                                 [diffuse](ColorTexVertex& v, Vector3 p, Vector3, float u, float t) {
                                   v.position = p;
                                   v.diffuse = diffuse;
                                   v.u = u;
                                   v.v = t;
                                 });
}

void ReverseWinding(std::vector<uint16_t>& indices) {
  for (size_t t = 0; t + 2 < indices.size(); t += 3) std::swap(indices[t + 1], indices[t + 2]);
}

Mesh<LitVertex> FarSideCopy(const Mesh<LitVertex>& mesh) {
  Mesh<LitVertex> copy = mesh;
  for (auto& v : copy.vertices) v.normal = -v.normal;
  ReverseWinding(copy.indices);
  return copy;
}

Mesh<LitVertex> MeridianRibbon(float radius, float width, int steps, uint32_t colour) {
  Mesh<LitVertex> mesh;
  const float e = (width / radius) / 2;
  for (int i = 0; i <= steps; ++i) {
    const float a = i * kPi / steps;
    for (int side = 0; side < 2; ++side) {
      LitVertex v;
      const float s = side == 0 ? -1.0f : 1.0f;
      v.position = {radius * std::sin(a) * std::cos(e), -radius * std::cos(a), s * width / 2};
      v.normal = {std::sin(a) * std::cos(e), -std::cos(a), s * std::sin(a) * std::sin(e)};
      v.diffuse = colour;
      v.u = 8.0f * i;
      v.v = float(side);
      mesh.vertices.push_back(v);
    }
    if (i > 0) {
      const uint16_t b = uint16_t(2 * (i - 1));
      Quad(mesh.indices, b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3));
    }
  }
  return mesh;
}

Mesh<LitVertex> ParallelRings(float radius, float width, int segments, int bands, uint32_t colour) {
  Mesh<LitVertex> mesh;
  const float e = (width / radius) / 2;
  const uint32_t equator = (colour & 0xFF000000u) | 0x00FFFF80u;
  for (int i = 1; i < bands; ++i) {
    const float g = i * kPi / bands;
    const uint32_t c = i == bands / 2 ? equator : colour;
    const uint16_t base = uint16_t(mesh.vertices.size());
    for (int j = 0; j < segments; ++j) {
      const float t = kTwoPi * j / segments;
      for (int edge = 0; edge < 2; ++edge) {
        const float a = edge == 0 ? g - e : g + e;
        LitVertex v;
        v.normal = {std::sin(a) * std::cos(t), -std::cos(a), std::sin(a) * std::sin(t)};
        v.position = v.normal * radius;
        v.diffuse = c;
        v.u = 4.0f * j;
        v.v = float(edge);
        mesh.vertices.push_back(v);
      }
    }
    for (int j = 0; j < segments; ++j) {
      const int next = (j + 1) % segments;
      Quad(mesh.indices, uint16_t(base + 2 * j), uint16_t(base + 2 * next), uint16_t(base + 2 * j + 1),
           uint16_t(base + 2 * next + 1));
    }
  }
  return mesh;
}

Mesh<LitVertex> TurnedCopies(const Mesh<LitVertex>& mesh, int count) {
  Mesh<LitVertex> all;
  all.vertices.reserve(mesh.vertices.size() * size_t(count));
  all.indices.reserve(mesh.indices.size() * size_t(count));
  for (int k = 0; k < count; ++k) {
    const Matrix4 turn = MatrixRotationY(-(k * kTwoPi / count));
    const uint16_t base = uint16_t(all.vertices.size());
    for (LitVertex v : mesh.vertices) {
      v.position = Vec3TransformCoord(v.position, turn);
      v.normal = Vec3TransformNormal(v.normal, turn);
      all.vertices.push_back(v);
    }
    for (uint16_t i : mesh.indices) all.indices.push_back(uint16_t(base + i));
  }
  return all;
}

Mesh<ColorVertex> GlowDisc(float radius, float fraction, int segments) {
  return FanDisc(radius, segments, uint32_t(int(fraction * 255.5f)) << 24 | 0xFFA060u);
}

Mesh<ColorVertex> FanDisc(float radius, int segments, uint32_t colour) {
  Mesh<ColorVertex> mesh;
  mesh.vertices.push_back({{0, 0, 0}, colour});
  for (int k = 0; k < segments; ++k) {
    const float t = kTwoPi * k / segments;
    mesh.vertices.push_back({{radius * std::cos(t), radius * std::sin(t), 0}, colour});
  }
  // A closed fan as an indexed list.
  for (int k = 0; k < segments; ++k) {
    mesh.indices.push_back(0);
    mesh.indices.push_back(uint16_t(1 + k));
    mesh.indices.push_back(uint16_t(1 + (k + 1) % segments));
  }
  return mesh;
}

Mesh<ColorVertex> ShadowDisc(float inner, float outer, uint32_t shade) {
  Mesh<ColorVertex> mesh;
  mesh.vertices.push_back({{0, 0, 0}, shade});
  for (int k = 0; k < 32; ++k) {
    const float a = k * kPi / 16;
    for (float r : {inner, outer})
      mesh.vertices.push_back({{0, r * std::cos(a), r * std::sin(a)}, r < outer ? shade : 0x00000000u});
  }
  for (int k = 0; k < 32; ++k) {
    const uint16_t i0 = uint16_t(1 + 2 * k), o0 = uint16_t(2 + 2 * k);
    const uint16_t i1 = uint16_t(1 + 2 * ((k + 1) % 32)), o1 = uint16_t(2 + 2 * ((k + 1) % 32));
    for (uint16_t i : {uint16_t(0), i0, i1, i0, o0, i1, i1, o0, o1}) mesh.indices.push_back(i);
  }
  return mesh;
}

Mesh<LitVertex> HaloMesh(int steps, int rings) {
  Mesh<LitVertex> halo;
  halo.vertices.resize(size_t(1 + steps * rings));
  for (int s = 0; s < steps; ++s) {
    const int n = (s + 1) % steps;
    for (uint16_t i : {uint16_t(0), uint16_t(1 + n * rings), uint16_t(1 + s * rings)}) halo.indices.push_back(i);
  }
  for (int ring = 0; ring + 1 < rings; ++ring)
    for (int s = 0; s < steps; ++s) {
      const int n = (s + 1) % steps;
      const uint16_t a0 = uint16_t(1 + s * rings + ring), a1 = uint16_t(1 + n * rings + ring);
      for (uint16_t i : {a0, a1, uint16_t(a0 + 1), uint16_t(a0 + 1), a1, uint16_t(a1 + 1)}) halo.indices.push_back(i);
    }
  return halo;
}

void ShapeHalo(Mesh<LitVertex>& halo, int steps, int rings, float radius, float distance) {
  const float r = radius, dist = distance;
  halo.vertices[0] = {{0, 0, 0}, {0, 0, -1}, 0x0000000F, 0, 0};
  float lastZ = 0;
  for (int ring = 1; ring <= rings; ++ring) {
    float ringRadius, z;
    uint32_t colour;
    if (ring < rings) {
      // Silhouette circle of a shell just inside the globe, as seen from the camera.
      const float shell = std::min(0.95f + ring / 120.0f, 1.0f) * r;
      const float d = std::max(dist, shell * 1.0001f);
      ringRadius = shell * std::sqrt(d * d - shell * shell) / d;
      z = -shell * shell / d;
      lastZ = z;
      colour = uint32_t((ring - 1) * 0x24) << 24 | 0xDDDDFF;
    } else {
      const float above = std::sqrt(std::max(dist * dist - r * r, 0.0f));
      ringRadius = (1.01f + 0.005f * above / r) * r;
      z = lastZ;
      colour = 0x000080FF;
    }
    for (int s = 0; s < steps; ++s) {
      const float t = kTwoPi * s / steps;
      LitVertex& v = halo.vertices[size_t(1 + s * rings + (ring - 1))];
      v.position = {ringRadius * std::cos(t), ringRadius * std::sin(t), z};
      v.normal = {std::cos(t), std::sin(t), 0};
      v.diffuse = colour;
      v.u = v.v = 0;
    }
  }
}

Matrix4 FacingCamera(const Vector3& eye) {
  const float dist = std::max(Vec3Length(eye), 1e-6f);
  const float elevation = std::asin(std::clamp(eye.y / dist, -1.0f, 1.0f));
  const float azimuth = std::atan2(eye.z, eye.x);
  return MatrixRotationX(elevation) * MatrixRotationY(-kPi / 2 - azimuth);
}

}  // namespace globe
