#pragma once
// A small synthetic land grid for the terrain engine tests: 513 x 257 samples (7 levels, the
// three finest windowed) with ridges, a sea, a lake and sample noise, written raw or tiled.
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "globe/surface/SurfaceSample.h"
#include "globe/terrain/TerrainEngine.h"
#include "scene/CViewFrustum.h"
#include "tests/globe/GridFiles.h"

namespace globe::testing {

constexpr int32_t kFixtureW = 513, kFixtureH = 257;

// Row 0 = north; the last column repeats the first.
inline std::vector<uint16_t> FixtureGrid() {
  std::vector<uint16_t> s(size_t(kFixtureW) * kFixtureH);
  std::mt19937 rng(7);
  std::vector<int> noise(size_t(kFixtureW - 1) * kFixtureH);
  for (int& n : noise) n = int(rng() % 400);
  for (int32_t r = 0; r < kFixtureH; ++r)
    for (int32_t col = 0; col < kFixtureW; ++col) {
      const int32_t c = col % (kFixtureW - 1), south = kFixtureH - 1 - r;
      const double x = c / 512.0 * 6.2832, y = south / 256.0 * 3.1416;
      const int alt = int(3000 * std::sin(3 * x) * std::sin(2 * y) + 1500 * std::cos(7 * x + y)) +
                      noise[size_t(south) * (kFixtureW - 1) + size_t(c)];
      uint16_t code = MakeCode(SurfaceClass::Land, std::clamp(alt, -400, 8000));
      if (alt < 0) code = kOpenSeaCode;
      if (c > 300 && c < 320 && south > 100 && south < 120) code = MakeCode(SurfaceClass::Lake, 250);
      s[size_t(r) * kFixtureW + size_t(col)] = code;
    }
  return s;
}

// A camera at `distance` from the centre above (longitude, latitude) in the Earth-fixed frame,
// looking at the centre; world = the Earth turn used by the globe.
struct TestView {
  Matrix4 world = MatrixIdentity();
  Vector3 eye;
  CViewFrustum frustum{1024, 768};
};

inline TestView ViewFrom(float longitude, float latitude, float distance, float earthTurn = 0.7f) {
  TestView v;
  v.world = MatrixRotationY(earthTurn);
  // Model azimuth is longitude + pi (column 0 at azimuth 0).
  const float a = longitude + 3.14159265f;
  const Vector3 local{distance * std::cos(latitude) * std::cos(a), distance * std::sin(latitude),
                      distance * std::cos(latitude) * std::sin(a)};
  v.eye = Vec3TransformCoord(local, v.world);
  const Vector3 up = std::fabs(latitude) > 1.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  v.frustum.Update(MatrixLookAtLH(v.eye, {0, 0, 0}, up));
  return v;
}

// The emitted triangles as position triples.
struct Mesh {
  std::vector<std::array<Vector3, 3>> triangles;
  size_t batches = 0;
  size_t maxBatchVertices = 0;
  size_t duplicateVertices = 0;  // same position twice in one batch
  bool indicesInRange = true;
};

inline Mesh Capture(TerrainEngine& engine) {
  Mesh m;
  engine.Emit([&](const TerrainBatch& b) {
    ++m.batches;
    m.maxBatchVertices = std::max(m.maxBatchVertices, b.vertexCount);
    std::map<std::tuple<float, float, float>, int> seen;
    for (size_t k = 0; k < b.vertexCount; ++k) {
      const Vector3& p = b.vertices[k].position;
      // Pole vertices of different columns may share a position.
      if (seen[{p.x, p.y, p.z}]++ && (p.x != 0 || p.z != 0)) ++m.duplicateVertices;
    }
    for (size_t k = 0; k + 2 < b.indexCount; k += 3) {
      std::array<Vector3, 3> t;
      for (int j = 0; j < 3; ++j) {
        const uint16_t i = b.indices[k + size_t(j)];
        if (i >= b.vertexCount) {
          m.indicesInRange = false;
          return;
        }
        t[size_t(j)] = b.vertices[i].position;
      }
      m.triangles.push_back(t);
    }
  });
  return m;
}

}  // namespace globe::testing
