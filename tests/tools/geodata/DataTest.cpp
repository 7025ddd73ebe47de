// Checks of the generated data set (tools/geodata/build-data.sh) against the sources, read with
// the viewer's own readers where they exist. Skipped when the data has not been built.
#include "Bytes.h"
#include "Cp1252.h"
#include "GridFiles.h"
#include "JpegIo.h"
#include "Outlines.h"
#include "Tables.h"

#include "globe/land/ElevationSource.h"
#include "resources/Pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

using namespace geodata;
namespace fs = std::filesystem;

namespace {

std::string DataDir() {
  if (const char* d = std::getenv("VELDARIS_DATA_DIR")) return d;
  return std::string(VELDARIS_SOURCE_DIR) + "/data";
}

bool HaveData() {
  for (const char* f : {"globe16384.lan", "globe02048.lan", "globe04096.oce", "pack.dat"})
    if (!fs::exists(DataDir() + "/" + f)) return false;
  return true;
}

#define REQUIRE_DATA() \
  if (!HaveData()) GTEST_SKIP() << "no generated data in " << DataDir() << " (run tools/geodata/build-data.sh)"

const std::vector<std::string> kPackFiles = {"site.bin", "country.bin", "moon.jpg",    "button.jpg", "place.jpg",
                                             "star.jpg", "CARTE.BIN2",  "CARTE.ZONES", "readme.txt"};

std::vector<uint8_t> PackFile(const std::string& name) {
  static CPack pack;
  static bool opened = pack.Open((DataDir() + "/pack.dat").c_str()) > 0;
  EXPECT_TRUE(opened);
  std::vector<unsigned char> data;
  EXPECT_EQ(pack.ReadWhole(("pack\\" + name).c_str(), &data), CPack::kFromArchive) << name;
  return data;
}

int Code(int col, int row, const Grid16& g) { return static_cast<uint16_t>(g.at(col, row)); }

int Altitude(int code) {
  static constexpr int kBase[4] = {4096, 20480, 36864, 65536};
  return code - kBase[code >> 14];
}

int16_t Units(double degrees) { return static_cast<int16_t>(std::lround(degrees / 0.006)); }

const Grid16& RawLand() {
  static Grid16 g = DecodeRawGrid(ReadFileBytes(DataDir() + "/globe02048.lan"));
  return g;
}

std::pair<int, int> Node(double lon, double lat, int W, int H) {
  return {static_cast<int>(std::lround((lon + 180) * (W - 1) / 360)),
          static_cast<int>(std::lround((90 - lat) * (H - 1) / 180))};
}

bool ValidCp1252(const std::string& s) {
  for (char c : s) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return false;
  }
  return true;
}

}  // namespace

TEST(GeneratedData, PackIsStandAloneAndListsEveryFile) {
  REQUIRE_DATA();
  CPack pack;
  ASSERT_GT(pack.Open((DataDir() + "/pack.dat").c_str()), 0u);
  EXPECT_EQ(pack.SignaturePosition(), 0u);
  EXPECT_EQ(pack.EntryAt(0).Name(), "pack");
  std::set<std::string> names;
  for (uint32_t i = 1; i < pack.EntryCount(); ++i) names.insert(pack.EntryAt(i).Name());
  for (const auto& f : kPackFiles) {
    EXPECT_TRUE(names.count(f)) << f;
    EXPECT_FALSE(PackFile(f).empty()) << f;
  }
  std::vector<uint8_t> readme = PackFile("readme.txt");
  std::string text(readme.begin(), readme.end());
  EXPECT_NE(text.find("GeoNames"), std::string::npos);
  EXPECT_NE(text.find("CC BY 3.0"), std::string::npos);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
}

