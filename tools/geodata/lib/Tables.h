// Readers of the place and country tables, used to check what the tools wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace geodata {

struct SitePlace {
  std::string name;
  int kind = 0;
  int16_t lat = 0, lon = 0;  // units of 0.006 degree
  int16_t altitude = 0;
  int32_t population = 0;
};

struct SiteGroup {
  std::string country;
  std::vector<SitePlace> places;
};

struct SiteFile {
  int32_t groupCount = 0;  // as the header says
  int32_t placeCount = 0;
  std::vector<SiteGroup> groups;
};

struct CountryEntry {
  std::string name, capital, background, overview;
  float population = 0, areaTotal = 0, areaLand = 0, lat = 0, lon = 0;  // lat/lon in radians
};

// Both throw std::runtime_error when the data ends inside a record.
SiteFile ParseSiteFile(const std::vector<uint8_t>& bytes);
std::vector<CountryEntry> ParseCountryFile(const std::vector<uint8_t>& bytes);

}  // namespace geodata
