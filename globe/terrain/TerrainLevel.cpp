/*
 * Holds one level's window of heights, directions, errors and node records in arrays indexed like
 * a ring, where a vertex's place depends on its absolute grid row and column. Recentre picks a new
 * origin, Refresh then reloads the slots whose position tags no longer match, and ComputeNodes
 * condenses vertices into per-node errors and bounds. ComputeNodes reads the finer level's
 * finished records, so levels must be computed finest first. The lookups share the origin and
 * phases that Recentre sets.
 */
#include "globe/terrain/TerrainLevel.h"

#include <algorithm>
#include <cmath>

namespace globe {

namespace {
int32_t FloorMod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return int32_t(r < 0 ? r + m : r);
}
// Rounds towards minus infinity, as window origins can be negative: -1 over 4 gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t m) { return a >= 0 ? a / m : -((-a + m - 1) / m); }
}  // namespace

TerrainLevel::TerrainLevel(int level, const TerrainGrid& grid)
    : level_(level),
      grid_(&grid),
      cellsAcross_(grid.WindowCellsAcross(level)),
      cellsDown_(grid.WindowCellsDown(level)) {
  whole_ = cellsAcross_ * Cell() >= grid.halvesAcross;
  // A whole level closes on itself and needs no repeated column. A partial one needs the far edge
  // of its last node too: 128 nodes take 257 columns.
  columns_ = whole_ ? grid.halvesAcross / Step() : 2 * cellsAcross_ + 1;
  rows_ = 2 * cellsDown_ + 1;
  const int32_t across = grid.halvesAcross;
  acrossMask_ = (across & (across - 1)) == 0 ? across - 1 : -1;
  UpdatePhases();
}

void TerrainLevel::Allocate() {
  const size_t n = size_t(columns_) * size_t(rows_);
  // Wrapped positions are never negative, so -1 matches no vertex and the first Refresh fills
  // every slot.
  tagX_.assign(n, -1);
  tagY_.assign(n, -1);
  height_.assign(n, 0);
  direction_.assign(n, Vector3{});
  error_.assign(n, 0);
  nodes_.assign(n, NodeRecord{});
  low_.assign(n, 0);
  high_.assign(n, 0);
}

// Must follow every change of origin, or Slot() and the layout Refresh() writes would disagree.
void TerrainLevel::UpdatePhases() {
  rowBase_ = oy_ >> level_;
  rowPhase_ = FloorMod(rowBase_, rows_);
  colPhase_ = whole_ ? 0 : FloorMod(FloorDiv(ox_, Step()), columns_);
}

int32_t TerrainLevel::Wrap(int32_t hx) const {
  if (acrossMask_ >= 0) return hx & acrossMask_;
  return FloorMod(hx, grid_->halvesAcross);
}

bool TerrainLevel::Recentre(double focusX, double focusY) {
  const int32_t cell = Cell();
  const int32_t spanY = cellsDown_ * cell;
  // Rounding to whole nodes keeps node corners on even vertex indices.
  int32_t oy = int32_t(std::lround((focusY - spanY / 2.0) / cell)) * cell;
  oy = std::clamp(oy, 0, std::max(0, grid_->halvesDown - spanY));
  int32_t ox = 0;
  if (!whole_) {
    ox = int32_t(std::lround((focusX - cellsAcross_ * cell / 2.0) / cell)) * cell;
    // Keep the origin continuous with the current one so slots keep their vertices.
    if (placed_) {
      // The column count need not divide the grid, so a jump by a full turn would reassign the
      // slots. On a grid 1024 halves around, moving from 1000 to 10 becomes 1034.
      const int64_t turns = std::llround(double(int64_t(ox_) - ox) / grid_->halvesAcross);
      ox = int32_t(ox + turns * grid_->halvesAcross);
    }
  }
  if (placed_) {
    const bool farX = std::abs(int64_t(ox) - ox_) >= 2 * int64_t(cell);
    // A move waits for two nodes of drift, except that a window due to touch a pole goes there at
    // once.
    const bool farY = std::abs(oy - oy_) >= 2 * cell || (oy != oy_ && (oy == 0 || oy + spanY >= grid_->halvesDown));
    if (!farX && !farY) return false;
    if (!farX) ox = ox_;
    if (!farY) oy = oy_;
  }
  if (!placed_) Allocate();
  placed_ = true;
  // A first placement at 0, 0 equals the initial origin but must still report a move; the unfilled
  // tag tells it apart.
  if (ox == ox_ && oy == oy_ && !tagX_.empty() && tagX_[0] >= 0) return false;
  ox_ = ox;
  oy_ = oy;
  UpdatePhases();
  return true;
}

