// Start-up costs of the globe: colour table, star textures and the patch surface textures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "globe/GlobeConfig.h"
#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/sky/CStarSky.h"
#include "globe/surface/PatchSurface.h"
#include "globe/surface/SurfaceColourTable.h"
#include "platform/gfx/RecordingDevice.h"

namespace {

// Times three start-up steps separately, each building its product anew on every pass, so
// destroying the previous one is counted too. The two texture benchmarks share this device helper
// and call it before their timed loops, which keeps device set-up out of the figures. The patch
// textures also need the grids opened and the colour table built first.
std::unique_ptr<gfx::RecordingDevice> Device() {
  gfx::PresentParameters p;
  p.backBufferWidth = 1280;
  p.backBufferHeight = 1024;
  return std::make_unique<gfx::RecordingDevice>(p, gfx::DeviceCaps{}, 64u << 20,
                                                gfx::DisplayMode{1280, 1024, 60, gfx::Format::X8R8G8B8});
}

void ColourTable(benchmark::State& state) {
  const auto config = globe::GlobeConfig::Defaults();
  for (auto _ : state) {
    globe::SurfaceColourTable table;
    table.Build(config.colours, 255, 255, 3);
    // Using one entry of the result keeps the compiler from discarding a build that nothing else
    // reads.
    benchmark::DoNotOptimize(table[0]);
  }
}
BENCHMARK(ColourTable)->Unit(benchmark::kMillisecond);

void StarTextures(benchmark::State& state) {
  auto dev = Device();
  for (auto _ : state) {
    globe::CStarSky sky(dev.get(), 1.2e6f, nullptr);
    benchmark::DoNotOptimize(sky.StarCount());
  }
}
BENCHMARK(StarTextures)->Unit(benchmark::kMillisecond);

// The 128 patch textures from the shipped grids (skipped without generated data).
void PatchSurface(benchmark::State& state) {
  const std::string data = std::string(VELDARIS_SOURCE_DIR) + "/data/";
  globe::ElevationSource land;
  globe::OceanGrid ocean;
  if (!land.Open(data + "globe02048.lan") || !ocean.LoadFile(data + "globe04096.oce")) {
    // SkipWithError only marks the run, so the return is needed to keep Build away from grids that
    // failed to open.
    state.SkipWithError("generated data missing");
    return;
  }
  globe::SurfaceColourTable table;
  // Same arguments as in ColourTable, whose time therefore covers this step, left out here.
  table.Build(globe::GlobeConfig::Defaults().colours, 255, 255, 3);
  auto dev = Device();
  for (auto _ : state) {
    globe::PatchSurface surface;
    surface.Build(dev.get(), &land, ocean, table);
    benchmark::DoNotOptimize(surface.Texture(0, 0));
  }
}
BENCHMARK(PatchSurface)->Unit(benchmark::kMillisecond);

}  // namespace
