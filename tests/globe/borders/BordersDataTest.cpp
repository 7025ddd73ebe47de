#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "globe/borders/CBorders.h"
#include "resources/Pack.h"

namespace globe {
namespace {

std::string PackPath() { return std::string(VELDARIS_SOURCE_DIR) + "/data/pack.dat"; }

// Polygons (lists of arc numbers) per country, read from the outline file.
using Countries = std::map<std::string, std::vector<std::vector<int>>>;

Countries ParseZones(const std::vector<unsigned char>& text) {
  Countries countries;
  std::istringstream in(std::string(text.begin(), text.end()));
  std::string line, country;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (std::isdigit(static_cast<unsigned char>(line[0])) && country.empty()) {
      country = line.substr(line.find(' ') + 1);
    } else if (line == "E") {
      country.clear();
    } else if (std::isalpha(static_cast<unsigned char>(line[0]))) {
      countries[country].emplace_back();
    } else if (!countries[country].empty() && line.rfind("0 +", 0) != 0) {
      std::istringstream numbers(line);
      for (int arc; numbers >> arc;)
        if (arc <= 4999) countries[country].back().push_back(arc);
    }
  }
  return countries;
}

class RealOutlines : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(PackPath())) GTEST_SKIP() << "generated data missing: pack.dat";
    ASSERT_GT(pack_.Open(PackPath().c_str()), 0u);
    std::vector<unsigned char> bytes, zones;
    ASSERT_EQ(pack_.ReadWhole("pack\\CARTE.BIN2", &bytes), CPack::kFromArchive);
    ASSERT_EQ(pack_.ReadWhole("pack\\CARTE.ZONES", &zones), CPack::kFromArchive);
    ASSERT_TRUE(borders_.LoadBytes(bytes.data(), bytes.size(), nullptr));
    countries_ = ParseZones(zones);
  }

  // Whether a point (degrees) lies in one of the country's polygons, each tested strictly
  // inside its own box and against it, the way the country lookup does.
  bool InCountry(const std::string& name, double lonDeg, double latDeg) const {
    const int x = int(lonDeg * 100), y = int(-latDeg * 100);
    for (const std::vector<int>& arcs : countries_.at(name)) {
      const CBorders::Box box = borders_.BoundingBox(int(arcs.size()), arcs.data());
      if (x <= box.minX || x >= box.maxX || y <= box.minY || y >= box.maxY) continue;
      if (borders_.Inside(x, y, int(arcs.size()), arcs.data(), box)) return true;
    }
    return false;
  }

  CPack pack_;
  CBorders borders_;
  Countries countries_;
};

TEST_F(RealOutlines, FileShape) {
  // Groups 1..7 all present, the last record empty, and every date-line closure (group 4) a
  // piece of the meridian +-180.
  ASSERT_GT(borders_.RecordCount(), 1000);
  EXPECT_EQ(borders_.RecordAt(borders_.RecordCount() - 1).pointCount, 0);
  int perGroup[CBorders::kGroups] = {};
  size_t points = 0;
  for (int i = 0; i < borders_.RecordCount(); ++i) {
    const CBorders::Record& r = borders_.RecordAt(i);
    const int g = CBorders::GroupOf(r.code);
    ASSERT_GE(g, 0);
    ASSERT_LT(g, CBorders::kGroups);
    ++perGroup[g];
    points += size_t(r.pointCount);
    if (g == 4) {
      EXPECT_EQ(r.box.minX, r.box.maxX) << i;
      EXPECT_EQ(std::abs(r.box.minX), 18000) << i;
    }
  }
  for (int g = 1; g <= 7; ++g) EXPECT_GT(perGroup[g], 0) << g;
  EXPECT_EQ(perGroup[0], 1);  // the empty last record
  EXPECT_EQ(borders_.AllVertices().size(), points);
}

TEST_F(RealOutlines, KnownPlacesInsideTheirCountries) {
  struct Case {
    const char* country;
    double lon, lat;
    bool inside;
    const char* place;
  };
  const Case cases[] = {
      {"Switzerland", 7.45, 46.95, true, "Bern"},
      {"France", 7.45, 46.95, false, "Bern"},
      {"France", 2.35, 48.86, true, "Paris"},
      {"Lesotho", 27.48, -29.31, true, "Maseru"},
      {"South Africa", 27.48, -29.31, false, "Maseru: Lesotho is a hole"},
      {"South Africa", 28.05, -26.20, true, "Johannesburg"},
      {"Australia", 133.88, -23.70, true, "Alice Springs"},
      {"Australia", 150.0, -30.0 + 60, false, "Pacific north of the equator"},
      {"Russia", 172.0, 67.0, true, "Chukotka, west of the date line"},
      {"Russia", -171.0, 65.58, true, "Lavrentiya, east of the date line"},
      {"Fiji", 179.34, -16.43, true, "Labasa"},
      {"Fiji", 178.44, -18.14, true, "Suva"},
      {"Fiji", 175.0, -17.0, false, "sea west of Fiji"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(countries_.count(c.country)) << c.country;
    EXPECT_EQ(InCountry(c.country, c.lon, c.lat), c.inside) << c.country << ": " << c.place;
  }
}

}  // namespace
}  // namespace globe