size_t TerrainLevel::Refresh(const HeightFunction& height, float minError) {
  const int32_t step = Step();
  const int64_t ux = FloorDiv(ox_, step), uy = oy_ / step;
  std::vector<size_t> changed;
  for (int32_t r = 0; r < rows_; ++r) {
    // Gives the one row inside the window congruent to r. With 129 rows and an origin at row 130,
    // slot row 0 holds row 258 and slot row 1 holds row 130.
    const int32_t hy = int32_t((uy + FloorMod(r - uy, rows_)) * step);
    for (int32_t c = 0; c < columns_; ++c) {
      const int32_t hx = Wrap(int32_t((ux + FloorMod(c - ux, columns_)) * step));
      const size_t slot = size_t(r) * size_t(columns_) + size_t(c);
      if (tagX_[slot] == hx && tagY_[slot] == hy) continue;
      tagX_[slot] = hx;
      tagY_[slot] = hy;
      height_[slot] = height(hx, hy);
      direction_[slot] = grid_->Direction(hx, hy);
      changed.push_back(slot);
    }
  }
  auto at = [&](int32_t hx, int32_t hy) {
    hx = Wrap(hx);
    hy = std::clamp(hy, 0, grid_->halvesDown);
    if (HoldsVertex(hx, hy)) {
      const size_t s = Slot(hx, hy);
      if (SlotHolds(s, hx, hy)) return height_[s];
    }
    return height(hx, hy);
  };
  // A second pass, because errors read neighbours whose heights the first pass may just have
  // replaced. Neighbours outside the window come from the height function.
  for (size_t slot : changed) {
    const int32_t hx = tagX_[slot], hy = tagY_[slot];
    const float h = height_[slot];
    float dev = 0;
    // Deviation from the straight line between opposite neighbours, in the four directions.
    if (hy > 0 && hy < grid_->halvesDown) {
      // Columns lie further apart in the polar bands.
      const int32_t across = step << grid_->VertexRowBand(level_, hy);
      static constexpr int kDirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
      for (const auto& d : kDirs) {
        const float a = at(hx + d[0] * across, hy + d[1] * step), b = at(hx - d[0] * across, hy - d[1] * step);
        dev = std::max(dev, std::fabs(h - (a + b) / 2));
      }
    }
    error_[slot] = uint16_t(std::min(std::max(dev, minError), 65535.0f));
  }
  return changed.size();
}

