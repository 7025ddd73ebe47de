#include "globe/terrain/TerrainEngine.h"

#include <algorithm>
#include <cmath>

#include "globe/land/ElevationSource.h"
#include "platform/gfx/ScopedRenderStates.h"
#include "scene/CViewFrustum.h"

namespace globe {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint16_t kQuadrantBits[4] = {0x01 | kFlagSouth | kFlagWest, 0x02 | kFlagSouth | kFlagEast,
                                       0x04 | kFlagWest | kFlagNorth, 0x08 | kFlagNorth | kFlagEast};
// Tiles kept: an 11 x 11 window for each finer level and the coarsest 16 x 8.
size_t TileCapacity(int levels) { return size_t(11 * 11) * size_t(std::max(levels - 1, 1)) / 4 + 16 * 8; }

}  // namespace

std::unique_ptr<TerrainEngine> TerrainEngine::Create(ElevationSource* land, const Options& options) {
  if (!land || !land->IsOpen()) return nullptr;
  // Real grids are 2^k + 1 wide and half as high; a damaged header describes no usable globe.
  const int32_t across = land->FullWidth() - 1, down = land->FullHeight() - 1;
  if (across < 16 || across > 65536 || (across & (across - 1)) != 0 || down != across / 2) return nullptr;
  const TerrainGrid grid =
      TerrainGrid::Make(double(kRadius) * 6.28, land->FullWidth() - 1, land->FullHeight() - 1, options.squareLevels);
  if (grid.levels < 1) return nullptr;
  return std::make_unique<TerrainEngine>(land, grid, options);
}

TerrainEngine::TerrainEngine(ElevationSource* land, const TerrainGrid& grid, const Options& options)
    : grid_(grid),
      options_(options),
      scale_(std::clamp(options.amplify, 1.0f, 100.0f) * 1e-5f),
      tiles_(land, TileCapacity(grid.levels)),
      world_(MatrixIdentity()) {
  for (int i = 0; i < grid_.levels; ++i) {
    levels_.push_back(std::make_unique<TerrainLevel>(i, grid_));
    minError_.push_back(MinimumError(i, std::clamp(options.amplify, 1.0f, 100.0f), grid_));
  }
  reuse_.resize(levels_.size());
  // The levels that cover the whole globe never move: fill them now, the windows follow the
  // camera from the first frame.
  auto height = [this](int32_t hx, int32_t hy) { return GridHeight(hx, hy); };
  const TerrainLevel* finer = nullptr;
  for (auto& level : levels_) {
    if (level->Whole()) {
      level->Recentre(0, 0);
      level->Refresh(height, minError_[size_t(level->Level())]);
      level->ComputeNodes(finer, scale_, grid_.CellUnits(level->Level()), kRadius);
      finer = level.get();
    }
  }
}

TerrainEngine::~TerrainEngine() = default;

float TerrainEngine::ReliefScale() const { return 10000.0f / std::sqrt(std::ldexp(1.0f, LevelCount() - grid_.shift)); }

float TerrainEngine::GridHeight(int32_t hx, int32_t hy) {
  // A point takes its height from the coarsest level it belongs to, so that every level sees
  // the same height there and shared vertices meet exactly.
  int home = grid_.levels - 1;
  while (home > 0 && ((hx | hy) & ((int32_t(1) << home) - 1))) --home;
  const int toLand = 1 + grid_.shift;  // halves per land sample = 2^toLand
  const int dataLevel = home - toLand;
  if (dataLevel >= 0) return tiles_.Sample(hx >> toLand, hy >> toLand, dataLevel);
  return tiles_.Interpolated(double(hx) / (1 << toLand), double(hy) / (1 << toLand));
}

