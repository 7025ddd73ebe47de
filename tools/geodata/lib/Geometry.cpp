#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace geodata {
namespace {

bool SamePoint(const LonLat& a, const LonLat& b) { return a.lon == b.lon && a.lat == b.lat; }

void Push(Polyline& p, LonLat q) {
  if (p.empty() || !SamePoint(p.back(), q)) p.push_back(q);
}

// Latitude where the segment a->b crosses the date line (b lies across it).
double CrossingLat(const LonLat& a, const LonLat& b, bool eastward) {
  double bl = eastward ? b.lon + 360 : b.lon - 360;
  double edge = eastward ? 180 : -180;
  double t = (bl == a.lon) ? 0 : (edge - a.lon) / (bl - a.lon);
  return a.lat + t * (b.lat - a.lat);
}

// Splits a point sequence wherever consecutive longitudes jump by more than 180 degrees.
// crossings receives (side, latitude) of each cut, side +1 for the +180 edge.
std::vector<Polyline> Split(const Polyline& pts, bool cyclic, std::vector<std::pair<int, double>>* crossings) {
  std::vector<Polyline> pieces(1);
  size_t n = pts.size();
  size_t segs = cyclic ? n : (n ? n - 1 : 0);
  if (n == 0) return {};
  Push(pieces.back(), pts[0]);
  for (size_t i = 0; i < segs; ++i) {
    const LonLat& a = pts[i];
    const LonLat& b = pts[(i + 1) % n];
    if (std::fabs(b.lon - a.lon) > 180) {
      bool eastward = a.lon > b.lon;  // +180 side to -180 side
      double lat = CrossingLat(a, b, eastward);
      Push(pieces.back(), {eastward ? 180.0 : -180.0, lat});
      if (crossings) {
        crossings->push_back({+1, lat});
        crossings->push_back({-1, lat});
      }
      pieces.push_back({});
      Push(pieces.back(), {eastward ? -180.0 : 180.0, lat});
    }
    if (cyclic && i + 1 == n) break;  // the closing point is the first piece's start
    Push(pieces.back(), b);
  }
  return pieces;
}

}  // namespace

CutRing CutAtDateLine(const Polyline& input) {
  Polyline ring = input;
  if (ring.size() > 1 && SamePoint(ring.front(), ring.back())) ring.pop_back();
  CutRing out;
  if (ring.size() < 2) return out;
  std::vector<std::pair<int, double>> crossings;
  std::vector<Polyline> pieces = Split(ring, true, &crossings);
  if (crossings.empty()) {
    Polyline p = pieces.front();
    Push(p, p.front());
    out.pieces.push_back(std::move(p));
    return out;
  }
  // The ring closes through the first point: the last piece continues into the first.
  Polyline& last = pieces.back();
  for (const LonLat& q : pieces.front()) Push(last, q);
  pieces.erase(pieces.begin());
  out.pieces = std::move(pieces);

  double meanLat = 0;
  for (const LonLat& q : ring) meanLat += q.lat;
  meanLat /= static_cast<double>(ring.size());
  for (int side : {+1, -1}) {
    std::vector<double> ys;
    for (auto& c : crossings)
      if (c.first == side) ys.push_back(c.second);
    if (ys.size() % 2) ys.push_back(meanLat < 0 ? -90.0 : 90.0);  // ring round a pole
    std::sort(ys.begin(), ys.end());
    for (size_t k = 0; k + 1 < ys.size(); k += 2)
      if (ys[k] != ys[k + 1]) out.closures.push_back({{180.0 * side, ys[k]}, {180.0 * side, ys[k + 1]}});
  }
  return out;
}

std::vector<Polyline> CutLineAtDateLine(const Polyline& line) {
  std::vector<Polyline> pieces = Split(line, false, nullptr);
  std::erase_if(pieces, [](const Polyline& p) { return p.size() < 2; });
  return pieces;
}

void AppendSegments(const Polyline& line, std::vector<Segment>& out) {
  for (size_t i = 1; i < line.size(); ++i) out.push_back({line[i - 1].lon, line[i - 1].lat, line[i].lon, line[i].lat});
}