void TerrainLevel::ComputeNodes(const TerrainLevel* finer, float altitudeScale, double cellUnits, double radius) {
  if (!placed_) return;
  const int32_t step = Step(), cell = Cell();
  // The sphere bulges above the chord of a node by about cell^2 / 8R; twice that is kept.
  const float sag = float(cellUnits * cellUnits / (4 * radius));
  const int32_t span = cellsAcross_ * cell;
  for (int32_t b = 0; b < cellsDown_; ++b) {
    const int32_t hy = oy_ + b * cell;
    const int band = grid_->RowBand(level_, hy);
    const int32_t width = cell << band, half = width / 2;
    // Child rows of a higher band hold one node across this node's width (a merged quadrant).
    const bool mergedSouth = finer && grid_->MergedChildRow(level_, hy, false);
    const bool mergedNorth = finer && grid_->MergedChildRow(level_, hy, true);
    // Nodes start at multiples of their width.
    const int64_t first = whole_ ? 0 : -FloorDiv(-int64_t(ox_), width) * width;
    for (int64_t x = first; x + width <= int64_t(ox_) + span; x += width) {
      const int32_t hx = Wrap(int32_t(x));
      const size_t corner = Slot(hx, hy);
      NodeRecord& rec = nodes_[corner];
      float lo = 1e9f, hi = -1e9f;
      uint16_t most = 0;
      for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 2; ++i) {
          const size_t s = Slot(Wrap(hx + i * half), hy + j * step);
          lo = std::min(lo, height_[s]);
          hi = std::max(hi, height_[s]);
          // Takes the centre and the four edge midpoints; the corners already belong to the
          // undivided node.
          if ((i & 1) || (j & 1)) most = std::max(most, error_[s]);
        }
      rec[kWordSouthMid] = error_[Slot(Wrap(hx + half), hy)];
      rec[kWordEastMid] = error_[Slot(Wrap(hx + width), hy + step)];
      for (int q = 0; q < 4; ++q) {
        rec[q] = 0;
        if (!finer) continue;
        const bool north = q >= 2, merged = north ? mergedNorth : mergedSouth;
        // The single merged child is recorded under quadrant 0 or 2, and the odd quadrant stays 0.
        if (merged && (q & 1)) continue;
        const int32_t cx = Wrap(hx + (q & 1) * half), cy = hy + (north ? step : 0);
        // A child outside the finer window, or a finer level not yet placed, leaves 0 here, and
        // the bounds then rest on this level's own vertices.
        if (!finer->HoldsNode(cx, cy)) continue;
        const size_t cs = finer->Slot(cx, cy);
        rec[q] = finer->nodes_[cs][kWordSubtree];
        lo = std::min(lo, finer->low_[cs]);
        hi = std::max(hi, finer->high_[cs]);
        most = std::max(most, rec[q]);
      }
      rec[kWordSubtree] = most;
      low_[corner] = lo;
      high_[corner] = hi;
      const float mid = altitudeScale * (lo + hi) / 2 * 10;
      // The signed value is stored as its 16 bits, so readers must cast back to int16_t. It
      // saturates at about 3276 scene units either way.
      rec[kWordMidHeight] = uint16_t(int16_t(std::clamp(mid, -32768.0f, 32767.0f)));
      // A band's nodes are no wider on the ground than they are high.
      const float halfRange = altitudeScale * (hi - lo) / 2 + sag;
      // Half the squared side is the square of half the node's diagonal. Side 100 and half range
      // 10 give 71.4, plus 1, stored as 73.
      const float r = std::sqrt(float(cellUnits * cellUnits) / 2 + halfRange * halfRange) + 1;
      rec[kWordRadius] = uint16_t(int16_t(std::min(std::ceil(r), 32767.0f)));
    }
  }
}

bool TerrainLevel::HoldsVertex(int32_t hx, int32_t hy) const {
  if (!placed_) return false;
  const int32_t dy = hy - oy_;
  if (dy < 0 || dy > 2 * cellsDown_ * Step()) return false;
  if (whole_) return true;
  // Measured eastwards from the origin modulo the grid, so windows across the seam work.
  const int32_t dx = FloorMod(int64_t(hx) - ox_, grid_->halvesAcross);
  return dx <= 2 * cellsAcross_ * Step();
}

bool TerrainLevel::HoldsNode(int32_t hx, int32_t hy, int margin) const {
  if (!placed_) return false;
  const int32_t cell = Cell();
  const int32_t lowY = oy_ == 0 ? 0 : margin;
  const int32_t highY = oy_ + cellsDown_ * cell >= grid_->halvesDown ? 0 : margin;
  const int32_t dy = hy - oy_;
  if (dy < lowY * cell || dy > (cellsDown_ - 1 - highY) * cell) return false;
  if (whole_) return true;
  // The row test above must come first, since the width is looked up in a table by row.
  const int32_t width = grid_->NodeWidth(level_, hy);
  const int32_t dx = FloorMod(int64_t(hx) - ox_, grid_->halvesAcross);
  return dx >= margin * width && dx + (margin + 1) * width <= cellsAcross_ * cell;
}

// The vertex must be held, and on a whole level hx must already be wrapped. Offset and phase are
// then each below the ring size, so one subtraction replaces a modulo.
size_t TerrainLevel::Slot(int32_t hx, int32_t hy) const {
  int32_t col;
  if (whole_) {
    col = hx >> level_;
  } else {
    const int32_t dx = acrossMask_ >= 0 ? (hx - ox_) & acrossMask_ : FloorMod(int64_t(hx) - ox_, grid_->halvesAcross);
    col = (dx >> level_) + colPhase_;
    if (col >= columns_) col -= columns_;
  }
  int32_t row = (hy >> level_) - rowBase_ + rowPhase_;
  if (row >= rows_) row -= rows_;
  return size_t(row) * size_t(columns_) + size_t(col);
}

// ComputeNodes leaves the flag word alone, so flags last until cleared here.
void TerrainLevel::ClearFlags() {
  for (NodeRecord& r : nodes_) r[kWordFlags] = 0;
}

}  // namespace globe
