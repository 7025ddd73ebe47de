// Builds the outline and table files of the viewer's pack: border arcs (CARTE.BIN2), country
// outlines (CARTE.ZONES), countries (country.bin) and places (site.bin).
#include "Args.h"
#include "Bytes.h"
#include "Countries.h"
#include "Cp1252.h"
#include "Geometry.h"
#include "GridFiles.h"
#include "Pn2.h"
#include "TopoJson.h"

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace geodata;

namespace {

enum Group {
  kMainlandCoast = 1,
  kBorder = 2,
  kSubdivision = 3,
  kDateLine = 4,
  kIslandCoast = 5,
  kRiver = 6,
  kLakeShore = 7
};
constexpr int kMaxRecordPoints = 32000;

struct Record {
  int group = 0;
  std::vector<std::pair<int16_t, int16_t>> pts;
};

class ArcFile {
 public:
  // Appends a line as one or more records; returns their numbers.
  std::vector<int> add(const Polyline& line, int group) {
    std::vector<int> numbers;
    for (const Polyline& piece : CutLineAtDateLine(line)) {
      Record rec;
      rec.group = group;
      for (const LonLat& p : piece) {
        auto q = std::make_pair(static_cast<int16_t>(std::lround(p.lon * 100)),
                                static_cast<int16_t>(std::lround(-p.lat * 100)));
        if (rec.pts.empty() || rec.pts.back() != q) rec.pts.push_back(q);
      }
      if (rec.pts.size() < 2) continue;
      // Records hold at most 32767 points; long lines continue in the next record.
      for (size_t start = 0; start + 1 < rec.pts.size(); start += kMaxRecordPoints - 1) {
        size_t end = std::min(rec.pts.size(), start + kMaxRecordPoints);
        Record part{group, {rec.pts.begin() + static_cast<long>(start), rec.pts.begin() + static_cast<long>(end)}};
        numbers.push_back(static_cast<int>(records_.size()));
        records_.push_back(std::move(part));
      }
    }
    return numbers;
  }
  const std::vector<Record>& records() const { return records_; }
  const Record& at(int i) const { return records_[static_cast<size_t>(i)]; }

  std::vector<uint8_t> encode() const {
    ByteWriter w;
    std::map<int, int> numberInGroup;
    for (const auto& r : records_) {
      w.i16(static_cast<int16_t>(r.pts.size()));
      w.i16(static_cast<int16_t>(r.group * 1000 + (numberInGroup[r.group]++ % 1000)));
      for (auto [x, y] : r.pts) {
        w.i16(x);
        w.i16(y);
      }
    }
    // An empty record ends the file.
    w.i16(0);
    w.i16(0);
    return w.data();
  }

 private:
  std::vector<Record> records_;
};

// Outline detail follows the people: coasts and borders near places keep fine detail, remote
// ones (polar coasts, deserts) are simplified harder, so the point budget of a line group is
// spent where the pointer usually is.
class Detail {
 public:
  Detail(double fine, double remote) : fine_(fine), remote_(remote), cells_(kCols * kRows, 0) {}
  void markPopulated(double lon, double lat) {
    int c = Col(lon), r = Row(lat);
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        int rr = std::clamp(r + dr, 0, kRows - 1), cc = (c + dc + kCols) % kCols;
        cells_[static_cast<size_t>(rr) * kCols + cc] = 1;
      }
  }
  Polyline simplify(const Polyline& line) const {
    return SimplifyAdaptive(line, [this](const LonLat& p) {
      return cells_[static_cast<size_t>(Row(p.lat)) * kCols + Col(p.lon)] ? fine_ : remote_;
    });
  }

 private:
  static constexpr int kCols = 1440, kRows = 720;  // quarter-degree cells
  static int Col(double lon) { return std::clamp(static_cast<int>((lon + 180) * 4), 0, kCols - 1); }
  static int Row(double lat) { return std::clamp(static_cast<int>((90 - lat) * 4), 0, kRows - 1); }
  double fine_, remote_;
  std::vector<uint8_t> cells_;
};

