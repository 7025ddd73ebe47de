#pragma once
// The terrain level-of-detail engine: nested camera-centred grid levels over the virtual grid,
// refined every frame by per-node errors against a distance threshold, culled against the
// view frustum and the horizon, balanced so that neighbouring nodes split their shared edges
// alike, and drawn as one indexed triangle list per texture tile.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "globe/TerrainHeights.h"
#include "globe/terrain/ElevationTiles.h"
#include "globe/terrain/TerrainGrid.h"
#include "globe/terrain/TerrainLevel.h"
#include "platform/gfx/GfxDevice.h"
#include "scene/Planet.h"

class CViewFrustum;

namespace globe {

class ElevationSource;

struct TerrainVertex {  // gfx::kFvfTerrain, 44 bytes
  Vector3 position, normal;
  uint32_t diffuse = 0xFFFFFFFF;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};
static_assert(sizeof(TerrainVertex) == 44);

// One draw: the triangles of one texture tile.
struct TerrainBatch {
  gfx::Texture* texture = nullptr;
  const TerrainVertex* vertices = nullptr;
  size_t vertexCount = 0;
  const uint16_t* indices = nullptr;
  size_t indexCount = 0;
};

class TerrainEngine : public TerrainHeights {
 public:
  static constexpr float kRadius = scene::planet::kRadius;

  struct Options {
    float amplify = 100;  // altitude amplification (1..100)
    // Off only in tests that look at the whole closed surface.
    bool horizonCulling = true;
    // Pixels per radian for choosing tile textures when Update is given no view frustum.
    float pixelsPerRadianWithoutFrustum = 0;
    // Fill the camera-centred windows one level per frame, coarsest first, instead of all at
    // the first frame (start-up draws sooner; the detail arrives over the next frames).
    bool fillWindowsOverFrames = false;
    // Coarsest levels without latitude bands: one more than the finest tile level the surface
    // textures offer, so that every node finds a tile of its own width at that level.
    int squareLevels = 1;
  };
  // Texture of a tile, or null while it is not ready: tile level 0 holds the coarsest level's
  // 16 x 8 nodes, each finer tile level halves the side; row 0 at the south pole, column 0 at
  // longitude -180.
  using TileTextureFunction = std::function<gfx::Texture*(int tileLevel, int row, int column)>;
  using BatchSink = std::function<void(const TerrainBatch&)>;

  // Null when the land grid is not open or too small to carry a coarsest level.
  static std::unique_ptr<TerrainEngine> Create(ElevationSource* land, const Options& options);

  TerrainEngine(ElevationSource* land, const TerrainGrid& grid, const Options& options);
  ~TerrainEngine() override;

  // Tiles finer than level 0 are asked for only where their texels would still be larger than
  // a pixel, and only up to `finestTileLevel`.
  void SetTileTextures(TileTextureFunction fn, int finestTileLevel) {
    tileTexture_ = std::move(fn);
    finestTileLevel_ = finestTileLevel;
  }

  // One frame: focus point, recentring, refinement and balancing. `world` turns the Earth-fixed
  // frame into the scene, `eye` is the camera in the scene; without a frustum nothing is
  // culled against the view.
  void Update(const Matrix4& world, const Vector3& eye, const CViewFrustum* frustum);
  // Emits the refined surface, batch by batch.
  void Emit(const BatchSink& sink);
  // Update and Emit onto the device with the terrain's vertex format and states; the world
  // transform must already be set.
  void Draw(gfx::Device* device, const Matrix4& world, const Vector3& eye, const CViewFrustum* frustum);

  // TerrainHeights: from the finest level holding the point.
  float Height(float longitude, float latitude) const override;
  float HeightScaled(float longitude, float latitude) const override { return Height(longitude, latitude) * scale_; }

