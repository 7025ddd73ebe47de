// The country and place tables, the place grid and the outline tree, from small files.
#include <gtest/gtest.h>

#include "AllocationCounter.h"

#include <cmath>
#include <string>

#include "globe/places/CountryTable.h"
#include "globe/places/OutlineTree.h"
#include "globe/places/PlaceTable.h"
#include "tests/globe/places/PlaceFixtures.h"

using namespace places;
using namespace placetest;

namespace {

constexpr float kDeg = 0.01745329252f;

TEST(CountryTable, ReadsRecordsWithLatitudeBeforeLongitudeAndMatchesNamesIgnoringCase) {
  const auto file = CountryFile({{"Alpha", "Aville", "Alpha history", "Alpha economy", 1000, 50, 40, 0.5f, -1.25f},
                                 {"Beta", "Btown", "", "", 2e9f, 7, 6, -0.25f, 2.0f},
                                 {"ALPHA", "Other", "b", "o", 1, 1, 1, 0, 0}});
  CountryTable t;
  t.Load(file.data(), file.size());
  ASSERT_EQ(t.Count(), 3);  // entry 0, Alpha (stored twice under one name), Beta
  EXPECT_EQ(t.Lookup("alpha"), 1);
  EXPECT_EQ(t.Lookup("BETA"), 2);
  EXPECT_EQ(t.Lookup("gamma"), 0);
  EXPECT_STREQ(t[2].capital, "Btown");
  EXPECT_FLOAT_EQ(t[2].latitude, -0.25f);
  EXPECT_FLOAT_EQ(t[2].longitude, 2.0f);
  EXPECT_FLOAT_EQ(t[2].population, 2e9f);
  EXPECT_FLOAT_EQ(t[2].areaTotal, 7);
  EXPECT_FLOAT_EQ(t[2].areaLand, 6);
  // The later record of the same name overwrote the first.
  EXPECT_STREQ(t[1].capital, "Other");
  EXPECT_EQ(t[1].background, "b");
  EXPECT_EQ(t[0].name[0], 0);
}

TEST(CountryTable, DamagedOrMissingFileKeepsWhatWasReadAndFullTableAddsNothing) {
  auto file = CountryFile({{"Alpha", "A", "x", "y", 1, 2, 3, 4, 5}, {"Beta", "B", "x", "y", 1, 2, 3, 4, 5}});
  CountryTable t;
  t.Load(file.data(), file.size() - 3);  // Beta's numbers cut short
  EXPECT_EQ(t.Count(), 2);
  t.Load(nullptr, 0);
  EXPECT_EQ(t.Count(), 1);

  for (int i = 1; i < CountryTable::kCapacity; ++i) ASSERT_EQ(t.FindOrAdd(("c" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(t.FindOrAdd("one more"), 0);
  EXPECT_EQ(t.FindOrAdd("C7"), 7);
  EXPECT_EQ(t.Count(), CountryTable::kCapacity);
}

TEST(PlaceTable, ReadsGroupsKindsAndCapitalsAndBuildsMarkers) {
  const auto file = SiteFile(
      {{"Alpha",
        {{"Aville", 0, 10, 20, 500, 1000000}, {"Low", 1, -30, -60, -200, 2000}, {"Second capital", 0, 11, 21, 0, 10}}},
       {"World", {{"North Pole", 0, 90, 0, 0, 0}}},
       {"Beta", {{"Region", 4, 0, 179.9f, 10, 300}}}});
  CountryTable countries;
  std::vector<PlaceRecord> places;
  const float scale = 100 * 1e-5f;
  ASSERT_EQ(LoadPlaces(file.data(), file.size(), scale, &countries, &places), 6);
  EXPECT_EQ(countries.Count(), 4);                                  // the groups were added by name
  EXPECT_EQ(countries[countries.Lookup("Alpha")].capitalPlace, 3);  // the last capital of the group
  EXPECT_EQ(places[5].country, countries.Lookup("Beta"));

  const PlaceRecord& a = places[1];
  EXPECT_STREQ(a.name, "Aville");
  EXPECT_NEAR(a.latitude, 10 * kDeg, 1e-4);
  EXPECT_NEAR(a.longitude, 20 * kDeg, 1e-4);
  EXPECT_EQ(a.altitude, 500);
  EXPECT_EQ(a.marker[0].diffuse, kCapitalColour);
  EXPECT_NEAR(a.markerSize, std::sqrt(1e6f * 5e-7f) * 0.1f + 0.001f, 1e-6);
  const float r = kGlobeRadius + 500 * scale;
  EXPECT_NEAR(a.position.x, r * std::cos(a.latitude) * std::cos(a.longitude), 1e-4);
  EXPECT_NEAR(a.position.y, r * std::sin(a.latitude), 1e-4);
  EXPECT_NEAR(a.position.z, r * std::cos(a.latitude) * std::sin(a.longitude), 1e-4);
  // The marker lies in the tangent plane: its corners are perpendicular to the position.
  for (const WidgetVertex& v : a.marker)
    EXPECT_NEAR(v.x * a.position.x + v.y * a.position.y + v.z * a.position.z, 0, 1e-3);
  EXPECT_FLOAT_EQ(a.marker[1].u, 0.5f);
  EXPECT_FLOAT_EQ(a.marker[1].v, -0.5f);

  // Below sea level: on the sphere, not inside it.
  EXPECT_NEAR(Vec3Length(places[2].position), kGlobeRadius, 1e-4);
  EXPECT_EQ(places[2].marker[0].diffuse, kCityColour);
  // No population: large pale marker.
  EXPECT_FLOAT_EQ(places[4].markerSize, 0.1f);
  EXPECT_EQ(places[4].marker[2].diffuse, kUnpopulatedColour);
  EXPECT_EQ(places[5].marker[0].diffuse, kRegionalColour);
}

TEST(PlaceTable, StopsAtTheDeclaredCountAndAtDamagedData) {
  const std::vector<GroupFixture> groups = {{"A", {{"p1", 1, 0, 0, 0, 5}, {"p2", 1, 0, 0, 0, 6}}},
                                            {"B", {{"p3", 1, 0, 0, 0, 7}}}};
  CountryTable countries;
  std::vector<PlaceRecord> places;
  auto file = SiteFile(groups, 2);
  EXPECT_EQ(LoadPlaces(file.data(), file.size(), 1e-3f, &countries, &places), 3);
  file = SiteFile(groups);
  EXPECT_EQ(LoadPlaces(file.data(), file.size() - 8, 1e-3f, &countries, &places), 3);  // p3 cut short
  EXPECT_EQ(LoadPlaces(file.data(), 6, 1e-3f, &countries, &places), 1);

  // A declared count far beyond what the bytes can hold reserves only for what they can.
  for (uint32_t declared : {1'000'000u, 0x7FFFFFFFu}) {
    file = SiteFile(groups, int(declared));
    testsupport::AllocationScope allocations;
    EXPECT_EQ(LoadPlaces(file.data(), file.size(), 1e-3f, &countries, &places), 4) << declared;
    EXPECT_LT(allocations.Largest(), 64 * 1024u) << declared;
  }
}

TEST(PlaceGrid, CellsFromAnglesWithPolesInColumnZero) {
  struct Case {
    float lonDeg, latDeg;
    int column, row;
  } cases[] = {
      {-180, -90, 0, 0},       {179.99f, 0, 31, 8}, {0, 0, 16, 8},        {-0.01f, -0.01f, 15, 7},
      {11.25f, 11.25f, 17, 9}, {45, 89.5f, 0, 15},  {-170, -89.5f, 0, 0}, {180, 90, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lonDeg) + "," + std::to_string(c.latDeg));
    EXPECT_EQ(PlaceGrid::ColumnOf(c.lonDeg * kDeg, c.latDeg * kDeg), c.column);
    EXPECT_EQ(PlaceGrid::RowOf(c.latDeg * kDeg), c.row);
  }
}

TEST(PlaceGrid, OrdersEachCellByPopulationAndCountsLevels) {
  const auto file = SiteFile({{"A",
                               {{"small", 1, 1, 1, 0, 25000},
                                {"big", 1, 2, 2, 0, 600000},
                                {"mid", 1, 3, 3, 0, 100000},
                                {"far", 1, -40, 100, 0, 5},
                                {"none", 1, 4, 4, 0, 0}}}});
  CountryTable countries;
  std::vector<PlaceRecord> places;
  LoadPlaces(file.data(), file.size(), 1e-3f, &countries, &places);
  PlaceGrid grid;
  grid.Build(places);
  ASSERT_EQ(grid.Visible().size(), 2u);
  EXPECT_LT(grid.Visible()[0], grid.Visible()[1]);  // rows outer: the southern cell first
  const PlaceGrid::Cell& cell = grid.At(16, 8);
  EXPECT_EQ(cell.places, (std::vector<int32_t>{2, 3, 1, 5}));
  EXPECT_EQ(cell.atOrAbove, (std::array<int32_t, 8>{1, 1, 2, 2, 2, 2, 3, 4}));
  const float s = kPi / 16, lon = 16 * s + s / 2 - kPi, lat = 8 * s + s / 2 - kPi / 2;
  EXPECT_NEAR(cell.centre.x, kGlobeRadius * std::cos(lon) * std::cos(lat), 1e-4);
  EXPECT_NEAR(cell.centre.z, kGlobeRadius * std::sin(lon) * std::cos(lat), 1e-4);
}

// Blocks with polygon names, continued lines, skipped lines, a record number that is too large
// and an enclave listed before the country around it.
constexpr char kZones[] =
    "1 Enclave\r\n"
    "M\r\n"
    "10\r\n"
    "E\r\n"
    "2 Outer\r\n"
    "M\r\n"
    "0 + ignored\r\n"
    "20 \r\n"
    "21 5000\r\n"
    "L Big Island\r\n"
    "22\r\n"
    "E\r\n"
    "3 Canada\r\n"
    "M\r\n"
    "30\r\n"
    "E\r\n"
    "4 United States\r\n"
    "M\r\n"
    "40\r\n"
    "E\r\n"
    "5 Nowhere\r\n"
    "E\r\n";

struct ZoneSetup {
  RectangleShapes shapes;
  CountryTable countries;
  OutlineTree tree;
  ZoneSetup() {
    shapes.Add(10, 10, 12, 40, 42);  // the enclave
    shapes.Add(20, 0, 20, 30, 50);   // the outer country's mainland
    shapes.Add(21, 15, 18, 45, 48);  // a lake cut out of it (even-odd)
    shapes.Add(22, 100, 110, -10, -5);
    shapes.Add(30, -140, -60, 49, 70);
    shapes.Add(40, -125, -65, 25, 49.5f);
    countries.FindOrAdd("Outer");
    tree.Load(kZones, sizeof kZones - 1, &countries, &shapes);
  }
  std::string Name(float lon, float lat) const {
    const auto hit = tree.Lookup(int32_t(lon * 100), int32_t(lat * 100));
    return hit.node ? hit.name : "";
  }
};

TEST(OutlineTree, ParsesBlocksAndLinksCountries) {
  ZoneSetup z;
  ASSERT_EQ(z.tree.Count(), 5);
  EXPECT_EQ(z.countries.Lookup("Outer"), 1);  // found, not added again
  const OutlineTree::Country& outer = z.tree.Node(2);
  EXPECT_EQ(outer.name, "Outer");
  ASSERT_EQ(outer.polygons.size(), 2u);
  EXPECT_EQ(outer.polygons[0].records, (std::vector<int32_t>{20, 21}));
  EXPECT_EQ(outer.polygons[1].name, "Big Island");
  EXPECT_EQ(outer.box.minX, 0);
  EXPECT_EQ(outer.box.maxX, 11000);
  EXPECT_EQ(outer.box.minY, -5000);
  EXPECT_EQ(outer.box.maxY, 1000);
  EXPECT_EQ(z.countries[1].outline, 2);
  // Canada and the United States traded places; both records follow their nodes.
  EXPECT_EQ(z.tree.Node(3).name, "United States");
  EXPECT_EQ(z.tree.Node(4).name, "Canada");
  EXPECT_EQ(z.countries[z.countries.Lookup("canada")].outline, 4);
  EXPECT_EQ(z.countries[z.countries.Lookup("united states")].outline, 3);
  // A block without polygons has the empty box and lies in no grid cell.
  EXPECT_GT(z.tree.Node(5).box.minX, z.tree.Node(5).box.maxX);
}

TEST(OutlineTree, FindsTheFirstCountryContainingThePoint) {
  ZoneSetup z;
  struct Case {
    float lon, lat;
    const char* name;
  } cases[] = {
      {11, 41, "Enclave"},  // inside the outer country's box too: the enclave is listed first
      {5, 35, "Outer"},
      {16, 46, ""},  // the lake
      {105, -7, "Big Island,Outer"},
      {-100, 49.2f, "United States"},  // both boxes; swapped order
      {-100, 60, "Canada"},
      {50, 0, ""},
      {0, 90, ""},
      {0, -90, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lon) + "," + std::to_string(c.lat));
    EXPECT_EQ(z.Name(c.lon, c.lat), c.name);
  }
  const auto hit = z.tree.Lookup(1100, 4100);
  EXPECT_EQ(hit.country, z.countries.Lookup("Enclave"));
  EXPECT_EQ(hit.node, 1);
  EXPECT_EQ(z.tree.Lookup(500, 3500).country, 1);
}

TEST(OutlineTree, WithoutShapesNothingIsFound) {
  CountryTable countries;
  OutlineTree tree;
  tree.Load(kZones, sizeof kZones - 1, &countries, nullptr);
  EXPECT_EQ(tree.Count(), 5);
  EXPECT_EQ(tree.Lookup(1100, 4100).node, 0);
}

}  // namespace
