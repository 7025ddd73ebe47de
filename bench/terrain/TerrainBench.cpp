// The terrain engine per frame on the recording device: refinement and emission at the named
// views, the recentring step when the camera moves on (the largest per-frame stall of the
// engine: rows that scroll into the windows are read and their errors computed), and the
// engine's construction. Uses the shipped land grid (skipped without generated data).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "globe/GlobeConfig.h"
#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/surface/PatchSurface.h"
#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceTileCache.h"
#include "globe/terrain/TerrainEngine.h"
#include "platform/gfx/RecordingDevice.h"
#include "scene/CViewFrustum.h"

namespace {

constexpr float kR = globe::TerrainEngine::kRadius;
constexpr float kEarthAngle = 1.3f;

std::unique_ptr<gfx::RecordingDevice> Device() {
  gfx::PresentParameters p;
  p.backBufferWidth = 1024;
  p.backBufferHeight = 768;
  return std::make_unique<gfx::RecordingDevice>(p, gfx::DeviceCaps{}, 64u << 20,
                                                gfx::DisplayMode{1024, 768, 60, gfx::Format::X8R8G8B8});
}

bool OpenLand(globe::ElevationSource* land) {
  const std::string data = std::string(VELDARIS_SOURCE_DIR) + "/data/";
  return land->Open(data + "globe16384.lan") || land->Open(data + "globe02048.lan");
}

// As the globe makes it: the polar bands begin below the finest surface tile level.
globe::TerrainEngine::Options EngineOptions(const globe::ElevationSource& land) {
  globe::TerrainEngine::Options o;
  o.squareLevels = 1 + globe::PatchSurface::FinestTileLevel(&land);
  return o;
}

Vector3 Over(float latDeg, float lonDeg, float distance) {
  const float lat = latDeg * kDegToRad, az = lonDeg * kDegToRad + kEarthAngle;
  return {distance * std::cos(lat) * std::cos(az), distance * std::sin(lat), distance * std::cos(lat) * std::sin(az)};
}

struct View {
  Vector3 eye, target;
};
// 0 whole Earth, 1 the Himalaya from 2,000 km, 2 the Alps at the horizon from 300 km,
// 3 Greenland's ice at the horizon from 300 km (polar bands).
View NamedView(int i) {
  switch (i) {
    case 0:
      return {Over(20, 15, 260), {0, 0, 0}};
    case 1:
      return {Over(20, 86, kR + 20), Over(29, 86, kR)};
    case 2:
      return {Over(43.5f, 7.5f, kR + 3), Over(47, 11, kR)};
    default:
      return {Over(72, -40, kR + 3), Over(76, -40, kR)};
  }
}

Matrix4 ViewMatrix(const View& v) {
  const Vector3 dir = Vec3Normalize(v.target - v.eye);
  return MatrixLookAtLH(v.eye, v.target, Vec3Normalize(Vec3Cross(Vec3Cross(dir, {0, 1, 0}), dir)));
}

void RefineAndEmit(benchmark::State& state) {
  globe::ElevationSource land;
  if (!OpenLand(&land)) {
    state.SkipWithError("generated data missing");
    return;
  }
  globe::TerrainEngine::Options options = EngineOptions(land);
  // Third argument 0: without polar bands, for comparison.
  if (state.range(2) == 0) options.squareLevels = 99;
  auto engine = globe::TerrainEngine::Create(&land, options);
  auto dev = Device();
  // With finer tiles: every tile of the levels the data offers counts as built, so batches
  // split wherever the view would have them split once the tiles are made.
  std::unique_ptr<gfx::Texture> tile;
  if (state.range(1) &&
      gfx::Succeeded(dev->CreateTexture(128, 128, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Default, &tile)))
    engine->SetTileTextures([&tile](int, int, int) { return tile.get(); }, globe::PatchSurface::FinestTileLevel(&land));
  CViewFrustum frustum{1024, 768};
  const View v = NamedView(int(state.range(0)));
  frustum.Update(ViewMatrix(v));
  const Matrix4 world = MatrixRotationY(3.14159265f - kEarthAngle);
  engine->Draw(dev.get(), world, v.eye, &frustum);  // windows settle on the focus
  for (auto _ : state) {
    dev->ClearRecords();
    engine->Draw(dev.get(), world, v.eye, &frustum);
  }
  state.counters["triangles"] = double(engine->Triangles());
  state.counters["batches"] = double(engine->Batches());
  state.counters["fine_batches"] = double(engine->FineBatches());
  state.counters["nodes"] = double(engine->NodesEvaluated());
}
// Views 0 whole Earth, 1 Himalaya, 2 Alps horizon, 3 Greenland; without and with finer tiles;
// Greenland also without polar bands.
BENCHMARK(RefineAndEmit)->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(RefineAndEmit)->Args({3, 0, 0})->Unit(benchmark::kMillisecond);

// The camera moving on over the Alps at a screensaver pace: each step shifts the focus by
// about two finest nodes, so the finest windows scroll and read new rows.
void RecentreStep(benchmark::State& state) {
  globe::ElevationSource land;
  if (!OpenLand(&land)) {
    state.SkipWithError("generated data missing");
    return;
  }
  auto engine = globe::TerrainEngine::Create(&land, EngineOptions(land));
  auto dev = Device();
  CViewFrustum frustum{1024, 768};
  const Matrix4 world = MatrixRotationY(3.14159265f - kEarthAngle);
  float lon = 7.5f;
  for (auto _ : state) {
    lon += 0.05f;
    const View v{Over(43.5f, lon, kR + 3), Over(47, lon + 3.5f, kR)};
    frustum.Update(ViewMatrix(v));
    dev->ClearRecords();
    engine->Draw(dev.get(), world, v.eye, &frustum);
  }
}
BENCHMARK(RecentreStep)->Unit(benchmark::kMillisecond);

// Building close-view surface tiles a frame's share at a time, as the globe does: the time of
// one frame's share (the first share of a tile also reads its samples and computes the relief)
// and the largest share seen, the stall a frame can meet.
void SurfaceTileFrameShare(benchmark::State& state) {
  globe::ElevationSource land;
  if (!OpenLand(&land)) {
    state.SkipWithError("generated data missing");
    return;
  }
  auto dev = Device();
  globe::SurfaceColourTable table;
  const globe::GlobeConfig config = globe::GlobeConfig::Defaults();
  table.Build(config.colours, config.landOpacity, config.oceanOpacity, config.flags);
  globe::SurfaceTileCache cache(dev.get(), &land, table, [] {
    auto ocean = std::make_unique<globe::OceanGrid>();
    if (!ocean->LoadFile(std::string(VELDARIS_SOURCE_DIR) + "/data/globe04096.oce")) ocean->SetZero();
    return ocean;
  });
  const int level = cache.FinestLevel();
  if (level < 1) {
    state.SkipWithError("no land data finer than the patches");
    return;
  }
  cache.Find(level, 0, 0);
  cache.Build();  // the sea depths are read with the first tile: not a per-frame cost
  double worst = 0;
  int n = 0;
  for (auto _ : state) {
    // The next tile each time the last one is done, all round the globe (more tiles than the
    // cache holds, so every one is built afresh).
    const int row = n / (16 << level) % (8 << level), column = n % (16 << level);
    if (cache.Find(level, row, column)) {
      ++n;
      continue;
    }
    const auto t0 = std::chrono::steady_clock::now();
    cache.Build();
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["worst_ms"] = worst;
  state.counters["tiles_built"] = double(n);
  state.counters["held"] = double(cache.TileCount());
  state.counters["queued"] = double(cache.QueuedCount());
}
BENCHMARK(SurfaceTileFrameShare)->Unit(benchmark::kMillisecond);

void Create(benchmark::State& state) {
  globe::ElevationSource land;
  if (!OpenLand(&land)) {
    state.SkipWithError("generated data missing");
    return;
  }
  for (auto _ : state) {
    auto engine = globe::TerrainEngine::Create(&land, EngineOptions(land));
    benchmark::DoNotOptimize(engine.get());
  }
}
BENCHMARK(Create)->Unit(benchmark::kMillisecond);

}  // namespace