  const TerrainGrid& Grid() const { return grid_; }
  // The relief scale K of the surface textures: 10000 / sqrt(2^(levels - shift)).
  float ReliefScale() const;
  int LevelCount() const { return int(levels_.size()); }
  const TerrainLevel& Level(int i) const { return *levels_[size_t(i)]; }
  float AltitudeScale() const { return scale_; }
  // Statistics of the last frame.
  size_t Triangles() const { return triangles_; }
  size_t Batches() const { return batches_; }
  size_t NodesEvaluated() const { return evaluated_; }
  // Batches of the last frame drawn with a tile finer than level 0.
  size_t FineBatches() const { return fineBatches_; }

  // Where node (level, hx, hy) sits in the next coarser level: that node's corner and the
  // quadrant it fills (a merged quadrant, one node across the parent's width, counts as
  // quadrant 0 in the south and 2 in the north). False on the coarsest level.
  struct ParentLink {
    int32_t hx = 0, hy = 0;
    int quadrant = 0;
    bool merged = false;
  };
  bool Parent(int level, int32_t hx, int32_t hy, ParentLink* link) const;

 private:
  struct Announcement {
    int level;
    int32_t hx, hy;
    uint16_t bit;
  };
  // The tile a batch is textured with: its level and its square of the grid in halves.
  struct BatchTile {
    gfx::Texture* texture = nullptr;
    int level = 0;
    int32_t x = 0, y = 0, side = 1;
  };
  enum class Across { kNothing, kNode, kImpossible };

  float GridHeight(int32_t hx, int32_t hy);
  Vector3 NodeCentre(const TerrainLevel& level, int32_t hx, int32_t hy) const;
  static uint16_t QuadrantBits(int quadrant, bool merged);
  // Edge midpoints a node must always split: its edges along a row of half the columns, and the
  // inner edge of a merged quadrant (the parent's centre lies on it).
  uint16_t ForcedEdges(int level, int32_t hx, int32_t hy) const;
  // The node whose edge is the same as edge `a.bit` of node `a`; kNothing when the far side
  // always has the midpoint as a vertex (or lies beyond a pole).
  Across NodeAcross(const Announcement& a, Announcement* far) const;
  void Evaluate(int level, int32_t hx, int32_t hy, uint16_t code);
  bool BehindGlobe(const Vector3& p, float radius) const;
  void Announce(int level, int32_t hx, int32_t hy, uint16_t bits);
  void Balance();
  bool Ensure(int level, int32_t hx, int32_t hy);
  void EmitBatch(int level, int32_t hx, int32_t hy, const BatchTile& tile);
  bool WantsFinerTiles(int level, int32_t hx, int32_t hy, int32_t tileSide) const;
  // Before quadrant `q` of node (level, .., hy) is drawn by child (cx, cy).
  void InheritOuterEdge(int level, int32_t hy, int q, uint16_t flags, int32_t cx, int32_t cy);
  // Emits a node into the current batch; quadrants marked in `elsewhere` are drawn by batches
  // of their own.
  void EmitNode(int level, int32_t hx, int32_t hy, const bool* elsewhere = nullptr);
  uint16_t Vertex(int level, int32_t hx, int32_t hy);
  void FlushBatch();

  TerrainGrid grid_;
  Options options_;
  float scale_;
  ElevationTiles tiles_;
  std::vector<std::unique_ptr<TerrainLevel>> levels_;  // index = level, 0 finest
  std::vector<float> minError_;
  TileTextureFunction tileTexture_;
  int finestTileLevel_ = 0;

  // Per frame.
  Matrix4 world_;
  Vector3 eye_;
  const CViewFrustum* frustum_ = nullptr;
  float eyeTangent_ = -1, pointTangent_ = 0;
  float pixelsPerRadian_ = 0;
  std::vector<Announcement> announcements_;
  size_t evaluated_ = 0;

  // Emission.
  std::vector<std::vector<uint32_t>> reuse_;  // per level and slot: batch stamp << 16 | index
  uint16_t stamp_ = 0;
  BatchTile batch_;
  std::vector<TerrainVertex> vertices_;
  std::vector<uint16_t> indices_;
  const BatchSink* sink_ = nullptr;
  size_t triangles_ = 0, batches_ = 0, fineBatches_ = 0;
};

}  // namespace globe
