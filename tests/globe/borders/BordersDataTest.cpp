#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "globe/borders/CBorders.h"
#include "platform/gfx/RecordingDevice.h"
#include "resources/Pack.h"
#include "scene/CViewFrustum.h"
#include "scene/SceneSwitches.h"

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

// One submitted line: its two ends (Earth coordinates) and colour.
using Segment = std::tuple<Vector3, Vector3, uint32_t>;

bool Before(const Vector3& a, const Vector3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }
bool Before(const Segment& a, const Segment& b) {
  if (Before(std::get<0>(a), std::get<0>(b))) return true;
  if (Before(std::get<0>(b), std::get<0>(a))) return false;
  if (Before(std::get<1>(a), std::get<1>(b))) return true;
  if (Before(std::get<1>(b), std::get<1>(a))) return false;
  return std::get<2>(a) < std::get<2>(b);
}

// The overlay's submitted lines for a view, sorted.
std::vector<Segment> Submitted(const CBorders& borders, const Matrix4& world, const CViewFrustum* frustum,
                               bool opaque) {
  gfx::PresentParameters p;
  gfx::RecordingDevice device(p, gfx::DeviceCaps{}, 1u << 20, gfx::DisplayMode{64, 64, 60, gfx::Format::X8R8G8B8});
  device.BeginScene();
  device.SetTransform(gfx::TransformState::World, world);
  borders.DrawOverlay(&device, frustum, opaque);
  std::vector<Segment> lines;
  for (const gfx::RecordedDraw& d : device.Draws()) {
    const auto at = [&d](uint32_t i) { return Vector3{d.VertexFloat(i, 0), d.VertexFloat(i, 4), d.VertexFloat(i, 8)}; };
    for (size_t k = 0; k + 1 < d.indices.size(); k += 2)
      lines.emplace_back(at(d.indices[k]), at(d.indices[k + 1]), d.VertexDword(d.indices[k], 12));
  }
  std::sort(lines.begin(), lines.end(), [](const Segment& a, const Segment& b) { return Before(a, b); });
  return lines;
}

// How many of `wanted` (sorted) are missing from `got` (sorted), counting repeats.
size_t Missing(const std::vector<Segment>& wanted, const std::vector<Segment>& got) {
  std::vector<Segment> missing;
  std::set_difference(wanted.begin(), wanted.end(), got.begin(), got.end(), std::back_inserter(missing),
                      [](const Segment& a, const Segment& b) { return Before(a, b); });
  return missing.size();
}

TEST_F(RealOutlines, OverlayOverEuropeSubmitsEveryVisibleLineAndLittleElse) {
  const scene::SceneSwitches saved = scene::Switches();
  scene::Switches().borders = true;
  // The Earth turned as the globe turns it, the eye 36 units over 50 N 10 E looking at the
  // centre: the frustum cuts into the globe and the horizon hides more than half of it.
  const Matrix4 world = MatrixRotationY(-1.2f);
  Matrix4 toEarth;
  ASSERT_TRUE(MatrixInverse(world, toEarth));
  const float lat = 50 * kDegToRad, lon = 10 * kDegToRad;
  const Vector3 eyeEarth = Vector3{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)} * 100;
  const Vector3 eye = Vec3TransformCoord(eyeEarth, world);
  CViewFrustum frustum(800, 600);
  ASSERT_TRUE(frustum.Update(MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0})));

  const auto inView = [&](const Vector3& p) {
    return frustum.Classify(Vec3TransformCoord(p, world), 0) != CViewFrustum::kOutside;
  };
  // Whether the sight line from the eye to p clears the sea-level sphere.
  const auto nearSide = [&](const Vector3& p) {
    const Vector3 along = p - eyeEarth;
    const float t = std::clamp(-Vec3Dot(eyeEarth, along) / Vec3Dot(along, along), 0.0f, 1.0f);
    return Vec3Length(eyeEarth + along * t) >= 63.71f;
  };
  const std::vector<Segment> all = Submitted(borders_, world, nullptr, true);
  std::vector<Segment> seen, framed;
  for (const Segment& s : all) {
    const Vector3 &a = std::get<0>(s), &b = std::get<1>(s);
    if (inView(a) && inView(b)) {
      framed.push_back(s);
      if (nearSide(a) && nearSide(b)) seen.push_back(s);
    }
  }
  ASSERT_GT(seen.size(), 1000u) << "Europe's lines are in the view";

  const std::vector<Segment> opaque = Submitted(borders_, world, &frustum, true);
  EXPECT_EQ(Missing(seen, opaque), 0u) << "of " << seen.size() << " visible lines";
  // Pieces reaching past the frustum or the horizon come whole, and the hiding sphere lies a
  // little inside the surface: a margin over the visible lines, but far from the whole set.
  EXPECT_LT(opaque.size(), seen.size() * 3 / 2) << "most lines are outside the view or behind the globe";
  EXPECT_EQ(Missing(opaque, all), 0u) << "nothing is made up";

  // Through a see-through globe the far side shows: every line within the frustum is sent.
  const std::vector<Segment> seeThrough = Submitted(borders_, world, &frustum, false);
  EXPECT_EQ(Missing(framed, seeThrough), 0u) << "of " << framed.size() << " lines in the frustum";
  EXPECT_GT(framed.size(), seen.size() + 100) << "the frustum reaches lines on the far side";
  EXPECT_LT(seeThrough.size(), all.size());
  scene::Switches() = saved;
}

}  // namespace
}  // namespace globe