struct ZonePoly {
  std::string letter;
  std::vector<int> arcs;
};

struct CountryOutline {
  std::vector<ZonePoly> polygons;
  double centreLon = 0, centreLat = 0;  // of the largest polygon
  double area = 0;                      // km2, from the outline
};

double MeanLon(const ArcFile& f, const std::vector<int>& recs) {
  double s = 0;
  size_t n = 0;
  for (int r : recs)
    for (auto [x, y] : f.at(r).pts) s += x, ++n;
  return n ? s / static_cast<double>(n) : 0;
}

double SphericalAreaKm2(const Polyline& ring) {
  // Planar area scaled by the cosine of the latitude: good enough for a country's fact line.
  double a = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    double lat = (ring[i].lat + ring[i + 1].lat) / 2 * std::numbers::pi / 180;
    double dx = ring[i + 1].lon - ring[i].lon;
    if (std::fabs(dx) > 180) continue;
    a += dx * std::cos(lat) * (ring[i].lat + ring[i + 1].lat) / 2;
  }
  return std::fabs(a) * 111.32 * 110.57;
}

std::vector<CountryOutline> BuildCountryArcs(const Topology& topo, ArcFile& file, const Detail& detail) {
  const auto& geoms = topo.geometries;
  // Which countries use each arc: arcs of two countries are land borders.
  std::vector<std::set<size_t>> users(topo.arcs.size());
  for (size_t g = 0; g < geoms.size(); ++g)
    for (const auto& poly : geoms[g].polygons)
      for (const auto& ring : poly)
        for (int a : ring) users[static_cast<size_t>(a >= 0 ? a : ~a)].insert(g);

  std::vector<int> arcGroup(topo.arcs.size(), 0);
  for (size_t g = 0; g < geoms.size(); ++g) {
    // The largest polygon of a country is its mainland; rings elsewhere without land
    // borders are islands.
    size_t largest = 0;
    double best = -1;
    for (size_t p = 0; p < geoms[g].polygons.size(); ++p) {
      double area = std::fabs(RingArea(RingPoints(topo, geoms[g].polygons[p][0])));
      if (area > best) best = area, largest = p;
    }
    for (size_t p = 0; p < geoms[g].polygons.size(); ++p)
      for (const auto& ring : geoms[g].polygons[p]) {
        bool bordered = false;
        for (int a : ring) bordered |= users[static_cast<size_t>(a >= 0 ? a : ~a)].size() > 1;
        for (int a : ring) {
          size_t k = static_cast<size_t>(a >= 0 ? a : ~a);
          arcGroup[k] = users[k].size() > 1 ? kBorder : (p == largest || bordered) ? kMainlandCoast : kIslandCoast;
        }
      }
  }
  std::vector<std::vector<int>> arcRecords(topo.arcs.size());
  for (size_t k = 0; k < topo.arcs.size(); ++k)
    if (arcGroup[k]) arcRecords[k] = file.add(detail.simplify(topo.arcs[k]), arcGroup[k]);

  std::vector<CountryOutline> out(geoms.size());
  for (size_t g = 0; g < geoms.size(); ++g) {
    CountryOutline& co = out[g];
    double bestArea = -1;
    for (const auto& poly : geoms[g].polygons) {
      // West and east of the date line become separate polygons; rings round a pole
      // stay whole. Holes go with the side they lie on.
      ZonePoly west{"L", {}}, east{"L", {}};
      bool split = false;
      for (size_t r = 0; r < poly.size(); ++r) {
        Polyline pts = RingPoints(topo, poly[r]);
        if (r == 0) {
          double area = std::fabs(RingArea(pts));
          if (area > bestArea) {
            bestArea = area;
            double sx = 0, sy = 0;
            for (auto& p : pts) sx += p.lon, sy += p.lat;
            co.centreLon = sx / static_cast<double>(pts.size());
            co.centreLat = sy / static_cast<double>(pts.size());
          }
          co.area += SphericalAreaKm2(pts);
        } else {
          co.area -= SphericalAreaKm2(pts);
        }
        CutRing cut = CutAtDateLine(pts);
        bool pole = cut.closures.size() % 2 == 1 ||
                    std::any_of(cut.closures.begin(), cut.closures.end(), [](const Polyline& c) {
                      return std::fabs(c.front().lat) == 90 || std::fabs(c.back().lat) == 90;
                    });
        std::vector<int> closureRecs;
        for (const auto& c : cut.closures)
          for (int n : file.add(c, kDateLine)) closureRecs.push_back(n);
        std::vector<int> recs;
        for (int a : poly[r]) {
          const auto& v = arcRecords[static_cast<size_t>(a >= 0 ? a : ~a)];
          recs.insert(recs.end(), v.begin(), v.end());
        }
        recs.insert(recs.end(), closureRecs.begin(), closureRecs.end());
        if (cut.closures.empty() || pole) {
          bool toEast = r > 0 && split && MeanLon(file, recs) < 0;
          auto& dst = toEast ? east.arcs : west.arcs;
          dst.insert(dst.end(), recs.begin(), recs.end());
        } else {
          split = r == 0 || split;
          for (int n : recs) (MeanLon(file, {n}) >= 0 ? west.arcs : east.arcs).push_back(n);
        }
      }
      if (!west.arcs.empty()) co.polygons.push_back(std::move(west));
      if (!east.arcs.empty()) co.polygons.push_back(std::move(east));
    }
    // The first polygon of the largest ring is the mainland.
    size_t main = 0;
    size_t most = 0;
    for (size_t p = 0; p < co.polygons.size(); ++p) {
      size_t pts = 0;
      for (int n : co.polygons[p].arcs) pts += file.at(n).pts.size();
      if (pts > most) most = pts, main = p;
    }
    if (!co.polygons.empty()) {
      std::rotate(co.polygons.begin(), co.polygons.begin() + static_cast<long>(main),
                  co.polygons.begin() + static_cast<long>(main) + 1);
      co.polygons.front().letter = "M";
    }
  }
  return out;
}

