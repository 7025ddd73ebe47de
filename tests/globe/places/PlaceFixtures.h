/*
 * Builds the byte images that the place layer's loaders read, and answers outline queries from
 * plain rectangles so that expected results can be worked out by hand. CountryFile and SiteFile
 * each lay their fields out in file order through one Bytes buffer and return it by value.
 * RectangleShapes is filled through Add and is then passed where an OutlineShapes is wanted.
 * Nothing is validated here, so a test can cut a buffer short or declare a wrong count.
 */
#pragma once
// Small country and place files built in memory, and outline services over rectangles, for
// the place layer's tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "globe/places/OutlineShapes.h"
#include "platform/base/ByteOrder.h"

namespace placetest {

struct Bytes {
  std::vector<unsigned char> data;
  void I32(int32_t v) {
    unsigned char b[4];
    base::PutLe32(b, uint32_t(v));
    data.insert(data.end(), b, b + 4);
  }
  // Low byte first. The cast to uint16_t before the shift keeps sign bits out of the high byte:
  // -200 is 0xFF38 and is stored as 38 FF.
  void I16(int16_t v) {
    data.push_back(uint8_t(v));
    data.push_back(uint8_t(uint16_t(v) >> 8));
  }
  void F32(float v) {
    unsigned char b[4];
    base::PutLeF32(b, v);
    data.insert(data.end(), b, b + 4);
  }
  void Text(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
  }
};

struct CountryFixture {
  std::string name, capital, background, overview;
  float population, areaTotal, areaLand, latitude, longitude;
};

inline std::vector<unsigned char> CountryFile(const std::vector<CountryFixture>& countries) {
  Bytes b;
  b.I32(int32_t(countries.size()));
  for (const auto& c : countries) {
    b.Text(c.name);
    b.Text(c.capital);
    b.Text(c.background);
    b.Text(c.overview);
    for (float f : {c.population, c.areaTotal, c.areaLand, c.latitude, c.longitude}) b.F32(f);
  }
  return b.data;
}

struct PlaceFixture {
  std::string name;
  uint8_t kind;
  float latitudeDeg, longitudeDeg;
  int16_t altitude;
  int32_t population;
};
struct GroupFixture {
  std::string country;
  std::vector<PlaceFixture> places;
};

// Angles in units of pi / 30000 (0.006 degrees).
inline int16_t SiteAngle(float degrees) { return int16_t(std::lround(degrees / 0.006)); }

// A negative declaredPlaces writes the true total; zero or more is written as given, so the header
// can disagree with the groups that follow.
inline std::vector<unsigned char> SiteFile(const std::vector<GroupFixture>& groups, int declaredPlaces = -1) {
  Bytes b;
  int total = 0;
  for (const auto& g : groups) total += int(g.places.size());
  b.I32(int32_t(groups.size()));
  b.I32(declaredPlaces >= 0 ? declaredPlaces : total);
  for (const auto& g : groups) {
    b.Text(g.country);
    b.I32(int32_t(g.places.size()));
    for (const auto& p : g.places) {
      b.Text(p.name);
      b.data.push_back(p.kind);
      // 10 degrees becomes 1666.67, stored as 1667, which reads back as 10.002 degrees. Tests
      // therefore compare angles with a tolerance.
      b.I16(SiteAngle(p.latitudeDeg));
      b.I16(SiteAngle(p.longitudeDeg));
      b.I16(p.altitude);
      b.I32(p.population);
    }
  }
  b.data.push_back(0);
  return b.data;
}

// Each record is a rectangle in file units (y = -latitude x 100); a region is inside where an
// odd number of its rectangles cover the point.
class RectangleShapes : public places::OutlineShapes {
 public:
  std::map<int32_t, places::OutlineBox> rects;
  // Mutable because DrawRecords is const; one entry is added per call.
  mutable std::vector<std::vector<int32_t>> drawn;

  // Unknown record numbers are skipped. The union starts from a default OutlineBox, so that box
  // must begin with its minima above its maxima.
  places::OutlineBox BoundingBox(const int32_t* records, int count) const override {
    places::OutlineBox b;
    for (int i = 0; i < count; ++i) {
      auto it = rects.find(records[i]);
      if (it == rects.end()) continue;
      b.minX = std::min(b.minX, it->second.minX);
      b.minY = std::min(b.minY, it->second.minY);
      b.maxX = std::max(b.maxX, it->second.maxX);
      b.maxY = std::max(b.maxY, it->second.maxY);
    }
    return b;
  }
  // The comparisons are strict, so a point on an edge is outside that rectangle.
  bool Inside(int32_t x, int32_t y, const int32_t* records, int count, const places::OutlineBox&) const override {
    int n = 0;
    for (int i = 0; i < count; ++i) {
      auto it = rects.find(records[i]);
      if (it != rects.end() && x > it->second.minX && x < it->second.maxX && y > it->second.minY && y < it->second.maxY)
        ++n;
    }
    return n % 2 == 1;
  }
  void DrawRecords(gfx::Device&, const int32_t* records, int count, const Vector3&) const override {
    drawn.emplace_back(records, records + count);
  }
  // A rectangle from west/east longitudes and south/north latitudes in degrees.
  void Add(int32_t record, float west, float east, float south, float north) {
    // Negating latitude swaps the ends: north gives minY and south gives maxY. Latitudes 40 to 42
    // become y -4200 to -4000.
    rects[record] = {int32_t(west * 100), int32_t(-north * 100), int32_t(east * 100), int32_t(-south * 100)};
  }
};

}  // namespace placetest