TEST(GeneratedData, TiledAndRawLandGridsAgree) {
  REQUIRE_DATA();
  globe::ElevationSource tiled, raw;
  ASSERT_TRUE(tiled.Open(DataDir() + "/globe16384.lan"));
  ASSERT_TRUE(raw.Open(DataDir() + "/globe02048.lan"));
  ASSERT_TRUE(tiled.IsTiled());
  EXPECT_EQ(tiled.FullWidth(), 4097);
  EXPECT_EQ(tiled.FullHeight(), 2049);
  EXPECT_EQ(raw.FullWidth(), 2049);
  EXPECT_EQ(raw.FormatFlags(), globe::ElevationSource::kRawFormatFlags);
  // Every second sample of the fine grid is a sample of the coarse one.
  std::vector<uint16_t> a(kTilePlane), b(kTilePlane);
  for (int y = 0; y < 1024; y += 128)
    for (int x = 0; x < 2048; x += 128) {
      ASSERT_EQ(tiled.ReadPatch(2 * x, 2 * y, 1, a.data()), globe::ElevationSource::PatchResult::Present);
      raw.ReadPatch(x, y, 0, b.data());
      ASSERT_EQ(a, b) << x << " " << y;
    }
}

TEST(GeneratedData, HeightsMatchTheSources) {
  REQUIRE_DATA();
  std::vector<uint8_t> bytes = ReadFileBytes(DataDir() + "/globe16384.lan");
  TiledGrid fine;
  ASSERT_TRUE(fine.parse(bytes));
  // Highest land sample: in the Himalaya, above 6,500 m.
  int best = -100000;
  double bestLon = 0, bestLat = 0;
  std::vector<int16_t> tile;
  for (int ty = 0; ty < 16; ++ty)
    for (int tx = 0; tx < 32; ++tx) {
      ASSERT_EQ(fine.readTile(0, tx, ty, tile), 0);
      for (int r = 0; r < kTileSize; ++r)
        for (int c = 0; c < kTileSize; ++c) {
          int code = static_cast<uint16_t>(tile[r * kTileSize + c]);
          if ((code >> 14) != 0 && (code >> 14) != 2) continue;
          if (Altitude(code) > best) {
            best = Altitude(code);
            bestLon = -180 + (tx * 128 + c) * 360.0 / 4096;
            bestLat = -90 + (ty * 128 + r) * 180.0 / 2048;
          }
        }
    }
  EXPECT_GT(best, 6500);
  EXPECT_LT(best, 8848);
  EXPECT_TRUE(bestLon > 70 && bestLon < 100 && bestLat > 25 && bestLat < 40) << bestLon << " " << bestLat;

  const Grid16& g = RawLand();
  for (auto [lon, lat] : {std::pair{51.0, 42.0}, {50.0, 44.5}, {52.0, 39.0}, {49.5, 38.0}}) {
    auto [i, j] = Node(lon, lat, g.width, g.height);
    int code = Code(i, j, g);
    EXPECT_EQ(code >> 14, 1) << "Caspian at " << lon << " " << lat;
    EXPECT_EQ(Altitude(code), -28);
  }
  auto [bi, bj] = Node(108.0, 53.5, 4097, 2049);
  EXPECT_EQ(static_cast<uint16_t>(fine.sample(bi, bj)), 20480 + 456) << "Baikal";
  // Lake surfaces: big lakes from the checked table, smaller ones estimated from their shores.
  struct LakeCase {
    const char* name;
    double lon, lat;
    int surface, tolerance;
  } lakes[] = {
      {"Superior", -87.5, 47.6, 183, 0},    {"Victoria", 33.0, -1.0, 1134, 0}, {"Titicaca", -69.4, -15.8, 3812, 0},
      {"Tana", 37.3, 12.0, 1788, 150},      {"Geneva", 6.55, 46.45, 372, 150}, {"Vattern", 14.5, 58.3, 89, 100},
      {"Great Bear", -121.0, 66.0, 156, 0},
  };
  for (const auto& l : lakes) {
    auto [li, lj] = Node(l.lon, l.lat, 4097, 2049);
    int code = static_cast<uint16_t>(fine.sample(li, lj));
    EXPECT_EQ(code >> 14, 1) << l.name;
    EXPECT_NEAR(Altitude(code), l.surface, l.tolerance) << l.name;
  }
  auto [si, sj] = Node(-30, 0, g.width, g.height);
  EXPECT_EQ(Code(si, sj, g), 0xFFFF) << "mid-Atlantic";
  auto [pi, pj] = Node(2.35, 48.85, g.width, g.height);
  EXPECT_EQ(Code(pi, pj, g) >> 14, 0) << "Paris";
  int lowest = 100000;
  for (int16_t s : g.samples)
    if ((static_cast<uint16_t>(s) >> 14) == 0) lowest = std::min(lowest, Altitude(static_cast<uint16_t>(s)));
  EXPECT_GE(lowest, -430);

  Grid16 ocean = DecodeRawGrid(ReadFileBytes(DataDir() + "/globe04096.oce"));
  ASSERT_EQ(ocean.width, 4097);
  ASSERT_EQ(ocean.height, 2049);
  int deepest = 0;
  double dLon = 0, dLat = 0;
  for (int j = 0; j < ocean.height; ++j)
    for (int i = 0; i < ocean.width; ++i) {
      int v = ocean.at(i, j);
      ASSERT_LE(v, 0);
      if (v < deepest) deepest = v, dLon = -180 + i * 360.0 / 4096, dLat = 90 - j * 180.0 / 2048;
    }
  EXPECT_LT(deepest, -9500);
  EXPECT_TRUE(dLon > 140 && dLon < 150 && dLat > 9 && dLat < 16) << "deepest at " << dLon << " " << dLat;
  auto [oi, oj] = Node(2.35, 48.85, 4097, 2049);
  EXPECT_EQ(ocean.at(oi, oj), 0);
}

