// Planar handling of longitude/latitude rings: cutting at the date line and even-odd filling.
#pragma once

#include <functional>
#include <vector>

namespace geodata {

struct LonLat {
  double lon = 0;  // degrees east
  double lat = 0;  // degrees north
};

using Polyline = std::vector<LonLat>;

// A ring cut at +-180 degrees: the pieces keep every longitude inside [-180, 180], and the
// closures are the stretches of the date line (and, for a ring round a pole, of the pole
// meridian) that make the pieces closed again in the plane. Together they form closed
// cycles, so an even-odd test over all segments sees the ring as it lies on the sphere.
struct CutRing {
  std::vector<Polyline> pieces;
  std::vector<Polyline> closures;
};

CutRing CutAtDateLine(const Polyline& ring);

// An open line cut at the date line (rivers, border arcs): pieces only.
std::vector<Polyline> CutLineAtDateLine(const Polyline& line);

struct Segment {
  double x1, y1, x2, y2;
};

void AppendSegments(const Polyline& line, std::vector<Segment>& out);

// Even-odd fill over the nodes of a global grid (column i at longitude -180 + i * 360 / (W - 1),
// row j at latitude 90 - j * 180 / (H - 1)). Calls span(row, firstCol, lastCol) for every run of
// inside nodes. The last column is never reported: it is the same meridian as column 0.
void FillEvenOdd(const std::vector<Segment>& segs, int width, int height,
                 const std::function<void(int row, int c0, int c1)>& span);

// Douglas-Peucker simplification in degrees; the end points always stay.
Polyline Simplify(const Polyline& line, double tolerance);
// The same with a tolerance that depends on the place of each candidate point.
Polyline SimplifyAdaptive(const Polyline& line, const std::function<double(const LonLat&)>& tolerance);

// Signed area in square degrees (positive counter-clockwise).
double RingArea(const Polyline& ring);

}  // namespace geodata
