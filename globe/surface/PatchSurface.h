#pragma once
// Surface textures of the simple patch mesh: one 128 x 128 texture per patch (16 columns x
// 8 rows of 22.5 degrees), coloured by the colour table with relief shading.
#include <array>
#include <memory>

#include "globe/surface/ReliefShade.h"
#include "globe/surface/TileTexture.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class ElevationSource;
class OceanGrid;
class SurfaceColourTable;

class PatchSurface {
 public:
  static constexpr int kColumns = 16, kRows = 8;

  // Without a land grid every sample is open sea, coloured from the ocean grid.
  void Build(gfx::Device* device, ElevationSource* land, const OceanGrid& ocean, const SurfaceColourTable& table);

  // Patch (row, column): column 0 starts at longitude -180, row 0 at the south pole.
  gfx::Texture* Texture(int row, int column) const;
  // Land codes of one tile (129 x 129, row 0 south) of tile level `level`: level 0 is the
  // 16 x 8 patches, each finer level halves the tile side.
  static void PatchCodes(ElevationSource* land, int level, int row, int column, uint16_t* out);
  // Packed samples and relief of one tile of tile level `level`, ready for a TileTexture.
  static void PrepareTile(ElevationSource* land, const OceanGrid& ocean, const SurfaceColourTable& table, int level,
                          int row, int column, uint32_t* packed, ReliefTile* relief,
                          float reliefScale = kDefaultReliefScale);
  // The finest tile level whose samples the land grid still holds (0 without finer data).
  static int FinestTileLevel(const ElevationSource* land);

 private:
  std::array<std::unique_ptr<TileTexture>, kColumns * kRows> tiles_;
};

}  // namespace globe