void TerrainEngine::Update(const Matrix4& world, const Vector3& eye, const CViewFrustum* frustum) {
  world_ = world;
  eye_ = eye;
  frustum_ = frustum;
  // The view frustum's horizontal field of view spans the narrower side of the viewport.
  pixelsPerRadian_ = frustum ? float(std::max(1, std::min(frustum->Width(), frustum->Height())))
                             : options_.pixelsPerRadianWithoutFrustum;
  // Focus: the point under the camera in the Earth-fixed frame (the world turn is a rotation).
  const Vector3 local = Vec3TransformNormal(eye, MatrixTranspose(world));
  const double dist = std::max(double(Vec3Length(local)), 1e-6);
  double azimuth = std::atan2(double(local.z), double(local.x));
  if (azimuth < 0) azimuth += 2 * kPi;
  double elevation = std::asin(std::clamp(double(local.y) / dist, -1.0, 1.0));
  const double flat = std::sqrt(double(local.x) * local.x + double(local.z) * local.z);
  if (std::fabs(local.y) > 0.9 * dist) elevation = std::copysign(std::acos(std::min(flat / dist, 1.0)), local.y);
  const double fx = azimuth / (2 * kPi) * grid_.halvesAcross;
  const double fy = (elevation + kPi / 2) / kPi * grid_.halvesDown;

  auto height = [this](int32_t hx, int32_t hy) { return GridHeight(hx, hy); };
  bool changed = false, firstFill = false;
  for (auto it = levels_.rbegin(); it != levels_.rend(); ++it) {
    TerrainLevel& level = **it;
    if (level.Whole()) continue;
    if (!level.Placed()) {
      if (firstFill && options_.fillWindowsOverFrames) continue;
      firstFill = true;
    }
    if (level.Recentre(fx, fy) && level.Refresh(height, minError_[size_t(level.Level())]) > 0) changed = true;
  }
  // Node records depend on the finer levels' records: redo them all, finest first.
  if (changed)
    for (size_t i = 0; i < levels_.size(); ++i)
      levels_[i]->ComputeNodes(i > 0 ? levels_[i - 1].get() : nullptr, scale_, grid_.CellUnits(int(i)), kRadius);

  // Tangent angles for culling whole nodes behind the globe: the lowest ground is 430 m below
  // the sea and the highest 8,850 m above it.
  const float lowest = kRadius - 430 * scale_, highest = kRadius + 8850 * scale_;
  const float eyeDist = Vec3Length(eye);
  eyeTangent_ = eyeDist > lowest ? std::acos(lowest / eyeDist) : -1.0f;
  pointTangent_ = std::acos(lowest / highest);
  for (auto& level : levels_) level->ClearFlags();
  announcements_.clear();
  evaluated_ = 0;
  const int top = int(levels_.size()) - 1;
  const TerrainLevel& coarsest = *levels_[size_t(top)];
  for (int32_t hy = 0; hy < grid_.halvesDown; hy += coarsest.Cell())
    for (int32_t hx = 0; hx < grid_.halvesAcross; hx += grid_.NodeWidth(top, hy))
      Evaluate(top, hx, hy, CViewFrustum::kIntersecting);
  Balance();
}

Vector3 TerrainEngine::NodeCentre(const TerrainLevel& level, int32_t hx, int32_t hy) const {
  // On the sphere through the middle of the node's heights, in the scene.
  const int32_t half = grid_.NodeWidth(level.Level(), hy) / 2;
  const float r = kRadius + int16_t(level.Node(level.Slot(hx, hy))[kWordMidHeight]) * 0.1f;
  return Vec3TransformCoord(level.Direction(level.Slot(level.Wrap(hx + half), hy + level.Step())) * r, world_);
}

uint16_t TerrainEngine::QuadrantBits(int q, bool merged) {
  // A merged quadrant's corners are the node's west and east edge midpoints.
  return merged ? uint16_t(1 << q | kFlagWest | kFlagEast) : kQuadrantBits[q];
}

bool TerrainEngine::Parent(int i, int32_t hx, int32_t hy, ParentLink* link) const {
  if (i + 1 >= int(levels_.size())) return false;
  const int32_t cell = levels_[size_t(i + 1)]->Cell();
  const int32_t py = hy - hy % cell, width = grid_.NodeWidth(i + 1, py);
  link->hx = hx - hx % width;
  link->hy = py;
  link->merged = grid_.MergedChildRow(i + 1, py, hy != py);
  link->quadrant = (hy != py ? 2 : 0) + (!link->merged && hx != link->hx ? 1 : 0);
  return true;
}

