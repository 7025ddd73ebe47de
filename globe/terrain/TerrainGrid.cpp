#include "globe/terrain/TerrainGrid.h"

#include <algorithm>
#include <cmath>

namespace globe {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TerrainGrid TerrainGrid::Make(double circumference, int32_t landCellsAcross, int32_t landCellsDown, int squareLevels) {
  TerrainGrid g;
  g.shift = landCellsAcross <= 4096 ? 1 : 2;
  const int64_t across = int64_t(std::max(landCellsAcross, 16)) << g.shift;
  const int64_t down = int64_t(std::max(landCellsDown, 8)) << g.shift;
  g.columns = int32_t(across + 1);
  g.rows = int32_t(down + 1);
  g.spacing = circumference / double(across);
  g.halvesAcross = int32_t(2 * across);
  g.halvesDown = int32_t(2 * down);
  // The coarsest level has 16 nodes around the equator.
  int levels = 1;
  while ((across >> levels) >= kCoarsestCellsAcross && levels < kMaxLevels) ++levels;
  g.levels = levels;
  g.bands.resize(size_t(levels));
  for (int level = 0; level < levels; ++level) {
    const int32_t cell = g.CellHalves(level), rows = g.halvesDown / cell;
    auto& band = g.bands[size_t(level)];
    band.resize(size_t(rows));
    for (int32_t r = 0; r < rows; ++r) {
      // The equator-side edge: the north edge in the southern half, the south edge in the north.
      const int32_t edge = (r + 1) * cell <= g.halvesDown / 2 ? (r + 1) * cell : r * cell;
      const double s = std::sin(g.Polar(edge));
      int b = 0;
      while (b < levels - std::max(squareLevels, 1) - level && s < std::ldexp(1.0, -(b + 1))) ++b;
      band[size_t(r)] = uint8_t(b);
    }
  }
  return g;
}

int TerrainGrid::VertexRowBand(int level, int32_t hy) const {
  const int32_t cell = CellHalves(level);
  const int32_t row = hy - hy % cell;
  int b = row < halvesDown ? RowBand(level, row) : 99;
  if (hy == row && row > 0) b = std::min(b, RowBand(level, row - cell));
  return b;
}

double TerrainGrid::Azimuth(double hx) const { return 2 * kPi * hx / double(halvesAcross); }
double TerrainGrid::Polar(double hy) const { return kPi * hy / double(halvesDown); }

Vector3 TerrainGrid::Direction(double hx, double hy) const {
  const double a = Azimuth(hx), t = Polar(hy);
  // The poles are one point whatever the column.
  if (hy <= 0 || hy >= halvesDown) return {0, hy <= 0 ? -1.0f : 1.0f, 0};
  return {float(std::sin(t) * std::cos(a)), float(-std::cos(t)), float(std::sin(t) * std::sin(a))};
}

int32_t TerrainGrid::WindowCellsAcross(int level) const {
  return std::min<int32_t>(halvesAcross / CellHalves(level), 128);
}
int32_t TerrainGrid::WindowCellsDown(int level) const { return std::min<int32_t>(halvesDown / CellHalves(level), 64); }

float MinimumError(int level, float amplify, const TerrainGrid& grid) {
  const double step = double(int64_t(1) << level);
  // The curve is true size while the relief it is weighed with is amplified: its sagitta counts
  // in amplified metres, or at amplification 100 the curve alone would refine the whole globe
  // to ~3-unit nodes (about ten times the triangles the picture needs).
  const double sagitta = 6380000.0 * (1 - std::cos(std::min(step * kPi / double(grid.columns - 1), 1.5)));
  const double amp = std::clamp(double(amplify), 1.0, 100.0);
  return float(std::min(step / std::sqrt(amp * 1e-5 * 1000.0) + sagitta / amp + 5.0, 65535.0));
}

uint16_t RefineThreshold(float distanceSq, float altitudeScale, double cellUnits) {
  constexpr double kDetail = 1.0;
  const double t = std::sqrt(0.00099 / double(altitudeScale) * double(distanceSq)) * 5000.0 /
                   (233.3 * kDetail * std::max(cellUnits, 1.0));
  return uint16_t(std::min(std::lround(t), 65535L));
}

}  // namespace globe
