// Reading the border-arc file and testing points against regions made of its records,
// the way the viewer does it. Units: x = longitude x 100, y = -(latitude x 100).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace geodata {

struct Box {
  int minX = 18000, minY = 9000, maxX = -18000, maxY = -9000;
  void add(int x, int y);
  void add(const Box& b);
  bool empty() const { return minX > maxX; }
};

struct ArcRecord {
  int code = 0;
  std::vector<std::pair<int16_t, int16_t>> points;
  Box box;
  int group() const { return code / 1000; }
};

// Walks the records until fewer than two values remain; a record that claims more points
// than the file holds ends the walk.
std::vector<ArcRecord> ParseArcFile(const std::vector<uint8_t>& bytes);

Box BoundingBox(const std::vector<ArcRecord>& recs, const std::vector<int>& numbers);

// Even-odd test of (x, y) against the region formed by the listed records. The ray runs from
// the point towards the reference box's east edge, or, for a box reaching the date line, to
// its west edge.
bool InsideRegion(int x, int y, const std::vector<ArcRecord>& recs, const std::vector<int>& numbers,
                  const Box& reference);

struct ZonePolygon {
  std::string letter;
  std::string name;
  std::vector<int> arcs;
  Box box;
};

struct Zone {
  std::string name;
  std::vector<ZonePolygon> polygons;
  Box box;
};

// Parses the country outline file; arc numbers above 4999 are dropped as the viewer does.
// Throws std::runtime_error on a malformed block.
std::vector<Zone> ParseZones(const std::string& text, const std::vector<ArcRecord>& recs);

// Index of the first zone whose polygon holds the point (box test, then even-odd), or -1.
int FindZone(const std::vector<Zone>& zones, const std::vector<ArcRecord>& recs, int x, int y);

}  // namespace geodata