uint16_t TerrainEngine::ForcedEdges(int i, int32_t hx, int32_t hy) const {
  const int32_t cell = levels_[size_t(i)]->Cell();
  const int band = grid_.RowBand(i, hy);
  uint16_t bits = 0;
  if (hy > 0 && grid_.RowBand(i, hy - cell) < band) bits |= kFlagSouth;
  if (hy + cell < grid_.halvesDown && grid_.RowBand(i, hy + cell) < band) bits |= kFlagNorth;
  ParentLink link;
  if (Parent(i, hx, hy, &link) && link.merged) bits |= link.hy == hy ? kFlagNorth : kFlagSouth;
  return bits;
}

TerrainEngine::Across TerrainEngine::NodeAcross(const Announcement& a, Announcement* far) const {
  const int32_t cell = levels_[size_t(a.level)]->Cell(), width = grid_.NodeWidth(a.level, a.hy);
  if (a.bit == kFlagWest || a.bit == kFlagEast) {
    *far = {a.level, levels_[size_t(a.level)]->Wrap(a.hx + (a.bit == kFlagWest ? -width : width)), a.hy,
            a.bit == kFlagWest ? kFlagEast : kFlagWest};
    return Across::kNode;
  }
  const bool north = a.bit == kFlagNorth;
  const int32_t edge = north ? a.hy + cell : a.hy;
  if (edge <= 0 || edge >= grid_.halvesDown) return Across::kNothing;
  // The inner edge of a merged quadrant: its midpoint is the parent's centre, which the parent's
  // own triangles or the other half's node (splitting its inner edge too) always have.
  ParentLink link;
  if (Parent(a.level, a.hx, a.hy, &link) && link.merged && edge % levels_[size_t(a.level + 1)]->Cell() != 0)
    return Across::kNothing;
  const uint16_t facing = north ? kFlagSouth : kFlagNorth;
  const int band = grid_.RowBand(a.level, a.hy), other = grid_.RowBand(a.level, north ? edge : edge - cell);
  int level = a.level;
  if (other > band) {
    // The row beyond is twice as wide: its node's half along this edge is a node one level finer.
    if (a.level == 0) return Across::kImpossible;
    level = a.level - 1;
  } else if (other < band) {
    // Twice as wide as the row beyond: the edge's midpoint is a corner of that row's nodes, and
    // this whole edge is the edge of a node one level coarser, unless the edge lies inside the
    // parent (whose centre is then the midpoint).
    if (a.level + 1 >= int(levels_.size()) || edge % levels_[size_t(a.level + 1)]->Cell() != 0) return Across::kNothing;
    level = a.level + 1;
  }
  const int32_t farCell = levels_[size_t(level)]->Cell();
  const int32_t farY = north ? edge : edge - farCell;
  if (grid_.NodeWidth(level, farY) != width) return Across::kImpossible;
  *far = {level, a.hx, farY, facing};
  return Across::kNode;
}

void TerrainEngine::Evaluate(int i, int32_t hx, int32_t hy, uint16_t code) {
  TerrainLevel& level = *levels_[size_t(i)];
  if (!level.HoldsNode(hx, hy)) return;
  ++evaluated_;
  NodeRecord& rec = level.Node(level.Slot(hx, hy));
  const int32_t step = level.Step();
  const Vector3 p = NodeCentre(level, hx, hy);
  const Vector3 toEye = eye_ - p;
  const float distSq = Vec3LengthSq(toEye);
  if (code == CViewFrustum::kIntersecting) {
    code = frustum_ ? frustum_->Classify(p, float(int16_t(rec[kWordRadius]))) : CViewFrustum::kInside;
    const bool beyondHorizon = options_.horizonCulling && Vec3Dot(p, toEye) / std::sqrt(distSq + 0.00001f) <
                                                              -(rec[kWordSubtree] * scale_ * 3.0f + 12.5f);
    if (beyondHorizon || code == CViewFrustum::kOutside || BehindGlobe(p, float(int16_t(rec[kWordRadius])))) {
      rec[kWordFlags] |= kFlagCulled;
      return;
    }
  }
  const uint16_t t = RefineThreshold(distSq, scale_, grid_.CellUnits(i));
  uint16_t flags = ForcedEdges(i, hx, hy);
  if (i > 0) {
    const TerrainLevel& finer = *levels_[size_t(i - 1)];
    const int32_t half = grid_.NodeWidth(i, hy) / 2;
    const bool mergedRow[2] = {grid_.MergedChildRow(i, hy, false), grid_.MergedChildRow(i, hy, true)};
    for (int q = 0; q < 4; ++q) {
      const bool merged = mergedRow[q >> 1];
      if ((merged && (q & 1)) || rec[q] <= t) continue;
      const int32_t cx = level.Wrap(hx + (q & 1) * half), cy = hy + (q >> 1) * step;
      // Two nodes of margin inside the finer window, so that balancing never needs a node the
      // window does not hold: a neighbour, and beside a row of twice the width, the node across
      // the neighbour's parent.
      if (!finer.HoldsNode(cx, cy, 2)) continue;
      flags |= QuadrantBits(q, merged);
      rec[kWordFlags] |= uint16_t(1 << q);
      Evaluate(i - 1, cx, cy, code);
    }
  }
  if (rec[kWordSouthMid] > t && !(flags & kFlagSouth)) {
    // Along a row twice as wide the midpoint needs a finer node beyond it.
    Announcement far;
    const Across across = NodeAcross({i, hx, hy, kFlagSouth}, &far);
    if (across == Across::kNothing ||
        (across == Across::kNode && levels_[size_t(far.level)]->HoldsNode(far.hx, far.hy)))
      flags |= kFlagSouth;
  }
  if (rec[kWordEastMid] > t) flags |= kFlagEast;
  rec[kWordFlags] |= flags;
  if (flags & kFlagEdges) Announce(i, hx, hy, flags & kFlagEdges);
}