void AddPn2Lines(const std::string& path, int group, ArcFile& file) {
  for (const auto& s : ParsePn2(ReadFileBytes(path))) {
    Polyline pts = s.points;
    if (s.flag >= 1 && !pts.empty()) pts.push_back(pts.front());
    file.add(pts, group);
  }
}

void AddCaspianShore(const std::string& path, ArcFile& file) {
  SHPHandle shp = SHPOpen(path.c_str(), "rb");
  if (!shp) throw std::runtime_error("cannot open " + path);
  int count = 0;
  SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
  Polyline best;
  double bestArea = 0;
  for (int i = 0; i < count; ++i) {
    SHPObject* o = SHPReadObject(shp, i);
    if (!o) continue;
    if (o->nVertices > 0 && o->dfXMin <= 50.5 && o->dfXMax >= 50.5 && o->dfYMin <= 42.0 && o->dfYMax >= 42.0) {
      int end = o->nParts > 1 ? o->panPartStart[1] : o->nVertices;
      Polyline ring;
      for (int k = 0; k < end; ++k) ring.push_back({o->padfX[k], o->padfY[k]});
      double area = std::fabs(RingArea(ring));
      if (area > bestArea) bestArea = area, best = ring;
    }
    SHPDestroyObject(o);
  }
  SHPClose(shp);
  if (best.empty()) throw std::runtime_error(path + ": Caspian Sea outline not found");
  file.add(best, kLakeShore);
}

std::string Cp(const std::string& utf8) { return Utf8ToCp1252(utf8); }

// Alphabetical order that files accented letters with their base letter (Aland after Afghanistan).
std::string SortKey(const std::string& utf8) {
  static constexpr char kFold[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
  std::string key;
  for (char ch : Cp(utf8)) {
    uint8_t b = static_cast<uint8_t>(ch);
    key += static_cast<char>(std::tolower(b >= 0xC0 ? kFold[b - 0xC0] : b));
  }
  return key;
}

// ---- places ----

struct Place {
  std::string name;  // code page text
  int kind = 1;
  double lat = 0, lon = 0;
  int altitude = 0;
  long long population = 0;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    size_t t = line.find('\t', start);
    f.push_back(line.substr(start, t == std::string::npos ? std::string::npos : t - start));
    if (t == std::string::npos) break;
    start = t + 1;
  }
  return f;
}