TEST(GeneratedData, ArcsStayOnTheirSideOfTheDateLine) {
  REQUIRE_DATA();
  auto recs = ParseArcFile(PackFile("CARTE.BIN2"));
  ASSERT_GT(recs.size(), 2000u);
  EXPECT_TRUE(recs.back().points.empty());
  std::map<int, size_t> groupPoints;
  for (size_t i = 0; i < recs.size(); ++i) {
    const auto& p = recs[i].points;
    groupPoints[recs[i].group()] += p.size();
    for (size_t k = 0; k < p.size(); ++k) {
      ASSERT_LE(std::abs(p[k].first), 18000) << i;
      ASSERT_LE(std::abs(p[k].second), 9000) << i;
      if (k > 0) {
        ASSERT_LE(std::abs(p[k].first - p[k - 1].first), 18000) << "record " << i << " crosses the date line";
      }
    }
  }
  for (auto [g, n] : groupPoints) {
    EXPECT_TRUE(g >= 0 && g <= 7) << g;
    EXPECT_LE(n, 65535u) << "group " << g;
  }
  for (int g : {1, 2, 3, 5, 6, 7}) EXPECT_GT(groupPoints[g], 1000u) << g;
}

TEST(GeneratedData, ZonesNameCountriesAndExistingArcs) {
  REQUIRE_DATA();
  auto recs = ParseArcFile(PackFile("CARTE.BIN2"));
  std::vector<uint8_t> zbytes = PackFile("CARTE.ZONES");
  std::string text(zbytes.begin(), zbytes.end());
  // Every number in the file (before the viewer's filter) names an existing record.
  std::istringstream lines(text);
  std::string line;
  size_t numbers = 0;
  while (std::getline(lines, line)) {
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << "lines end with CR LF";
    line.pop_back();
    if (line.empty() || line.find_first_not_of("0123456789 ") != std::string::npos) continue;
    std::istringstream nums(line);
    int v;
    while (nums >> v) {
      ++numbers;
      EXPECT_LT(v, 5000);
      EXPECT_LT(static_cast<size_t>(v), recs.size());
    }
  }
  EXPECT_GT(numbers, 1500u);
  auto zones = ParseZones(text, recs);
  EXPECT_GE(zones.size(), 241u);
  auto countries = ParseCountryFile(PackFile("country.bin"));
  std::set<std::string> names;
  for (const auto& c : countries) names.insert(c.name);
  std::string unoutlined;
  int empty = 0;
  for (const auto& z : zones) {
    EXPECT_TRUE(names.count(z.name)) << z.name;
    if (z.polygons.empty() || z.box.empty()) unoutlined += " [" + z.name + "]", ++empty;
  }
  // Only specks below the file's 1/100 degree resolution may lose their outline.
  EXPECT_LE(empty, 3) << unoutlined;
  EXPECT_TRUE(names.count("United States"));
  EXPECT_TRUE(names.count("Canada"));
}