bool TerrainEngine::BehindGlobe(const Vector3& p, float radius) const {
  // Seen from the eye, a point at most `highest_` from the centre can rise above the globe's
  // lowest shell only within the angle of both tangents; a node's sphere widens that by its
  // angular radius (asin x <= pi x / 2 keeps the bound safe).
  const float pl = Vec3Length(p);
  if (!options_.horizonCulling || eyeTangent_ < 0 || pl <= radius) return false;
  const float node = std::min(1.5708f, 1.5708f * radius / pl);
  const float limit = eyeTangent_ + pointTangent_ + node;
  if (limit >= 3.14159f) return false;
  return Vec3Dot(p, eye_) / (pl * Vec3Length(eye_)) < std::cos(limit);
}

void TerrainEngine::Announce(int level, int32_t hx, int32_t hy, uint16_t bits) {
  for (uint16_t bit : {kFlagSouth, kFlagWest, kFlagNorth, kFlagEast})
    if (bits & bit) announcements_.push_back({level, hx, hy, bit});
}

bool TerrainEngine::Ensure(int i, int32_t hx, int32_t hy) {
  TerrainLevel& level = *levels_[size_t(i)];
  if (!level.HoldsNode(hx, hy)) return false;
  ParentLink link;
  if (!Parent(i, hx, hy, &link)) return true;
  TerrainLevel& parent = *levels_[size_t(i + 1)];
  if (!parent.HoldsNode(link.hx, link.hy)) return false;
  if (parent.Node(parent.Slot(link.hx, link.hy))[kWordFlags] & (1 << link.quadrant)) return true;
  if (!Ensure(i + 1, link.hx, link.hy)) return false;
  uint16_t& flags = parent.Node(parent.Slot(link.hx, link.hy))[kWordFlags];
  const uint16_t bits = QuadrantBits(link.quadrant, link.merged);
  const uint16_t added = uint16_t(bits & ~flags & kFlagEdges);
  flags |= bits;
  if (added) Announce(i + 1, link.hx, link.hy, added);
  // The node exists from now on, with the midpoints it must always split.
  uint16_t& own = level.Node(level.Slot(hx, hy))[kWordFlags];
  const uint16_t forced = uint16_t(ForcedEdges(i, hx, hy) & ~own);
  own |= forced;
  if (forced) Announce(i, hx, hy, forced);
  return true;
}

void TerrainEngine::Balance() {
  // Every edge midpoint a node uses must be used by the node across the edge too; making that
  // node exist may enable quadrants above it, whose midpoints are announced in turn.
  for (size_t k = 0; k < announcements_.size(); ++k) {
    Announcement far;
    if (NodeAcross(announcements_[k], &far) != Across::kNode || !Ensure(far.level, far.hx, far.hy)) continue;
    TerrainLevel& level = *levels_[size_t(far.level)];
    level.Node(level.Slot(far.hx, far.hy))[kWordFlags] |= far.bit;
  }
}

