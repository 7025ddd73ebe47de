#pragma once
// The virtual global grid the terrain levels are cut from, and the per-level constants of the
// refinement: the smallest vertex error and the distance threshold.
//
// Coordinates inside the engine count half virtual samples ("halves"), so that the centre and
// edge midpoints of a node on the finest level still fall on integers.
#include <cstdint>
#include <vector>

#include "platform/math/Math3D.h"

namespace globe {

struct TerrainGrid {
  static constexpr int kMaxLevels = 18;
  static constexpr int kCoarsestCellsAcross = 16;

  int shift = 1;             // virtual samples per land sample = 2^shift
  int32_t columns = 0;       // virtual vertices across (the last repeats the first)
  int32_t rows = 0;          // virtual vertices from the south pole to the north pole
  double spacing = 0;        // scene units per virtual sample along the equator
  int levels = 0;            // levels 0 (finest) .. levels - 1 (coarsest, 16 x 8 cells)
  int32_t halvesAcross = 0;  // 2 x (columns - 1)
  int32_t halvesDown = 0;    // 2 x (rows - 1)

  // landCellsAcross/Down = W - 1, H - 1 of the land grid; circumference = 2 pi R. The
  // `squareLevels` coarsest levels keep every column (see RowBand).
  static TerrainGrid Make(double circumference, int32_t landCellsAcross, int32_t landCellsDown, int squareLevels = 1);

  // Node side of a level in halves.
  int32_t CellHalves(int level) const { return int32_t(2) << level; }
  // Node side of a level in scene units.
  double CellUnits(int level) const { return spacing * double(int64_t(1) << level); }
  // Grid angles of a point in halves: azimuth from column 0, polar angle from the south pole.
  double Azimuth(double hx) const;
  double Polar(double hy) const;
  // Unit direction of a point in halves (model space: column 0 at azimuth 0).
  Vector3 Direction(double hx, double hy) const;
  // Nodes across and down a level window.
  int32_t WindowCellsAcross(int level) const;
  int32_t WindowCellsDown(int level) const;

  // Latitude bands: towards the poles a node row of band b uses every 2^b-th column, so that
  // its nodes stay about as wide as they are high. `hy` is the south edge of a node row of the
  // level. A row's band comes from its equator-side edge, and no node is wider than a node of
  // the finest square level: a batch takes its texture from the tile of one such node, and
  // the square levels are those whose tiles the textures still offer. A child row has its
  // parent's band or one more, and neighbouring rows differ by at most one.
  int RowBand(int level, int32_t hy) const { return bands[size_t(level)][size_t(hy >> (level + 1))]; }
  int32_t NodeWidth(int level, int32_t hy) const { return CellHalves(level) << RowBand(level, hy); }
  // Whether the child row on that side of node row `hy` (level > 0) has one band more, so that
  // it holds one node across the parent's width (a merged quadrant).
  bool MergedChildRow(int level, int32_t hy, bool north) const {
    return level > 0 && RowBand(level - 1, hy + (north ? CellHalves(level) / 2 : 0)) > RowBand(level, hy);
  }
  // The band of a vertex row: the lower of the node rows it borders.
  int VertexRowBand(int level, int32_t hy) const;

  std::vector<std::vector<uint8_t>> bands;  // per level, per node row from the south pole
};

// The least vertex error of a level in amplified metres for the altitude amplification
// `amplify` (1..100): a term shrinking with the amplification plus the sagitta of the Earth's
// curve over one node, itself amplified no more than the scene is.
float MinimumError(int level, float amplify, const TerrainGrid& grid);

// The error a node's parts must exceed to be drawn finer, for a node `distanceSq` (squared
// scene units) from the eye; held at 65535.
uint16_t RefineThreshold(float distanceSq, float altitudeScale, double cellUnits);

}  // namespace globe