TEST(GeneratedData, CountryTableHasTheWorldAndTheFacts) {
  REQUIRE_DATA();
  auto countries = ParseCountryFile(PackFile("country.bin"));
  ASSERT_GE(countries.size(), 242u);
  EXPECT_EQ(countries[0].name, "World");
  EXPECT_GT(countries[0].background.size(), 100u);
  EXPECT_GT(countries[0].population, 7e9f);
  std::set<std::string> seen;
  for (const auto& c : countries) {
    EXPECT_TRUE(seen.insert(c.name).second) << "duplicate " << c.name;
    for (const auto* s : {&c.name, &c.capital, &c.background, &c.overview}) EXPECT_TRUE(ValidCp1252(*s)) << c.name;
    EXPECT_LE(std::fabs(c.lat), 1.5708f) << c.name;
    EXPECT_LE(std::fabs(c.lon), 3.1416f) << c.name;
    EXPECT_EQ(c.background.find('<'), std::string::npos) << c.name;
  }
  auto find = [&](const std::string& n) -> const CountryEntry& {
    for (const auto& c : countries)
      if (c.name == n) return c;
    ADD_FAILURE() << "no " << n;
    return countries[0];
  };
  const CountryEntry& fr = find("France");
  EXPECT_EQ(fr.capital, "Paris");
  EXPECT_GT(fr.population, 6e7f);
  EXPECT_NEAR(fr.lat * 180 / 3.14159265f, 46.0f, 0.1f);
  EXPECT_GT(fr.areaTotal, 5e5f);
  EXPECT_GT(find("United States").overview.size(), 100u);
  EXPECT_NE(find("Cote d'Ivoire").capital, "");
}

TEST(GeneratedData, PlacesArePlacedAndGrouped) {
  REQUIRE_DATA();
  SiteFile site = ParseSiteFile(PackFile("site.bin"));
  size_t total = 0;
  for (const auto& g : site.groups) total += g.places.size();
  EXPECT_EQ(static_cast<size_t>(site.placeCount), total);
  EXPECT_EQ(static_cast<size_t>(site.groupCount), site.groups.size());
  EXPECT_GT(total, 30000u);
  EXPECT_LT(total, 34000u);
  auto countries = ParseCountryFile(PackFile("country.bin"));
  std::set<std::string> names;
  for (const auto& c : countries) names.insert(c.name);
  std::map<std::string, const SitePlace*> byKey;
  for (const auto& g : site.groups) {
    EXPECT_TRUE(names.count(g.country)) << g.country;
    for (const auto& p : g.places) {
      EXPECT_TRUE(p.kind == 0 || p.kind == 1 || p.kind == 4);
      EXPECT_TRUE(ValidCp1252(p.name) && !p.name.empty()) << p.name;
      byKey[g.country + "/" + p.name] = &p;
    }
  }
  ASSERT_EQ(site.groups[0].country, "World");
  ASSERT_EQ(site.groups[0].places.size(), 4u);
  for (const auto& p : site.groups[0].places) {
    EXPECT_EQ(p.population, 0);
    EXPECT_EQ(p.kind, 0);
  }
  EXPECT_TRUE(byKey.count("World/North Pole") && byKey.count("World/South Magnetic Pole"));
  EXPECT_EQ(byKey["World/North Pole"]->lat, 15000);
  EXPECT_EQ(byKey["World/South Pole"]->lat, -15000);
  struct Expect {
    const char* key;
    double lat, lon;
    int minPopulation;
  } expect[] = {
      {"France/Paris", 48.853, 2.349, 2000000},
      {"Japan/Tokyo", 35.690, 139.692, 8000000},
      {"Brazil/S\xE3o Paulo", -23.548, -46.636, 10000000},
  };
  for (const auto& e : expect) {
    auto it = byKey.find(e.key);
    ASSERT_NE(it, byKey.end()) << e.key;
    EXPECT_NEAR(it->second->lat, Units(e.lat), 2) << e.key;
    EXPECT_NEAR(it->second->lon, Units(e.lon), 2) << e.key;
    EXPECT_GE(it->second->population, e.minPopulation) << e.key;
    EXPECT_EQ(it->second->kind, std::string(e.key) == "Brazil/S\xE3o Paulo" ? 4 : 0) << e.key;
  }
}

