/*
 * Turns the arc file into records and the outline text into zones that refer to those records by
 * index, then finds the zone around a point. Polygons store arc numbers rather than points, so
 * ParseZones and each later search need the same record list. Bounding boxes gathered while
 * parsing reject distant points before the slower crossing count.
 */
#include "Outlines.h"

#include "Bytes.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace geodata {

void Box::add(int x, int y) {
  minX = std::min(minX, x);
  maxX = std::max(maxX, x);
  minY = std::min(minY, y);
  maxY = std::max(maxY, y);
}

void Box::add(const Box& b) {
  // An empty box has inverted limits, and adding its corners would stretch this box to the full
  // range.
  if (b.empty()) return;
  add(b.minX, b.minY);
  add(b.maxX, b.maxY);
}

std::vector<ArcRecord> ParseArcFile(const std::vector<uint8_t>& bytes) {
  std::vector<ArcRecord> out;
  ByteReader r(bytes);
  while (r.remaining() >= 4) {
    int n = r.i16();
    ArcRecord rec;
    rec.code = r.i16();
    // A record without points is still stored, so that later records keep their index.
    if (n > 0) {
      if (r.remaining() < static_cast<size_t>(n) * 4) break;
      rec.points.reserve(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) {
        int16_t x = r.i16();
        int16_t y = r.i16();
        rec.points.push_back({x, y});
        rec.box.add(x, y);
      }
    }
    out.push_back(std::move(rec));
  }
  return out;
}

Box BoundingBox(const std::vector<ArcRecord>& recs, const std::vector<int>& numbers) {
  Box b;
  for (int i : numbers)
    if (i >= 0 && static_cast<size_t>(i) < recs.size()) b.add(recs[i].box);
  return b;
}

bool InsideRegion(int x, int y, const std::vector<ArcRecord>& recs, const std::vector<int>& numbers, const Box& ref) {
  const bool west = ref.maxX > 17994;
  int count = 0;
  for (int i : numbers) {
    if (i < 0 || static_cast<size_t>(i) >= recs.size()) continue;
    const ArcRecord& rec = recs[i];
    if (rec.box.empty() || y < rec.box.minY || y > rec.box.maxY) continue;
    if (west ? rec.box.minX > x : rec.box.maxX < x) continue;
    const auto& p = rec.points;
    for (size_t k = 1; k < p.size(); ++k) {
      long long x1 = p[k - 1].first, y1 = p[k - 1].second, x2 = p[k].first, y2 = p[k].second;
      // The half-open comparison counts a vertex lying on the ray once where the line passes
      // through it, which keeps the parity right.
      if ((y1 >= y) == (y2 >= y) || y1 == y2) continue;
      // Products of 16-bit spans can exceed int, hence long long. For an edge from (100, 0) to
      // (200, 50) and y = 20, xc is 100 + 100 * 20 / 50 = 140.
      long long xc = x1 + (x2 - x1) * (y - y1) / (y2 - y1);
      if (west ? (xc < x && xc >= ref.minX) : (xc > x && xc <= ref.maxX)) ++count;
    }
  }
  return count & 1;
}

std::vector<Zone> ParseZones(const std::string& text, const std::vector<ArcRecord>& recs) {
  std::vector<Zone> zones;
  std::istringstream in(text);
  std::string line;
  Zone* zone = nullptr;
  ZonePolygon* poly = nullptr;
  // Set by a line that ends in a space: the next line then goes on with the arc list and is not
  // tested for an end or polygon line.
  bool continued = false;
  auto strip = [](std::string& s) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
  };
  while (std::getline(in, line)) {
    strip(line);
    if (line.empty()) continue;
    if (!zone) {
      size_t sp = line.find(' ');
      if (sp == std::string::npos || line.find_first_not_of("0123456789") != sp)
        throw std::runtime_error("zones: expected a block header, got: " + line);
      zones.push_back({});
      // Stays valid because no zone is added until the E line clears it.
      zone = &zones.back();
      zone->name = line.substr(sp + 1);
      poly = nullptr;
      continue;
    }
    if (!continued && line == "E") {
      for (auto& pg : zone->polygons) {
        pg.box = BoundingBox(recs, pg.arcs);
        zone->box.add(pg.box);
      }
      zone = nullptr;
      continue;
    }
    // Has to come before the polygon test, where the plus sign would make this line open a
    // polygon.
    if (!continued && line.rfind("0 +", 0) == 0) continue;
    bool numeric = line.find_first_not_of("0123456789 ") == std::string::npos;
    if (!continued && !numeric) {
      zone->polygons.push_back({});
      poly = &zone->polygons.back();
      size_t sp = line.find(' ');
      poly->letter = line.substr(0, sp);
      if (sp != std::string::npos) poly->name = line.substr(sp + 1);
      continue;
    }
    if (!poly) throw std::runtime_error("zones: arc numbers before a polygon line");
    std::istringstream nums(line);
    int v;
    while (nums >> v)
      if (v <= 4999) poly->arcs.push_back(v);
    continued = !line.empty() && line.back() == ' ';
  }
  if (zone) throw std::runtime_error("zones: last block has no end line");
  return zones;
}

int FindZone(const std::vector<Zone>& zones, const std::vector<ArcRecord>& recs, int x, int y) {
  for (size_t z = 0; z < zones.size(); ++z) {
    for (const auto& pg : zones[z].polygons) {
      const Box& b = pg.box;
      if (x > b.minX && x < b.maxX && y > b.minY && y < b.maxY && InsideRegion(x, y, recs, pg.arcs, b))
        return static_cast<int>(z);
    }
  }
  return -1;
}

}  // namespace geodata