void TerrainEngine::Emit(const BatchSink& sink) {
  sink_ = &sink;
  triangles_ = batches_ = fineBatches_ = 0;
  stamp_ = 0;
  for (size_t i = 0; i < levels_.size(); ++i) reuse_[i].assign(levels_[i]->SlotCount(), 0xFFFFFFFFu);
  const int top = int(levels_.size()) - 1;
  const TerrainLevel& coarsest = *levels_[size_t(top)];
  const int32_t cell = coarsest.Cell();
  for (int32_t hy = 0; hy < grid_.halvesDown; hy += cell)
    for (int32_t hx = 0; hx < grid_.halvesAcross; hx += grid_.NodeWidth(top, hy)) {
      const uint16_t flags = coarsest.Node(coarsest.Slot(hx, hy))[kWordFlags];
      if ((flags & kFlagCulled) && !(flags & kFlagQuadrants)) continue;
      const BatchTile tile{tileTexture_ ? tileTexture_(0, hy / cell, hx / cell) : nullptr, 0, hx, hy, cell};
      EmitBatch(top, hx, hy, tile);
    }
  sink_ = nullptr;
}

void TerrainEngine::EmitBatch(int i, int32_t hx, int32_t hy, const BatchTile& tile) {
  TerrainLevel& level = *levels_[size_t(i)];
  const uint16_t flags = level.Node(level.Slot(hx, hy))[kWordFlags];
  // Refined quadrants whose own, finer tile is ready become batches with that tile; the others
  // keep this node's tile (a parent stands in until its child's tile is built). A tile spans a
  // node of its level across; in the polar bands a node's tile is that of a coarser level.
  bool elsewhere[4] = {false, false, false, false};
  if (i > 0 && tileTexture_ && tile.level < finestTileLevel_ && (flags & kFlagQuadrants) &&
      WantsFinerTiles(i, hx, hy, tile.side)) {
    const TerrainLevel& finer = *levels_[size_t(i - 1)];
    const int32_t half = grid_.NodeWidth(i, hy) / 2;
    for (int q = 0; q < 4; ++q) {
      if (!(flags & (1 << q))) continue;
      const int32_t cx = level.Wrap(hx + (q & 1) * half), cy = hy + (q >> 1) * level.Step();
      const int32_t side = grid_.NodeWidth(i - 1, cy);
      if (side >= tile.side || !finer.HoldsNode(cx, cy)) continue;
      BatchTile child{nullptr, tile.level, cx, cy - cy % side, side};
      while ((grid_.CellHalves(int(levels_.size()) - 1) >> child.level) > side) ++child.level;
      if (child.level > finestTileLevel_) continue;
      child.texture = tileTexture_(child.level, child.y / side, cx / side);
      if (!child.texture) continue;
      elsewhere[q] = true;
      InheritOuterEdge(i, hy, q, flags, cx, cy);
      EmitBatch(i - 1, cx, cy, child);
    }
  }
  batch_ = tile;
  const size_t before = batches_;
  EmitNode(i, hx, hy, elsewhere);
  FlushBatch();
  if (tile.level > 0) fineBatches_ += batches_ - before;
}

void TerrainEngine::InheritOuterEdge(int i, int32_t hy, int q, uint16_t flags, int32_t cx, int32_t cy) {
  // A merged quadrant's outer edge is the node's own: it splits where the node does.
  const bool north = q >= 2;
  if (!grid_.MergedChildRow(i, hy, north)) return;
  TerrainLevel& finer = *levels_[size_t(i - 1)];
  finer.Node(finer.Slot(finer.Wrap(cx), cy))[kWordFlags] |= uint16_t(flags & (north ? kFlagNorth : kFlagSouth));
}

