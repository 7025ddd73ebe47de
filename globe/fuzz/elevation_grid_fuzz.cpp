// Arbitrary bytes as a land grid file: opening (tiled or raw; empty is refused) and paging patches at
// every level must stay inside the buffers, and PlaneRle must never overrun its output; a
// terrain engine over the grid pages its tiles for a far and a close view and answers heights.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/land/PlaneRle.h"
#include "globe/surface/PatchSurface.h"
#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceSample.h"
#include "globe/terrain/TerrainEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> plane(globe::kTileBytes);
  globe::DecodePlaneRle(data, size, plane.data(), plane.size());

  static const std::string path = "/tmp/veldaris-elevation-fuzz-" + std::to_string(getpid()) + ".lan";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  globe::ElevationSource source;
  if (source.Open(path)) {
    std::vector<uint16_t> patch(globe::kTileSamples);
    for (int level = 0; level < 10; ++level)
      for (int32_t y : {0, 128, 1 << 12})
        for (int32_t x : {0, 256, 1 << 14}) source.ReadPatch(x << level, y << level, level, patch.data());
    if (auto engine = globe::TerrainEngine::Create(&source, {})) {
      size_t triangles = 0;
      for (float dist : {260.0f, 64.0f}) {
        const Vector3 eye{dist * 0.6f, dist * 0.48f, dist * 0.64f};
        engine->Update(MatrixRotationY(1.0f), eye, nullptr);
        engine->Emit([&](const globe::TerrainBatch& b) { triangles += b.indexCount / 3; });
      }
      for (float lon : {-3.2f, 0.0f, 3.1416f}) triangles += size_t(engine->Height(lon, 0.4f) > 1e9f);
    }
    // Surface tiles of every level the grid offers, at both corners of the globe.
    globe::OceanGrid zeroSea;
    zeroSea.SetZero();
    globe::SurfaceColourTable table;
    std::vector<uint32_t> packed(globe::kTileSamples);
    auto relief = std::make_unique<globe::ReliefTile>();
    for (int level = 0; level <= globe::PatchSurface::FinestTileLevel(&source); ++level)
      for (int corner = 0; corner < 2; ++corner)
        globe::PatchSurface::PrepareTile(&source, zeroSea, table, level, corner * ((8 << level) - 1),
                                         corner * ((16 << level) - 1), packed.data(), relief.get());
  }
  globe::OceanGrid ocean;
  ocean.LoadFile(path);
  std::remove(path.c_str());
  return 0;
}
