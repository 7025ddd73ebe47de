/*
 * Parses the zone text into countries with polygons, gives both bounding boxes and files each
 * country under the grid cells its box touches. Lookup then narrows a point down in steps: grid
 * cell, country box, polygon box, and last the exact test of the shapes object. Load must run
 * first, and it keeps the shapes pointer, so that object has to outlive the tree's use. Node
 * numbers are positions in the country list plus one, stored in the country table as well.
 */
#include "globe/places/OutlineTree.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace places {
namespace {

// A node without records: inverted beyond the world so that nothing lies inside it.
constexpr OutlineBox kEmptyNodeBox{19000, 19000, -19000, -19000};

void Extend(OutlineBox* box, const OutlineBox& b) {
  box->minX = std::min(box->minX, b.minX);
  box->minY = std::min(box->minY, b.minY);
  box->maxX = std::max(box->maxX, b.maxX);
  box->maxY = std::max(box->maxY, b.maxY);
}

// Points on an edge count as outside. An inverted box contains nothing, since no x is both above
// 19000 and below -19000.
bool StrictlyInside(const OutlineBox& b, int32_t x, int32_t y) {
  return x > b.minX && x < b.maxX && y > b.minY && y < b.maxY;
}

}  // namespace

int OutlineTree::Load(const char* text, size_t size, CountryTable* countries, const OutlineShapes* shapes) {
  countries_.clear();
  shapes_ = shapes;
  for (auto& cell : grid_) cell.clear();
  Country* block = nullptr;
  Polygon* polygon = nullptr;
  // Set while the previous record line ended in a blank, which means the next line carries on its
  // number list. Such a line is read as numbers whatever it starts with, so the tests for "E" and
  // for a polygon letter must be skipped.
  bool continued = false;
  size_t pos = 0;
  while (text && pos < size) {
    size_t end = pos;
    while (end < size && text[end] != '\n' && text[end] != 0) ++end;
    std::string line(text + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!block) {
      // "<number> <country name>"
      const size_t blank = line.find(' ');
      if (blank == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
      countries_.emplace_back();
      // This pointer stays good because no country is appended until "E" has reset it; the polygon
      // pointer is likewise renewed at each append.
      block = &countries_.back();
      block->name = line.substr(blank + 1);
      polygon = nullptr;
      continued = false;
      continue;
    }
    if (!continued && line == "E") {
      block = nullptr;
      continue;
    }
    if (!continued && line.compare(0, 3, "0 +") == 0) continue;
    if (!continued && !std::isdigit(static_cast<unsigned char>(line[0]))) {
      // A polygon: a letter, then optionally a blank and its name.
      block->polygons.emplace_back();
      polygon = &block->polygons.back();
      const size_t blank = line.find(' ');
      if (blank != std::string::npos) polygon->name = line.substr(blank + 1);
      continue;
    }
    if (!polygon) continue;
    const char* p = line.c_str();
    for (;;) {
      char* next = nullptr;
      const long v = std::strtol(p, &next, 10);
      if (next == p) break;
      // Numbers out of range are dropped one by one: "12 -5 6000 7" keeps 12 and 7.
      if (v >= 0 && v <= kMaxRecord) polygon->records.push_back(int32_t(v));
      p = next;
    }
    continued = line.back() == ' ';
  }

  // The United States are listed before Canada, so that the border between them is found on
  // the side of the larger neighbour last; their places are exchanged.
  int us = -1, ca = -1;
  for (size_t i = 0; i < countries_.size(); ++i) {
    if (SameName(countries_[i].name.c_str(), "united states")) us = int(i);
    if (SameName(countries_[i].name.c_str(), "canada")) ca = int(i);
  }
  // Must precede the loops below, which store list positions in the country table and the grid.
  // Order matters to Lookup too, as the first country that contains the point wins.
  if (us >= 0 && ca >= 0) std::swap(countries_[size_t(us)], countries_[size_t(ca)]);

  box_ = kEmptyNodeBox;
  for (size_t i = 0; i < countries_.size(); ++i) {
    Country& c = countries_[i];
    c.country = countries ? countries->FindOrAdd(c.name.c_str()) : 0;
    // With a null or full table the index is 0 and no link is made, but the node itself stays and
    // can still be found.
    if (c.country) (*countries)[c.country].outline = int32_t(i + 1);
    c.box = kEmptyNodeBox;
    for (Polygon& pg : c.polygons) {
      pg.box = kEmptyNodeBox;
      if (shapes && !pg.records.empty()) pg.box = shapes->BoundingBox(pg.records.data(), int(pg.records.size()));
      // An inverted polygon box leaves the country's extent unchanged when joined to a real one,
      // so polygons without points do no harm here.
      if (!pg.records.empty()) Extend(&c.box, pg.box);
    }
    if (c.box.minX <= c.box.maxX) Extend(&box_, c.box);
  }

  for (size_t i = 0; i < countries_.size(); ++i) {
    const OutlineBox& b = countries_[i].box;
    if (b.minX > b.maxX || b.minY > b.maxY) continue;
    // Shifts the range to start at 0, then divides by the cell size: x from -500 to 1000 gives
    // 17500 / 1125 = 15 and 19000 / 1125 = 16. The clamp matters at the far edge, where 36000 /
    // 1125 = 32 would be one past the last column.
    const int c0 = std::clamp((b.minX + 18000) / kCellSize, 0, kColumns - 1);
    const int c1 = std::clamp((b.maxX + 18000) / kCellSize, 0, kColumns - 1);
    const int r0 = std::clamp((b.minY + 9000) / kCellSize, 0, kRows - 1);
    const int r1 = std::clamp((b.maxY + 9000) / kCellSize, 0, kRows - 1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) grid_[size_t(r * kColumns + c)].push_back(int32_t(i));
  }
  return int(countries_.size());
}

OutlineTree::Hit OutlineTree::Lookup(int32_t longitude, int32_t latitude) const {
  Hit hit;
  if (!shapes_) return hit;
  const int32_t x = longitude, y = -latitude;  // the border file keeps south positive
  // Uses the same cell arithmetic as Load, and the two must stay alike. Longitude 200 and latitude
  // 4800 become x = 200, y = -4800, so column 16 and row 3.
  const int column = std::clamp((x + 18000) / kCellSize, 0, kColumns - 1);
  const int row = std::clamp((y + 9000) / kCellSize, 0, kRows - 1);
  for (int32_t i : grid_[size_t(row * kColumns + column)]) {
    const Country& c = countries_[size_t(i)];
    if (!StrictlyInside(c.box, x, y)) continue;
    for (const Polygon& pg : c.polygons) {
      if (pg.records.empty() || !StrictlyInside(pg.box, x, y)) continue;
      if (!shapes_->Inside(x, y, pg.records.data(), int(pg.records.size()), pg.box)) continue;
      hit.node = i + 1;
      hit.country = c.country;
      hit.name = pg.name.empty() ? c.name : pg.name + "," + c.name;
      return hit;
    }
  }
  return hit;
}

void OutlineTree::DrawNode(gfx::Device& device, int node, const Vector3& eye) const {
  // Node 0, which a country without an outline carries, draws nothing.
  if (!shapes_ || node < 1 || node > Count()) return;
  for (const Polygon& pg : Node(node).polygons)
    if (!pg.records.empty()) shapes_->DrawRecords(device, pg.records.data(), int(pg.records.size()), eye);
}

}  // namespace places
