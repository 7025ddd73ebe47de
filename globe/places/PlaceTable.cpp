/*
 * Reads the place file into records, works out where and how each marker is drawn, and sorts the
 * places into a grid of cells by angle. LoadPlaces walks the file group by group and passes each
 * record through FinishPlace before storing it. PlaceGrid::Build then takes the finished vector
 * and keeps only indices into it, so the grid has to be built again whenever places are added,
 * removed or reordered. Index 0 is a blank entry throughout.
 */
#include "globe/places/PlaceTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/base/ByteOrder.h"

namespace places {

constexpr int32_t PlaceGrid::kLevelPopulation[];

void FinishPlace(PlaceRecord* p, float altitudeScale) {
  uint32_t colour = p->kind == kNationalCapital   ? kCapitalColour
                    : p->kind == kRegionalCapital ? kRegionalColour
                                                  : kCityColour;
  // A place without population loses the colour of its kind, even a capital, and gets a fixed
  // size.
  if (p->population == 0) {
    colour = kUnpopulatedColour;
    p->markerSize = 0.1f;
  } else {
    // The square root makes the marker's area, not its width, grow roughly with the population:
    // 2,000,000 gives 0.1 + 0.001 = 0.101, and 20,000 gives 0.011.
    p->markerSize = std::sqrt(float(p->population) * 5e-7f) * 0.1f + 0.001f;
  }
  // A triangle around the texture's round dot, turned into the plane tangent at the place:
  // about z by the latitude, then about y by minus the longitude.
  static constexpr float kCorner[3][3] = {{0, -1, -1.732f}, {0, 2, 0}, {0, -1, 1.732f}};
  // The corners lie 2 units from the centre, so the circle of radius 1 just fits inside the
  // triangle. The coordinates map that circle onto the texture's 0 to 1 square: u = 0.5 + z / 2
  // and v = 0.5 - y / 2.
  static constexpr float kTexture[3][2] = {{-0.366f, 1.0f}, {0.5f, -0.5f}, {1.366f, 1.0f}};
  const Matrix4 turn = MatrixRotationZ(p->latitude) * MatrixRotationY(-p->longitude);
  for (int k = 0; k < 3; ++k) {
    const Vector3 v = Vec3TransformCoord({kCorner[k][0], kCorner[k][1], kCorner[k][2]}, turn);
    p->marker[k] = {v.x, v.y, v.z, colour, kTexture[k][0], kTexture[k][1]};
  }
  // Places below sea level are held at the globe's radius, so their markers do not sink beneath
  // it.
  const float h = std::max(p->altitude * altitudeScale, 0.0f);
  const float r = kGlobeRadius + h;
  p->position = {std::cos(p->longitude) * r * std::cos(p->latitude), r * std::sin(p->latitude),
                 std::sin(p->longitude) * r * std::cos(p->latitude)};
}

int LoadPlaces(const unsigned char* data, size_t size, float altitudeScale, CountryTable* countries,
               std::vector<PlaceRecord>* places) {
  // Entry 0 exists even when the file is rejected, so the result is at least 1 and index 0 can
  // mean no place.
  places->assign(1, PlaceRecord{});
  if (!data || size < 8) return 1;
  const int32_t declared = int32_t(base::Le32(data + 4));
  if (declared <= 0) return 1;
  const size_t capacity = size_t(declared) + 1;
  // Each place takes at least its name's zero and 11 bytes: reserve no more than fit.
  places->reserve(std::min(capacity, (size - 8) / 12 + 1));
  constexpr float kAngleUnit = 3.14159265358979f / 30000;
  size_t pos = 8;
  // A zero-ended string at pos, or null when the data ends first.
  auto text = [&]() -> const char* {
    // The callers make sure pos is below size, which keeps the length from wrapping.
    const void* end = std::memchr(data + pos, 0, size - pos);
    if (!end) return nullptr;
    const char* s = reinterpret_cast<const char*>(data + pos);
    pos = size_t(static_cast<const unsigned char*>(end) - data) + 1;
    return s;
  };
  // Each group is a country name, a 32-bit count and its places. An empty group name ends the
  // list, as does reaching the declared total.
  while (pos < size && data[pos] != 0 && places->size() < capacity) {
    const char* group = text();
    if (!group || size - pos < 4) break;
    const int32_t n = int32_t(base::Le32(data + pos));
    pos += 4;
    const int country = countries->FindOrAdd(group);
    for (int32_t i = 0; i < n && places->size() < capacity; ++i) {
      const char* name = pos < size ? text() : nullptr;
      // A record cut short by the end of the data ends the load; the places read before it are
      // kept.
      if (!name || size - pos < 11) return int(places->size());
      PlaceRecord p;
      CopyName(p.name, name);
      p.kind = data[pos];
      // Angles are stored as signed 16-bit steps of pi / 30000, so 15000 is 90 degrees and 30000
      // is 180.
      p.latitude = float(int16_t(base::Le16(data + pos + 1))) * kAngleUnit;
      p.longitude = float(int16_t(base::Le16(data + pos + 3))) * kAngleUnit;
      p.altitude = float(int16_t(base::Le16(data + pos + 5)));
      p.population = int32_t(base::Le32(data + pos + 7));
      pos += 11;
      p.country = country;
      FinishPlace(&p, altitudeScale);
      places->push_back(p);
      // The index is that of the record just pushed. If a country has several capitals of this
      // kind, the last one in the file wins.
      if (p.kind == kNationalCapital && country) (*countries)[country].capitalPlace = int32_t(places->size() - 1);
    }
  }
  return int(places->size());
}

int PlaceGrid::ColumnOf(float longitude, float latitude) {
  // Within about 0.01 radians of a pole the longitude means little, so such places share column 0.
  if (std::fabs(latitude) > 1.5607962515205145f) return 0;
  // Longitude 0 falls in column 16. Exactly +pi would give 32, which the clamp brings back to 31.
  return std::clamp(int((longitude + kPi) * kColumns / kTwoPi), 0, kColumns - 1);
}

// Cells have the same angular size both ways, so the column scale serves here too: latitude 0 is
// row 8, and the north pole's 16 is clamped to 15.
int PlaceGrid::RowOf(float latitude) { return std::clamp(int((latitude + kPi / 2) * kColumns / kTwoPi), 0, kRows - 1); }

void PlaceGrid::Build(const std::vector<PlaceRecord>& places) {
  for (Cell& c : cells_) c = Cell{};
  visible_.clear();
  for (size_t i = 1; i < places.size(); ++i) {
    const PlaceRecord& p = places[i];
    cells_[size_t(RowOf(p.latitude) * kColumns + ColumnOf(p.longitude, p.latitude))].places.push_back(int32_t(i));
  }
  const float s = kPi / 16;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      Cell& cell = cells_[size_t(row * kColumns + column)];
      std::vector<int32_t>& list = cell.places;
      // Selection sort, largest population first: ties keep the order the sort leaves them
      // in, which the pointer search depends on.
      std::vector<std::pair<int32_t, int32_t>> keyed;  // population, place
      keyed.reserve(list.size());
      for (int32_t index : list) keyed.emplace_back(places[size_t(index)].population, index);
      // Ties can change places: with A 5, B 5, C 9 the first swap gives C, B, A. A library sort,
      // stable or not, could order them differently.
      for (size_t i = 0; i < keyed.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < keyed.size(); ++j)
          if (keyed[j].first > keyed[best].first) best = j;
        std::swap(keyed[i], keyed[best]);
      }
      for (size_t i = 0; i < keyed.size(); ++i) list[i] = keyed[i].second;
      // Since the list runs from largest to smallest, the first atOrAbove[level] entries are the
      // ones that reach that level. Populations 600000, 150000 and 10000 give 1 at level 0, 2 at
      // level 2 and 3 at the last level.
      for (int level = 0; level < kLevels; ++level)
        for (int32_t index : list)
          if (places[size_t(index)].population >= kLevelPopulation[level]) ++cell.atOrAbove[size_t(level)];
      const float lon = column * s + s / 2 - kPi, lat = row * s + s / 2 - kPi / 2;
      cell.centre = {kGlobeRadius * std::cos(lon) * std::cos(lat), kGlobeRadius * std::sin(lat),
                     kGlobeRadius * std::sin(lon) * std::cos(lat)};
      if (!list.empty()) visible_.push_back(row * kColumns + column);
    }
}

}  // namespace places