bool TerrainEngine::WantsFinerTiles(int i, int32_t hx, int32_t hy, int32_t tileSide) const {
  if (pixelsPerRadian_ <= 0) return false;
  // A tile spans its side with 128 texels: finer tiles help while those texels cover more than
  // two pixels at the node's nearest point (finer still, they would only shimmer).
  const TerrainLevel& level = *levels_[size_t(i)];
  const NodeRecord& rec = level.Node(level.Slot(hx, hy));
  const float dist = Vec3Length(eye_ - NodeCentre(level, hx, hy));
  const float nearest = std::max(dist - float(int16_t(rec[kWordRadius])), 0.02f * dist + 1e-4f);
  const float texel = float(grid_.spacing / 2 * tileSide / 128);
  return texel / nearest * pixelsPerRadian_ > 2.0f;
}

void TerrainEngine::EmitNode(int i, int32_t hx, int32_t hy, const bool* elsewhere) {
  TerrainLevel& level = *levels_[size_t(i)];
  uint16_t& flags = level.Node(level.Slot(level.Wrap(hx), hy))[kWordFlags];
  if ((flags & kFlagCulled) && !(flags & kFlagQuadrants)) return;
  const int32_t s = level.Step(), half = grid_.NodeWidth(i, hy) / 2;
  const bool merged[2] = {grid_.MergedChildRow(i, hy, false), grid_.MergedChildRow(i, hy, true)};
  bool drawn[4] = {false, false, false, false};
  for (int q = 0; q < 4; ++q) {
    if (!(flags & (1 << q))) continue;
    if (elsewhere && elsewhere[q]) {
      drawn[q] = true;
      continue;
    }
    const int32_t cx = hx + (q & 1) * half, cy = hy + (q >> 1) * s;
    if (i == 0 || !levels_[size_t(i - 1)]->HoldsNode(level.Wrap(cx), cy)) {
      flags &= uint16_t(~(1 << q));
      continue;
    }
    InheritOuterEdge(i, hy, q, flags, cx, cy);
    EmitNode(i - 1, cx, cy);
    drawn[q] = true;
  }
  // A merged quadrant covers both halves of its side of the node.
  if (merged[0]) drawn[1] = drawn[0];
  if (merged[1]) drawn[3] = drawn[2];
  if ((drawn[0] && drawn[1] && drawn[2] && drawn[3]) || (flags & kFlagCulled)) return;
  // The fan around the centre, side by side clockwise (seen from outside): west, north, east,
  // south; each half side belongs to the quadrant it borders.
  struct Side {
    int ax, ay, mx, my, bx, by;
    uint16_t bit;
    int quadA, quadB;
  };
  static constexpr Side kSides[4] = {{0, 0, 0, 1, 0, 2, kFlagWest, 0, 2},
                                     {0, 2, 1, 2, 2, 2, kFlagNorth, 2, 3},
                                     {2, 2, 2, 1, 2, 0, kFlagEast, 3, 1},
                                     {2, 0, 1, 0, 0, 0, kFlagSouth, 1, 0}};
  uint16_t centre = 0xFFFF;
  auto tri = [&](int ax, int ay, int bx, int by) {
    if (centre == 0xFFFF) centre = Vertex(i, hx + half, hy + s);
    const uint16_t a = Vertex(i, hx + ax * half, hy + ay * s), b = Vertex(i, hx + bx * half, hy + by * s);
    indices_.insert(indices_.end(), {a, b, centre});
  };
  for (const Side& side : kSides) {
    if (drawn[side.quadA] && drawn[side.quadB]) continue;
    if (flags & side.bit) {
      if (!drawn[side.quadA]) tri(side.ax, side.ay, side.mx, side.my);
      if (!drawn[side.quadB]) tri(side.mx, side.my, side.bx, side.by);
    } else {
      tri(side.ax, side.ay, side.bx, side.by);
    }
  }
  if (vertices_.size() > 65000) FlushBatch();
}

