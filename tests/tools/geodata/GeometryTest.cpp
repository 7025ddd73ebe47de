// Date-line cutting, even-odd filling and the point-in-region test over arc records.
#include "Geometry.h"
#include "Outlines.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace geodata;

namespace {

// Checks the geometry helpers on small shapes whose answers can be worked out by hand. Fill runs
// the whole filling path: CutAtDateLine splits a ring into pieces and closures, AppendSegments
// turns both into one segment list, and FillEvenOdd reports the spans that are marked in a mask,
// which At then reads by longitude and latitude. The later tests look points up in regions made of
// arc records and thin lines to a tolerance.
std::vector<uint8_t> Fill(const Polyline& ring, int W, int H) {
  CutRing cut = CutAtDateLine(ring);
  std::vector<Segment> segs;
  for (auto& p : cut.pieces) AppendSegments(p, segs);
  // The pieces end at the date line; without the closures the outline would be open there and the
  // even-odd count would not balance.
  for (auto& p : cut.closures) AppendSegments(p, segs);
  std::vector<uint8_t> m(static_cast<size_t>(W) * H, 0);
  FillEvenOdd(segs, W, H, [&](int row, int c0, int c1) {
    // Spans include both end columns. Toggling instead of setting means a cell reported twice ends
    // up empty.
    for (int c = c0; c <= c1; ++c) m[static_cast<size_t>(row) * W + c] ^= 1;
  });
  return m;
}

// Picks the nearest cell, with row 0 at 90 north and column 0 at -180. On a 361 by 181 mask a cell
// is one degree, so (175, 15) is column 355, row 75.
bool At(const std::vector<uint8_t>& m, int W, double lon, double lat, int H) {
  int i = static_cast<int>(std::lround((lon + 180) * (W - 1) / 360));
  int j = static_cast<int>(std::lround((90 - lat) * (H - 1) / 180));
  return m[static_cast<size_t>(j) * W + i];
}

}  // namespace

TEST(DateLine, RingAcrossTheDateLineIsCutAndFilledOnBothSides) {
  Polyline ring = {{170, 10}, {-170, 10}, {-170, 20}, {170, 20}, {170, 10}};
  CutRing cut = CutAtDateLine(ring);
  // A step of more than 180 degrees would mean that a crossing was left uncut.
  for (const auto& p : cut.pieces)
    for (size_t k = 1; k < p.size(); ++k) EXPECT_LE(std::fabs(p[k].lon - p[k - 1].lon), 180);
  EXPECT_EQ(cut.closures.size(), 2u);  // one stretch of the date line on each side
  const int W = 361, H = 181;
  auto m = Fill(ring, W, H);
  EXPECT_TRUE(At(m, W, 175, 15, H));
  EXPECT_TRUE(At(m, W, -175, 15, H));
  EXPECT_TRUE(At(m, W, -180, 15, H));
  EXPECT_FALSE(At(m, W, 0, 15, H));
  EXPECT_FALSE(At(m, W, 165, 15, H));
  EXPECT_FALSE(At(m, W, 175, 25, H));
}

TEST(DateLine, RingRoundThePoleIsClosedThroughThePole) {
  Polyline ring;
  // The points run from -175 to 175, so only the closing step crosses the date line. A single
  // crossing cannot be closed along the date line alone, which is why the area has to reach the
  // pole.
  for (int lon = -180; lon < 180; lon += 10) ring.push_back({static_cast<double>(lon) + 5, -70});
  ring.push_back(ring.front());
  const int W = 361, H = 181;
  auto m = Fill(ring, W, H);
  EXPECT_TRUE(At(m, W, 0, -80, H));
  EXPECT_TRUE(At(m, W, 179, -75, H));
  EXPECT_TRUE(At(m, W, -120, -90, H));
  EXPECT_FALSE(At(m, W, 0, -60, H));
  EXPECT_FALSE(At(m, W, 90, 80, H));
}

TEST(DateLine, OpenLinesAreSplitWithoutClosures) {
  Polyline line = {{178, 0}, {-178, 2}, {-176, 2}};
  auto pieces = CutLineAtDateLine(line);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(pieces[0].back().lon, 180);
  EXPECT_DOUBLE_EQ(pieces[1].front().lon, -180);
  // The crossing lies 2 of the 4 degrees from 178 to -178, so the latitude is halfway between 0
  // and 2.
  EXPECT_DOUBLE_EQ(pieces[0].back().lat, 1);
}

namespace {

ArcRecord Rec(std::vector<std::pair<int16_t, int16_t>> pts) {
  ArcRecord r;
  r.points = std::move(pts);
  // Reads r.points because pts has been moved from. The box is filled as well, since parsed arc
  // records carry one.
  for (auto [x, y] : r.points) r.box.add(x, y);
  return r;
}

}  // namespace

