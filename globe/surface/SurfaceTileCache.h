#pragma once
// Surface textures finer than the 16 x 8 patches, made on demand for the terrain engine's close
// views. A tile that is asked for and missing is queued; queued tiles are built a few texture
// rows per frame (a frame never waits for a whole tile), and the least recently used tiles
// make room for new ones. Until a tile is complete its parent's texture stands in for it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "globe/surface/ReliefShade.h"
#include "globe/surface/TileTexture.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class ElevationSource;
class OceanGrid;
class SurfaceColourTable;

class SurfaceTileCache {
 public:
  // The sea depths are read only when the first tile is prepared (whole-Earth views never
  // need them).
  using OceanLoader = std::function<std::unique_ptr<OceanGrid>()>;

  // Preparing a tile's samples and relief costs about as much as this many texture rows.
  static constexpr int kPrepareRows = 64;
  // Texture rows built per frame.
  static constexpr int kRowsPerFrame = 256;

  SurfaceTileCache(gfx::Device* device, ElevationSource* land, const SurfaceColourTable& table, OceanLoader ocean,
                   size_t capacity = 160);
  ~SurfaceTileCache();

  // The relief scale K the tiles are shaded with (the terrain engine's, from its level count).
  void SetReliefScale(float k) { reliefScale_ = k; }
  float ReliefScale() const { return reliefScale_; }
  // Finest tile level the land data supports (0: none finer than the patches).
  int FinestLevel() const { return finestLevel_; }
  // The complete texture of tile (level >= 1, row, column), or null; a missing tile is queued.
  // Rows run from the south pole, columns from longitude -180, (16 x 8) << level tiles.
  gfx::Texture* Find(int level, int row, int column);
  // One frame's share of building, `rows` texture rows (a tile's preparation counts
  // kPrepareRows). Requests not repeated since the previous frame are dropped first.
  void Build(int rows = kRowsPerFrame);

  size_t TileCount() const { return tiles_.size(); }
  size_t QueuedCount() const { return queue_.size(); }

 private:
  using Key = std::tuple<int, int, int>;  // level, row, column
  struct Tile {
    std::unique_ptr<TileTexture> texture;
    uint64_t lastUse = 0;
  };
  struct Work {
    Key key;
    uint64_t asked = 0;
  };

  bool MakeRoom();

  gfx::Device* device_;
  ElevationSource* land_;
  const SurfaceColourTable* table_;
  float reliefScale_ = kDefaultReliefScale;
  OceanLoader loadOcean_;
  std::unique_ptr<OceanGrid> ocean_;
  size_t capacity_;
  int finestLevel_;
  gfx::Format format_;
  uint64_t frame_ = 1;
  std::map<Key, Tile> tiles_;
  std::vector<Work> queue_;
  // The tile being built: its samples and relief stay until its last row is written.
  bool prepared_ = false;
  std::vector<uint32_t> packed_;
  std::unique_ptr<ReliefTile> relief_;
  int rowsDone_ = 0;
};

}  // namespace globe