uint16_t TerrainEngine::Vertex(int i, int32_t hx, int32_t hy) {
  const int32_t wx = levels_[size_t(i)]->Wrap(hx);
  // A point shared by several levels is kept under the coarsest of them that holds it, so
  // that it enters a batch once.
  while (i + 1 < int(levels_.size()) && ((wx | hy) & (levels_[size_t(i + 1)]->Step() - 1)) == 0 &&
         levels_[size_t(i + 1)]->HoldsVertex(wx, hy) &&
         levels_[size_t(i + 1)]->SlotHolds(levels_[size_t(i + 1)]->Slot(wx, hy), wx, hy))
    ++i;
  TerrainLevel& level = *levels_[size_t(i)];
  const size_t slot = level.Slot(wx, hy);
  uint32_t& entry = reuse_[size_t(i)][slot];
  if ((entry >> 16) == stamp_) return uint16_t(entry);
  TerrainVertex v;
  const Vector3& dir = level.Direction(slot);
  v.position = dir * (kRadius + level.Height(slot) * scale_);
  v.normal = dir;
  const float side = float(batch_.side);
  v.u0 = v.u1 = 1.0f / 512 + float(hx - batch_.x) / side;
  v.v0 = v.v1 = 1.0f + 1.0f / 512 - float(hy - batch_.y) / side;
  const uint16_t index = uint16_t(vertices_.size());
  vertices_.push_back(v);
  entry = uint32_t(stamp_) << 16 | index;
  return index;
}

void TerrainEngine::FlushBatch() {
  if (!vertices_.empty() && !indices_.empty()) {
    TerrainBatch batch;
    batch.texture = batch_.texture;
    batch.vertices = vertices_.data();
    batch.vertexCount = vertices_.size();
    batch.indices = indices_.data();
    batch.indexCount = indices_.size();
    (*sink_)(batch);
    triangles_ += indices_.size() / 3;
    ++batches_;
  }
  vertices_.clear();
  indices_.clear();
  // A new stamp invalidates every reuse entry of the batch just drawn.
  ++stamp_;
  if (stamp_ == 0xFFFF) {
    for (size_t i = 0; i < levels_.size(); ++i) reuse_[i].assign(levels_[i]->SlotCount(), 0xFFFFFFFFu);
    stamp_ = 0;
  }
}

void TerrainEngine::Draw(gfx::Device* device, const Matrix4& world, const Vector3& eye, const CViewFrustum* frustum) {
  Update(world, eye, frustum);
  device->SetVertexShader(gfx::kFvfTerrain);
  gfx::ScopedRenderStates states(*device);
  states.SetStage(0, gfx::TextureStageState::MagFilter, gfx::kTexfLinear);
  states.SetStage(0, gfx::TextureStageState::MinFilter, gfx::kTexfLinear);
  states.SetStage(0, gfx::TextureStageState::AddressU, gfx::kTaddressClamp);
  states.SetStage(0, gfx::TextureStageState::AddressV, gfx::kTaddressClamp);
  states.SetStage(0, gfx::TextureStageState::AlphaOp, gfx::kTopModulate);
  states.SetStage(1, gfx::TextureStageState::ColorOp, gfx::kTopDisable);
  const BatchSink toDevice = [device](const TerrainBatch& b) {
    device->SetTexture(0, b.texture);
    device->DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(b.vertexCount),
                                   uint32_t(b.indexCount / 3), b.indices, gfx::Format::Index16, b.vertices,
                                   sizeof(TerrainVertex));
  };
  Emit(toDevice);
}

float TerrainEngine::Height(float longitude, float latitude) const {
  const double hx = std::clamp((double(longitude) + kPi) / (2 * kPi), 0.0, 1.0) * grid_.halvesAcross;
  const double hy = std::clamp((double(latitude) + kPi / 2) / kPi, 0.0, 1.0) * grid_.halvesDown;
  for (const auto& levelPtr : levels_) {
    const TerrainLevel& level = *levelPtr;
    const int32_t step = level.Step();
    const int32_t x0 = int32_t(std::floor(hx / step)) * step;
    const int32_t y0 = std::min(int32_t(std::floor(hy / step)) * step, grid_.halvesDown - step);
    float h[4];
    bool held = true;
    for (int k = 0; k < 4 && held; ++k) {
      const int32_t x = level.Wrap(x0 + (k & 1) * step), y = y0 + (k >> 1) * step;
      held = level.HoldsVertex(x, y);
      if (!held) break;
      const size_t slot = level.Slot(x, y);
      held = level.SlotHolds(slot, x, y);
      if (held) h[k] = level.Height(slot);
    }
    if (!held) continue;
    const float fx = float((hx - x0) / step), fy = float((hy - y0) / step);
    return (h[0] * (1 - fx) + h[1] * fx) * (1 - fy) + (h[2] * (1 - fx) + h[3] * fx) * fy;
  }
  return 0;
}

}  // namespace globe
