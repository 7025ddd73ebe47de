// The country under real points, with the shipped outlines, border arcs, countries and places.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "globe/borders/CBorders.h"
#include "globe/places/BorderOutlines.h"
#include "globe/places/CCity.h"
#include "resources/Pack.h"

namespace {

namespace fs = std::filesystem;
constexpr float kDeg = 0.01745329252f;

class CountryLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
    if (!fs::exists(data / "pack.dat")) return;
    pack_ = new CPack;
    pack_->Open((data / "pack.dat").string().c_str());
    SetProcessPack(pack_);
    borders_ = new globe::CBorders;
    borders_->Load(globe::CBorders::kFileName, nullptr);
    shapes_ = new places::BorderOutlines(*borders_);
    CCity::Surroundings around;
    around.outlines = shapes_;
    city_ = new CCity(around);
    city_->LoadOutlines("pack\\CARTE.ZONES");
    SetProcessPack(nullptr);
  }
  static void TearDownTestSuite() {
    delete city_;
    delete shapes_;
    delete borders_;
    delete pack_;
    city_ = nullptr;
  }
  void SetUp() override {
    if (!city_) GTEST_SKIP() << "no generated data";
  }
  static std::string NameAt(float lonDeg, float latDeg) {
    const int c = city_->CountryAt(lonDeg * kDeg, latDeg * kDeg);
    return c ? city_->Countries()[c].name : "";
  }

  static inline CPack* pack_ = nullptr;
  static inline globe::CBorders* borders_ = nullptr;
  static inline places::BorderOutlines* shapes_ = nullptr;
  static inline CCity* city_ = nullptr;
};

TEST_F(CountryLookup, TablesAreComplete) {
  EXPECT_GT(city_->PlaceCount(), 30000);
  EXPECT_GT(city_->Countries().Count(), 150);
  EXPECT_GT(city_->Outlines().Count(), 150);
  EXPECT_NE(city_->Countries().Lookup("world"), 0);
}

TEST_F(CountryLookup, RealPoints) {
  struct Case {
    float lon, lat;
    const char* country;
  } cases[] = {
      {2.35f, 48.86f, "France"},
      {-0.13f, 51.51f, "United Kingdom"},
      {139.69f, 35.69f, "Japan"},
      {-77.04f, 38.90f, "United States"},
      {-75.70f, 45.42f, "Canada"},
      {-121.95f, 49.16f, "Canada"},       // Chilliwack, just north of the border
      {-122.3f, 47.6f, "United States"},  // Seattle, just south of it
      {12.45f, 43.94f, "San Marino"},
      {12.50f, 43.90f, "Italy"},  // around San Marino
      {28.0f, -29.5f, "Lesotho"},
      {26.0f, -29.0f, "South Africa"},
      // The Vatican is too small for the outline data: its point is Rome's.
      {12.453f, 41.903f, "Italy"},
      {178.0f, -17.8f, "Fiji"},   // Viti Levu, west of the date line
      {-178.8f, -18.2f, "Fiji"},  // Lakeba, east of it
      {179.0f, 67.0f, "Russia"},  // Chukotka on both sides
      {-173.0f, 65.5f, "Russia"},
      {-30.0f, 30.0f, ""},  // open sea
      {-150.0f, -20.0f, ""},
      {0.0f, 89.9f, ""},
      {0.0f, -89.9f, "Antarctica"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lon) + "," + std::to_string(c.lat));
    const std::string name = NameAt(c.lon, c.lat);
    if (c.country[0])
      EXPECT_TRUE(name.find(c.country) != std::string::npos) << name;
    else
      EXPECT_EQ(name, "");
  }
}

// The share of national capitals found inside their own country, printed. The misses are
// islands and coastal capitals the outlines' resolution puts in the sea, and capitals of
// territories drawn as part of another country.
TEST_F(CountryLookup, NationalCapitalsLieInTheirCountries) {
  int capitals = 0, inside = 0;
  std::string missed;
  const auto& places = city_->Places();
  for (size_t i = 1; i < places.size(); ++i) {
    const places::PlaceRecord& p = places[i];
    if (p.kind != places::kNationalCapital || p.population == 0) continue;
    ++capitals;
    if (city_->CountryAt(p.longitude, p.latitude) == p.country)
      ++inside;
    else if (missed.size() < 2000)
      missed += std::string(p.name) + " (" + city_->Countries()[p.country].name + "); ";
  }
  std::printf("national capitals inside their own country: %d of %d (%.1f%%)\n", inside, capitals,
              capitals ? 100.0 * inside / capitals : 0.0);
  std::printf("outside: %s\n", missed.c_str());
  ASSERT_GT(capitals, 150);
  EXPECT_GE(inside * 100, capitals * 80);
}

}  // namespace