TEST(GeneratedData, CapitalsLieInsideTheirCountries) {
  REQUIRE_DATA();
  auto recs = ParseArcFile(PackFile("CARTE.BIN2"));
  std::vector<uint8_t> zbytes = PackFile("CARTE.ZONES");
  auto zones = ParseZones(std::string(zbytes.begin(), zbytes.end()), recs);
  std::set<std::string> outlined;
  for (const auto& z : zones) outlined.insert(z.name);
  SiteFile site = ParseSiteFile(PackFile("site.bin"));
  int tested = 0, inside = 0;
  std::string misses;
  for (const auto& g : site.groups) {
    if (!outlined.count(g.country)) continue;
    for (const auto& p : g.places) {
      if (p.kind != 0) continue;
      ++tested;
      // Outline units: hundredths of a degree, latitude negated.
      int x = static_cast<int>(std::lround(p.lon * 0.6)), y = static_cast<int>(std::lround(-p.lat * 0.6));
      int z = FindZone(zones, recs, x, y);
      if (z >= 0 && zones[static_cast<size_t>(z)].name == g.country) {
        ++inside;
      } else {
        misses += "  " + Cp1252ToUtf8(p.name) + " (" + Cp1252ToUtf8(g.country) + ") found in " +
                  (z >= 0 ? Cp1252ToUtf8(zones[static_cast<size_t>(z)].name) : std::string("no country")) + "\n";
      }
    }
  }
  std::printf("capitals inside their country: %d of %d\n%s", inside, tested, misses.c_str());
  EXPECT_GT(tested, 190);
  // The ceiling is about 91%: outlines are stored in 1/100 degree, so micro-states (Monaco,
  // Vatican City), atoll capitals (Tarawa, Majuro) and capitals on the shore line (Maputo,
  // Banjul) fall outside their simplified outline. A broken outline or date-line cut drops
  // far below this bound.
  EXPECT_GE(inside * 100, tested * 89) << misses;
}

TEST(GeneratedData, ImagesHaveTheirShapes) {
  REQUIRE_DATA();
  RgbImage moon = DecodeJpeg(PackFile("moon.jpg"));
  EXPECT_EQ(moon.width, 512);
  EXPECT_EQ(moon.height, 256);
  size_t gaps = 0;
  for (size_t p = 0; p < moon.rgb.size(); p += 3) gaps += moon.rgb[p] + moon.rgb[p + 1] + moon.rgb[p + 2] <= 12;
  EXPECT_EQ(gaps, 0u) << "black data gaps left in the moon map";

  // Icons: dark on white (the program inverts the atlas into opacity); unused cells stay white.
  RgbImage buttons = DecodeJpeg(PackFile("button.jpg"));
  ASSERT_EQ(buttons.width, buttons.height);
  const int cell = buttons.width / 4;
  auto cellMin = [&](int cx, int cy) {
    int lo = 255;
    for (int y = cy * cell; y < (cy + 1) * cell; ++y)
      for (int x = cx * cell; x < (cx + 1) * cell; ++x)
        lo = std::min<int>(lo, buttons.rgb[(static_cast<size_t>(y) * buttons.width + x) * 3]);
    return lo;
  };
  for (auto [cx, cy] : {std::pair{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}})
    EXPECT_LT(cellMin(cx, cy), 40) << cx << "," << cy;
  for (auto [cx, cy] : {std::pair{2, 1}, {3, 3}}) EXPECT_GT(cellMin(cx, cy), 200) << cx << "," << cy;

  RgbImage place = DecodeJpeg(PackFile("place.jpg"));
  auto red = [&](int x, int y) { return place.rgb[(static_cast<size_t>(y) * place.width + x) * 3]; };
  EXPECT_GT(red(place.width / 2, place.height / 2), 240);
  EXPECT_LT(red(0, 0), 16);
  RgbImage star = DecodeJpeg(PackFile("star.jpg"));
  EXPECT_GT(star.rgb[(static_cast<size_t>(star.height / 2) * star.width + star.width / 2) * 3], 200);
  EXPECT_LT(star.rgb[0], 16);
}
