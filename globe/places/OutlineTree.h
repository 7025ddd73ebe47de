#pragma once
// The country outlines of "pack\CARTE.ZONES": one node per country, each with its polygons'
// border-record numbers and boxes, and a 32 x 16 grid over the world that lists the countries
// whose box reaches each cell. Finds the country under a point.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "globe/places/CountryTable.h"
#include "globe/places/OutlineShapes.h"

namespace places {

class OutlineTree {
 public:
  static constexpr int kColumns = 32, kRows = 16;
  static constexpr int32_t kCellSize = 1125;  // hundredths of a degree
  static constexpr int32_t kMaxRecord = 4999;

  struct Polygon {
    std::string name;
    std::vector<int32_t> records;
    OutlineBox box;
  };
  struct Country {
    std::string name;
    int32_t country = 0;  // index in the country table
    std::vector<Polygon> polygons;
    OutlineBox box;
  };
  struct Hit {
    int node = 0;      // 1-based node of the tree, 0 none
    int country = 0;   // the node's country table index
    std::string name;  // "polygon,country", or the country's name
  };

  // Parses the zone text; every block's country is found or added in `countries` and linked
  // to its node. Boxes come from `shapes` (null: every box stays empty). The nodes of the
  // United States and Canada trade places. Returns the number of countries.
  int Load(const char* text, size_t size, CountryTable* countries, const OutlineShapes* shapes);

  // The country under (longitude, latitude) in hundredths of a degree; node 0 when none.
  Hit Lookup(int32_t longitude, int32_t latitude) const;

  int Count() const { return int(countries_.size()); }
  // 1-based, as the country records keep it.
  const Country& Node(int node) const { return countries_[size_t(node - 1)]; }
  const std::vector<int32_t>& CellCountries(int column, int row) const {
    return grid_[size_t(row * kColumns + column)];
  }
  // Draws every polygon of a node with the shapes' record drawing, the side facing `eye` (model
  // space) only.
  void DrawNode(gfx::Device& device, int node, const Vector3& eye) const;

 private:
  std::vector<Country> countries_;
  OutlineBox box_;
  std::array<std::vector<int32_t>, kColumns * kRows> grid_;
  const OutlineShapes* shapes_ = nullptr;
};

}  // namespace places