TEST(Outlines, EvenOddTestOnBothSidesOfTheDateLine) {
  // A square 17000..18000 (west piece, closed along the date line by record 2) and a
  // square -18000..-17000 (east piece, closed by record 3).
  std::vector<ArcRecord> recs = {
      Rec({{18000, -1000}, {17000, -1000}, {17000, -2000}, {18000, -2000}}),
      Rec({{-18000, -2000}, {-17000, -2000}, {-17000, -1000}, {-18000, -1000}}),
      Rec({{18000, -2000}, {18000, -1000}}),
      Rec({{-18000, -1000}, {-18000, -2000}}),
  };
  // A region is a list of record indices: record 0 ends at (18000, -2000) and record 2 leads back
  // to its start.
  std::vector<int> west = {0, 2}, east = {1, 3};
  Box wb = BoundingBox(recs, west), eb = BoundingBox(recs, east);
  EXPECT_EQ(wb.maxX, 18000);
  EXPECT_TRUE(InsideRegion(17500, -1500, recs, west, wb));
  EXPECT_TRUE(InsideRegion(17999, -1500, recs, west, wb));
  EXPECT_FALSE(InsideRegion(16900, -1500, recs, west, wb));
  EXPECT_TRUE(InsideRegion(-17500, -1500, recs, east, eb));
  EXPECT_FALSE(InsideRegion(-16900, -1500, recs, east, eb));
  EXPECT_FALSE(InsideRegion(-17500, -500, recs, east, eb));
}

TEST(Outlines, ZonesParseContinuationsAndFindCountries) {
  std::vector<ArcRecord> recs = {
      Rec({{0, 0}, {1000, 0}, {1000, -1000}}),
      Rec({{1000, -1000}, {0, -1000}, {0, 0}}),
      Rec({{2000, 0}, {3000, 0}, {3000, -1000}, {2000, -1000}, {2000, 0}}),
  };
  // The lines end in CR LF, and one arc line has a trailing blank. The "0 + ignored" line stands
  // before any polygon header and adds no arc: the first polygon of Beta is Isle.
  std::string text = "1 Alpha\r\nM\r\n0 \r\n1\r\nE\r\n2 Beta\r\n0 + ignored\r\nL Isle\r\n2 6000\r\nE\r\n";
  auto zones = ParseZones(text, recs);
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].polygons[0].arcs, (std::vector<int>{0, 1}));
  EXPECT_EQ(zones[1].polygons[0].name, "Isle");
  EXPECT_EQ(zones[1].polygons[0].arcs, (std::vector<int>{2}));  // 6000 is not an outline
  // The result is the index in the list, not the number in the text: Alpha is numbered 1 but found
  // as 0. -1 means no zone holds the point.
  EXPECT_EQ(FindZone(zones, recs, 500, -500), 0);
  EXPECT_EQ(FindZone(zones, recs, 2500, -500), 1);
  EXPECT_EQ(FindZone(zones, recs, 1500, -500), -1);
  // A zone without its closing E is refused, and so is a header without a number.
  EXPECT_THROW(ParseZones("1 Alpha\r\nM\r\n0\r\n", recs), std::runtime_error);
  EXPECT_THROW(ParseZones("Alpha\r\nE\r\n", recs), std::runtime_error);
}

TEST(Simplify, KeepsShapeWithinToleranceAndNeverCollapsesRings) {
  Polyline line;
  for (int k = 0; k <= 100; ++k) line.push_back({k * 0.01, (k == 50) ? 0.5 : 0.0});
  Polyline s = Simplify(line, 0.1);
  ASSERT_EQ(s.size(), 5u);  // the ends, the spike and its two feet
  EXPECT_DOUBLE_EQ(s[2].lat, 0.5);
  EXPECT_NEAR(s[1].lon, 0.49, 1e-9);
  EXPECT_NEAR(s[3].lon, 0.51, 1e-9);
  // The spike is 0.5 high, within the tolerance of 1.0, so only the two ends are left.
  EXPECT_EQ(Simplify(line, 1.0).size(), 2u);

  Polyline ring = {{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0.001}, {0, 0}};
  Polyline r = Simplify(ring, 1.0);
  // Four points are the least that enclose an area: three corners and the first one repeated.
  EXPECT_GE(r.size(), 4u);  // a tiny island stays an area
  EXPECT_DOUBLE_EQ(r.front().lon, r.back().lon);

  // Fine detail where asked for survives whole even next to coarse stretches; the coarse
  // stretch is thinned.
  Polyline wiggle;
  for (int k = 0; k <= 100; ++k) wiggle.push_back({k * 0.01, (k % 2) * 0.02});
  // The wiggle is 0.02 high, well above the western tolerance of 0.001 and far below the eastern
  // 1.0.
  Polyline w = SimplifyAdaptive(wiggle, [](const LonLat& p) { return p.lon < 0.5 ? 0.001 : 1.0; });
  int west = 0, east = 0;
  // 0.495 lies between two points, so rounding in k * 0.01 cannot move one across. Points 0 to 49
  // are west, which makes the 50 expected below.
  for (const auto& p : w) (p.lon < 0.495 ? west : east)++;
  EXPECT_EQ(west, 50);
  EXPECT_LT(east, 20);
}
