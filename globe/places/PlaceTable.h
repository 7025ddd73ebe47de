#pragma once
// The place table of "pack\site.bin" (cities, capitals and a few special points, each with
// its marker triangle on the globe) and the place grid that culls and searches them by cell.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "globe/places/CountryTable.h"
#include "platform/math/Math3D.h"
#include "scene/Planet.h"
#include "widgets/WidgetVertex.h"

namespace places {

enum PlaceKind : int32_t { kNationalCapital = 0, kCity = 1, kRegionalCapital = 4 };

struct PlaceRecord {
  int32_t kind = kCity;
  Vector3 position;                   // on the globe, Earth-fixed frame
  float markerSize = 0;               // grows with the population
  WidgetVertex marker[3];             // offsets from the position before scaling; colour; texture
  float longitude = 0, latitude = 0;  // radians
  float altitude = 0;                 // metres
  int32_t population = 0;
  int32_t country = 0;
  char name[96] = {};
};

constexpr float kGlobeRadius = scene::planet::kRadius;
// Marker colours by kind (a place without population has its own).
constexpr uint32_t kCapitalColour = 0xFFFF9090, kRegionalColour = 0xFF90FFFF, kCityColour = 0xFFFFFFD0,
                   kUnpopulatedColour = 0xFFA0FFFF;

// Reads a place file into `places` (entry 0 empty): each place takes its group's country
// (added to `countries` by name), a national capital becomes its country's capital place, and
// altitudes lift the markers by `altitudeScale` scene units per metre. Returns the count
// including entry 0.
int LoadPlaces(const unsigned char* data, size_t size, float altitudeScale, CountryTable* countries,
               std::vector<PlaceRecord>* places);
// Fills in the marker, colour and position of a place from its angles, altitude and population.
void FinishPlace(PlaceRecord* place, float altitudeScale);

// 32 x 16 cells of pi/16 radians; a cell lists its places from the most populous down.
class PlaceGrid {
 public:
  static constexpr int kColumns = 32, kRows = 16, kLevels = 8;
  static constexpr int32_t kLevelPopulation[kLevels] = {500000, 200000, 100000, 50000, 40000, 30000, 20000, 0};

  struct Cell {
    std::vector<int32_t> places;  // population order, largest first
    std::array<int32_t, kLevels> atOrAbove{};
    Vector3 centre;
  };

  static int ColumnOf(float longitude, float latitude);
  static int RowOf(float latitude);

  void Build(const std::vector<PlaceRecord>& places);
  const Cell& At(int column, int row) const { return cells_[size_t(row * kColumns + column)]; }
  // Cells with at least one place, rows outer, columns inner (as indices row * 32 + column).
  const std::vector<int>& Visible() const { return visible_; }
  const Cell& ByIndex(int index) const { return cells_[size_t(index)]; }

 private:
  std::array<Cell, kColumns * kRows> cells_;
  std::vector<int> visible_;
};

}  // namespace places