void FillEvenOdd(const std::vector<Segment>& segs, int width, int height,
                 const std::function<void(int, int, int)>& span) {
  if (segs.empty() || width < 2 || height < 2) return;
  double minY = 90, maxY = -90;
  for (auto& s : segs) {
    minY = std::min({minY, s.y1, s.y2});
    maxY = std::max({maxY, s.y1, s.y2});
  }
  const double rowStep = 180.0 / (height - 1);
  const double colStep = 360.0 / (width - 1);
  int j0 = std::max(0, static_cast<int>(std::floor((90 - maxY) / rowStep)));
  int j1 = std::min(height - 1, static_cast<int>(std::ceil((90 - minY) / rowStep)));
  if (j0 > j1) return;
  std::vector<std::vector<double>> rows(static_cast<size_t>(j1 - j0 + 1));
  for (auto& s : segs) {
    if (s.y1 == s.y2) continue;
    double lo = std::min(s.y1, s.y2), hi = std::max(s.y1, s.y2);
    int ja = std::max(j0, static_cast<int>(std::floor((90 - hi) / rowStep)));
    int jb = std::min(j1, static_cast<int>(std::ceil((90 - lo) / rowStep)));
    for (int j = ja; j <= jb; ++j) {
      double y = 90 - j * rowStep;
      if (j == height - 1) y = -90;
      // Half-open in latitude so that a vertex shared by two segments counts once.
      if (!(y >= lo && y < hi)) continue;
      double x = s.x1 + (s.x2 - s.x1) * (y - s.y1) / (s.y2 - s.y1);
      rows[j - j0].push_back(x);
    }
  }
  for (int j = j0; j <= j1; ++j) {
    auto& xs = rows[j - j0];
    if (xs.size() < 2) continue;
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      int c0 = static_cast<int>(std::ceil((xs[k] + 180) / colStep));
      int c1 = static_cast<int>(std::ceil((xs[k + 1] + 180) / colStep)) - 1;
      c0 = std::max(c0, 0);
      c1 = std::min(c1, width - 2);
      if (c0 <= c1) span(j, c0, c1);
    }
  }
}

Polyline Simplify(const Polyline& line, double tolerance) {
  return SimplifyAdaptive(line, [tolerance](const LonLat&) { return tolerance; });
}

Polyline SimplifyAdaptive(const Polyline& line, const std::function<double(const LonLat&)>& tolerance) {
  if (line.size() < 3) return line;
  std::vector<char> keep(line.size(), 0);
  std::vector<double> tols(line.size());
  for (size_t k = 0; k < line.size(); ++k) tols[k] = tolerance(line[k]);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<size_t, size_t>> stack = {{0, line.size() - 1}};
  if (SamePoint(line.front(), line.back())) {
    // A closed ring keeps its two farthest points so that it never collapses to a line.
    size_t far = 0;
    double best = -1;
    for (size_t k = 1; k + 1 < line.size(); ++k) {
      double dx = line[k].lon - line[0].lon, dy = line[k].lat - line[0].lat;
      if (dx * dx + dy * dy > best) best = dx * dx + dy * dy, far = k;
    }
    if (far > 0) {
      keep[far] = 1;
      stack = {{0, far}, {far, line.size() - 1}};
      size_t third = 0;
      double area = 0;
      for (size_t k = 1; k + 1 < line.size(); ++k) {
        double a = std::fabs((line[far].lon - line[0].lon) * (line[k].lat - line[0].lat) -
                             (line[far].lat - line[0].lat) * (line[k].lon - line[0].lon));
        if (a > area) area = a, third = k;
      }
      if (third > 0) keep[third] = 1;
    }
  }
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    if (b <= a + 1) continue;
    const LonLat& p = line[a];
    const LonLat& q = line[b];
    double dx = q.lon - p.lon, dy = q.lat - p.lat, len2 = dx * dx + dy * dy;
    double worst = -1;
    size_t at = a;
    for (size_t k = a + 1; k < b; ++k) {
      double ex = line[k].lon - p.lon, ey = line[k].lat - p.lat, d2;
      if (len2 == 0) {
        d2 = ex * ex + ey * ey;
      } else {
        double t = std::clamp((ex * dx + ey * dy) / len2, 0.0, 1.0);
        double fx = ex - t * dx, fy = ey - t * dy;
        d2 = fx * fx + fy * fy;
      }
      if (d2 > worst) worst = d2, at = k;
    }
    // The finest tolerance inside the span decides, so that detail wanted somewhere in it is
    // reached even when the farthest point lies where little is wanted.
    double tol = *std::min_element(tols.begin() + static_cast<long>(a) + 1, tols.begin() + static_cast<long>(b));
    if (worst > tol * tol) {
      keep[at] = 1;
      stack.push_back({a, at});
      stack.push_back({at, b});
    }
  }
  Polyline out;
  for (size_t k = 0; k < line.size(); ++k)
    if (keep[k]) out.push_back(line[k]);
  return out;
}

double RingArea(const Polyline& r) {
  double a = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i) a += r[i].lon * r[i + 1].lat - r[i + 1].lon * r[i].lat;
  if (r.size() > 2 && !SamePoint(r.front(), r.back())) a += r.back().lon * r.front().lat - r.front().lon * r.back().lat;
  return a / 2;
}

}  // namespace geodata