int16_t Angle(double degrees) { return static_cast<int16_t>(std::lround(degrees / 0.006)); }

// The four pole points of the globe's own place list, by name from Marble's base placemarks.
std::vector<Place> ReadPoles(const std::string& path) {
  std::vector<uint8_t> b = ReadFileBytes(path);
  std::vector<Place> out;
  for (const char* name : {"North Pole", "South Pole", "North Magnetic Pole", "South Magnetic Pole"}) {
    std::vector<uint8_t> key;
    size_t len = std::strlen(name) * 2;
    for (int k = 3; k >= 0; --k) key.push_back(static_cast<uint8_t>(len >> (8 * k)));
    for (const char* c = name; *c; ++c) key.push_back(0), key.push_back(static_cast<uint8_t>(*c));
    auto it = std::search(b.begin(), b.end(), key.begin(), key.end());
    if (it == b.end() || b.end() - it < static_cast<long>(key.size() + 16))
      throw std::runtime_error(path + ": no placemark " + name);
    size_t p = static_cast<size_t>(it - b.begin()) + key.size();
    auto readDouble = [&](size_t at) {
      uint64_t bits = 0;
      for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[at + k];
      double v;
      std::memcpy(&v, &bits, 8);
      return v;
    };
    Place pl;
    pl.name = name;
    pl.kind = 0;
    pl.lon = readDouble(p) * 180 / std::numbers::pi;
    pl.lat = readDouble(p + 8) * 180 / std::numbers::pi;
    if (!(std::fabs(pl.lat) <= 90 && std::fabs(pl.lon) <= 180))
      throw std::runtime_error(path + ": bad position of " + std::string(name));
    out.push_back(pl);
  }
  return out;
}

