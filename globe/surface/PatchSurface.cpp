/*
 * Turns elevation codes into the coloured, shaded textures of surface tiles. PatchCodes fetches a
 * tile's 129 x 129 land codes, PrepareTile packs them with sea depths and derives relief from the
 * packed samples, and Build runs that for the level-0 patches and keeps the textures in tiles_.
 * The code and sample steps are static and hold no state, so SurfaceTileCache calls PrepareTile
 * for finer levels too.
 */
#include "globe/surface/PatchSurface.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "globe/land/ElevationSource.h"
#include "globe/land/OceanGrid.h"
#include "globe/surface/ReliefShade.h"
#include "globe/surface/SamplePacking.h"
#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceSample.h"

namespace globe {
namespace {

// Log2 of v when v is a power of two, else -1.
int Log2(int32_t v) {
  int l = 0;
  // Strips factors of two: 2048 ends at 1 after 11 steps, while 3000 stops at 375 and gives -1.
  while (v > 1 && (v & 1) == 0) {
    v >>= 1;
    ++l;
  }
  return v == 1 ? l : -1;
}

constexpr int32_t kPatchGridWidth = 2048;  // 16 patches of 128 samples

}  // namespace

void PatchSurface::PatchCodes(ElevationSource* land, int level, int row, int column, uint16_t* out) {
  // The shift is log2 of land samples per tile sample. A full width of 16385 gives 14 - 11 = 3 at
  // level 0 and -1 at level 4. A width that is not a power of two plus one gives -12 or less, so
  // it ends as open sea like a closed source.
  const int shift =
      land && land->IsOpen() && level >= 0 ? Log2(land->FullWidth() - 1) - Log2(kPatchGridWidth << level) : -100;
  if (shift < -8) {
    std::fill(out, out + kTileSamples, kOpenSeaCode);
    return;
  }
  const int32_t x = column * 128, y = row * 128;  // in samples of this level's grid
  if (shift >= 0) {
    // Only an untiled source is overwritten with sea here; for a tiled one the buffer stays as
    // ReadPatch left it.
    if (land->ReadPatch(x << shift, y << shift, shift, out) != ElevationSource::PatchResult::Present &&
        !land->IsTiled())
      std::fill(out, out + kTileSamples, kOpenSeaCode);
    return;
  }
  // Coarser data: interpolate inside the level-0 tile that holds the patch.
  const int s = -shift;
  // With s = 1 and column 5, x = 640 becomes dx = 320, inside the coarse tile at ox = 256, so
  // interpolation starts at its column 64.
  const int32_t dx = x >> s, dy = y >> s;
  const int32_t ox = dx / 128 * 128, oy = dy / 128 * 128;
  std::vector<uint16_t> coarse(kTileSamples);
  land->ReadPatch(ox, oy, 0, coarse.data());
  InterpolateFiner(coarse.data(), dx - ox, dy - oy, s, out);
}

int PatchSurface::FinestTileLevel(const ElevationSource* land) {
  if (!land || !land->IsOpen()) return 0;
  // Eight levels reach past any real grid (2048 << 8 samples around the globe).
  return std::clamp(Log2(land->FullWidth() - 1) - Log2(kPatchGridWidth), 0, 8);
}

void PatchSurface::PrepareTile(ElevationSource* land, const OceanGrid& ocean, const SurfaceColourTable& table,
                               int level, int row, int column, uint32_t* packed, ReliefTile* relief,
                               float reliefScale) {
  std::vector<uint16_t> codes(kTileSamples);
  PatchCodes(land, level, row, column, codes.data());
  const bool haveLand = land && land->IsOpen();
  // Without land the width is 2049, so the step is 1 at level 0 and the ocean lookup still has a
  // grid to scale from.
  const int32_t fullWidth = haveLand ? land->FullWidth() : kPatchGridWidth + 1;
  // Land samples per tile sample, and the data level those samples are read at.
  const double step = double(fullWidth - 1) / double(kPatchGridWidth << level);
  const int dataLevel = std::max(0, Log2(fullWidth - 1) - Log2(kPatchGridWidth << level));
  const PatchPlacement place{column * 128 * step, row * 128 * step, step, step, fullWidth};
  PackPatch(codes.data(), place, ocean, packed);
  ComputeRelief(packed, dataLevel, table.ShadeLand(), table.ShadeOcean(), relief, reliefScale);
}

void PatchSurface::Build(gfx::Device* device, ElevationSource* land, const OceanGrid& ocean,
                         const SurfaceColourTable& table) {
  const gfx::Format format = ChooseTileFormat(device ? device->GetAvailableTextureMem() : 0, 1);
  std::vector<uint32_t> packed(kTileSamples);
  auto relief = std::make_unique<ReliefTile>();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      PrepareTile(land, ocean, table, 0, r, c, packed.data(), relief.get());
      auto tile = std::make_unique<TileTexture>(device, format);
      tile->Build(packed.data(), relief->shade, table, 0, kTextureSize);
      tiles_[r * kColumns + c] = std::move(tile);
    }
  }
}

// Indexes are not checked, so callers keep them in range, as PatchMesh::Draw does; before Build
// the result is null.
gfx::Texture* PatchSurface::Texture(int row, int column) const {
  const auto& t = tiles_[row * kColumns + column];
  return t ? t->Texture() : nullptr;
}

}  // namespace globe