int GridAltitude(const Grid16& g, double lon, double lat) {
  int i = static_cast<int>(std::lround((lon + 180) * (g.width - 1) / 360));
  int j = static_cast<int>(std::lround((90 - lat) * (g.height - 1) / 180));
  i = std::clamp(i, 0, g.width - 1);
  j = std::clamp(j, 0, g.height - 1);
  int code = static_cast<uint16_t>(g.at(i, j));
  static constexpr int kBase[4] = {4096, 20480, 36864, 65536};
  return code == 0xFFFF ? 0 : code - kBase[code >> 14];
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Args a(argc, argv);
    const std::string out = a.get("out");
    Topology topo = LoadTopology(a.get("countries"), "countries");
    std::vector<std::string> names, ids;
    for (const auto& g : topo.geometries) names.push_back(g.name), ids.push_back(g.id);
    CountryCatalog catalog(names, ids, a.get("iso"), a.get("factbook"));

    // ---- places ----
    Grid16 grid = DecodeRawGrid(ReadFileBytes(a.get("grid")));
    std::map<int, std::vector<Place>> byCountry;  // catalog index -> places
    std::ifstream cities(a.get("cities"));
    if (!cities) throw std::runtime_error("cannot open " + a.get("cities"));
    std::string line;
    size_t rows = 0;
    std::set<std::string> unknownCodes;
    while (std::getline(cities, line)) {
      auto f = SplitTabs(line);
      if (f.size() < 19) throw std::runtime_error("cities: short row " + std::to_string(rows + 1));
      ++rows;
      long long pop = std::atoll(f[14].c_str());
      bool capital = f[7] == "PPLC";
      if (pop < 10000 && !capital) continue;
      int ci = catalog.forAlpha2(f[8]);
      if (ci < 0) {
        unknownCodes.insert(f[8]);
        continue;
      }
      Place p;
      bool exact = true;
      p.name = Utf8ToCp1252(f[1], &exact);
      if (!exact) p.name = Utf8ToCp1252(f[2]);
      if (p.name.size() > 95) p.name.resize(95);
      p.kind = capital ? 0 : f[7] == "PPLA" ? 4 : 1;
      p.lat = std::atof(f[4].c_str());
      p.lon = std::atof(f[5].c_str());
      p.population = pop;
      if (!f[15].empty())
        p.altitude = std::atoi(f[15].c_str());
      else if (!f[16].empty() && std::atoi(f[16].c_str()) != -9999)
        p.altitude = std::atoi(f[16].c_str());
      else
        p.altitude = GridAltitude(grid, p.lon, p.lat);
      byCountry[ci].push_back(std::move(p));
    }
    for (const auto& c : unknownCodes)
      std::fprintf(stderr, "geo-tables: places with unknown country code '%s' skipped\n", c.c_str());

    // ---- outlines ----
    ArcFile arcs;
    Detail detail(std::stod(a.get("simplify")), std::stod(a.get("simplify-remote")));
    for (const auto& [ci, places] : byCountry)
      for (const auto& p : places) detail.markPopulated(p.lon, p.lat);
    std::vector<CountryOutline> outlines = BuildCountryArcs(topo, arcs, detail);
    const size_t countryRecords = arcs.records().size();
    if (countryRecords > 4999) throw std::runtime_error("too many country outline records");
    AddPn2Lines(a.get("admin1"), kSubdivision, arcs);
    AddPn2Lines(a.get("lakes"), kLakeShore, arcs);
    AddCaspianShore(a.get("gshhs"), arcs);
    AddPn2Lines(a.get("rivers"), kRiver, arcs);

    std::map<int, size_t> groupPoints, groupRecords;
    size_t totalPoints = 0;
    for (const auto& r : arcs.records()) {
      groupPoints[r.group] += r.pts.size();
      ++groupRecords[r.group];
      totalPoints += r.pts.size();
    }
    for (auto [g, n] : groupPoints) {
      // Every group is drawn from one vertex array with 16-bit indices.
      if (n > 65535) throw std::runtime_error("group " + std::to_string(g) + " has more than 65535 points");
      std::printf("group %d: %zu records, %zu points\n", g, groupRecords[g], n);
    }
    std::printf("CARTE.BIN2: %zu records (%zu of countries), %zu points\n", arcs.records().size() + 1, countryRecords,
                totalPoints);
    WriteFileBytes(out + "/CARTE.BIN2", arcs.encode());

    const auto& countries = catalog.countries();
    std::set<std::string> seen;
    for (const auto& c : countries)
      if (!seen.insert(c.name).second) throw std::runtime_error("two countries named " + c.name);
    // Smallest countries first: the viewer takes the first country that holds the point,
    // so enclaves (Vatican City, San Marino, Lesotho) win over the country around them.
    std::vector<const Country*> zoneOrder;
    for (const auto& c : countries)
      if (c.atlasIndex >= 0) zoneOrder.push_back(&c);
    std::stable_sort(zoneOrder.begin(), zoneOrder.end(), [&](const Country* x, const Country* y) {
      return outlines[static_cast<size_t>(x->atlasIndex)].area < outlines[static_cast<size_t>(y->atlasIndex)].area;
    });
    std::ostringstream zones;
    for (const Country* cp : zoneOrder) {
      const Country& c = *cp;
      const CountryOutline& co = outlines[static_cast<size_t>(c.atlasIndex)];
      zones << (c.atlasIndex + 1) << ' ' << Cp(c.name) << "\r\n";
      for (const auto& poly : co.polygons) {
        zones << poly.letter << "\r\n";
        for (size_t k = 0; k < poly.arcs.size(); ++k) {
          zones << poly.arcs[k];
          bool last = k + 1 == poly.arcs.size();
          // A line that ends with a blank continues on the next one.
          zones << (last ? "\r\n" : (k % 20 == 19 ? " \r\n" : " "));
        }
      }
      zones << "E\r\n";
    }
    WriteFileText(out + "/CARTE.ZONES", zones.str());

    // Countries in name order after the world entry.
    std::vector<int> order(countries.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::sort(order.begin(), order.end(),
              [&](int x, int y) { return SortKey(countries[x].name) < SortKey(countries[y].name); });

    ByteWriter site;
    site.i32(0);
    site.i32(0);
    int groups = 0;
    size_t placeCount = 0;
    auto writeGroup = [&](const std::string& name, std::vector<Place>& places) {
      std::stable_sort(places.begin(), places.end(), [](const Place& x, const Place& y) {
        if (x.population != y.population) return x.population > y.population;
        return x.name < y.name;
      });
      site.cstr(name);
      site.i32(static_cast<int32_t>(places.size()));
      for (const auto& p : places) {
        site.cstr(p.name);
        site.u8(static_cast<uint8_t>(p.kind));
        site.i16(Angle(p.lat));
        site.i16(Angle(p.lon));
        site.i16(static_cast<int16_t>(std::clamp(p.altitude, -32768, 32767)));
        site.i32(static_cast<int32_t>(std::min<long long>(p.population, INT32_MAX)));
      }
      ++groups;
      placeCount += places.size();
    };
    std::vector<Place> poles = ReadPoles(a.get("poles"));
    for (auto& p : poles) p.altitude = GridAltitude(grid, p.lon, p.lat);
    writeGroup("World", poles);
    size_t capitals = 0;
    for (int ci : order) {
      auto it = byCountry.find(ci);
      if (it == byCountry.end()) continue;
      for (const auto& p : it->second) capitals += p.kind == 0;
      writeGroup(Cp(countries[static_cast<size_t>(ci)].name), it->second);
    }
    site.u8(0);
    site.put_u32_at(0, static_cast<uint32_t>(groups));
    site.put_u32_at(4, static_cast<uint32_t>(placeCount));
    WriteFileBytes(out + "/site.bin", site.data());
    std::printf("site.bin: %zu places (%zu capitals) in %d groups, from %zu rows\n", placeCount, capitals, groups,
                rows);

    // ---- countries ----
    ByteWriter cb;
    cb.i32(0);
    int countryCount = 0;
    auto writeCountry = [&](const std::string& name, const CountryFacts& f, double lat, double lon) {
      cb.cstr(Cp(name));
      cb.cstr(Cp(f.capital));
      cb.cstr(Cp(f.background));
      cb.cstr(Cp(f.overview));
      cb.f32(static_cast<float>(f.population));
      cb.f32(static_cast<float>(f.areaTotal));
      cb.f32(static_cast<float>(f.areaLand));
      cb.f32(static_cast<float>(lat * std::numbers::pi / 180));
      cb.f32(static_cast<float>(lon * std::numbers::pi / 180));
      ++countryCount;
    };
    writeCountry("World", catalog.world(), 0, 0);
    for (int ci : order) {
      const Country& c = countries[static_cast<size_t>(ci)];
      CountryFacts f = c.facts.value_or(CountryFacts{});
      double lat = 0, lon = 0;
      bool haveCentre = false;
      if (c.atlasIndex >= 0) {
        const CountryOutline& co = outlines[static_cast<size_t>(c.atlasIndex)];
        lat = co.centreLat;
        lon = co.centreLon;
        haveCentre = true;
        if (f.areaTotal == 0) f.areaTotal = f.areaLand = std::round(co.area);
      }
      if (f.lat && f.lon) lat = *f.lat, lon = *f.lon, haveCentre = true;
      if (!haveCentre) {
        // Unoutlined territories: centre on their largest place.
        auto it = byCountry.find(ci);
        if (it != byCountry.end() && !it->second.empty()) lat = it->second.front().lat, lon = it->second.front().lon;
      }
      if (f.population == 0) {
        auto it = byCountry.find(ci);
        if (it != byCountry.end())
          for (const auto& p : it->second) f.population += static_cast<double>(p.population);
      }
      writeCountry(c.name, f, lat, lon);
    }
    cb.put_u32_at(0, static_cast<uint32_t>(countryCount));
    WriteFileBytes(out + "/country.bin", cb.data());
    std::printf("country.bin: %d countries (with the world entry), %zu outlined\n", countryCount, outlines.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "geo-tables: %s\n", e.what());
    return 1;
  }
}
