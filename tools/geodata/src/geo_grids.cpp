// Builds the land grids (raw 2049 x 1025 and tiled 4097 x 2049) and the ocean grid
// (4097 x 2049) from the ETOPO5 heights, the Natural Earth land, lake and ice polygons and
// the GSHHG outline of the Caspian Sea.
#include "Args.h"
#include "Bytes.h"
#include "Geometry.h"
#include "GridFiles.h"
#include "Pn2.h"
#include "TopoJson.h"

#include <netcdf.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace geodata;

namespace {

// Bases of the land grid codes, to which a height in metres is added. Plain land at 250 m is 4346,
// a lake surface at 183 m is 20663, and ice-covered land at 2500 m is 39364.
constexpr int kLandBase = 4096;
constexpr int kLakeBase = 20480;
constexpr int kLandAltBase = 36864;
constexpr int16_t kOpenSea = -1;  // 0xFFFF

// ETOPO5: 4320 x 2161 samples, column i at i/12 degrees east.
class Etopo {
 public:
  explicit Etopo(const std::string& path) {
    int nc, var, ndims, dims[NC_MAX_VAR_DIMS];
    if (nc_open(path.c_str(), NC_NOWRITE, &nc) != NC_NOERR) throw std::runtime_error("cannot open " + path);
    if (nc_inq_varid(nc, "ROSE", &var) != NC_NOERR || nc_inq_varndims(nc, var, &ndims) != NC_NOERR || ndims != 2)
      throw std::runtime_error(path + ": no 2-D variable ROSE");
    nc_inq_vardimid(nc, var, dims);
    size_t ny, nx;
    char yname[NC_MAX_NAME + 1];
    // The name of the first dimension is needed to find the latitude axis, whose end values tell
    // whether the rows start in the north or in the south.
    nc_inq_dim(nc, dims[0], yname, &ny);
    nc_inq_dimlen(nc, dims[1], &nx);
    if (nx != 4320 || ny != 2161) throw std::runtime_error(path + ": unexpected ETOPO5 size");
    std::vector<double> ys(ny);
    int yvar;
    if (nc_inq_varid(nc, yname, &yvar) != NC_NOERR || nc_get_var_double(nc, yvar, ys.data()) != NC_NOERR)
      throw std::runtime_error(path + ": no latitude axis");
    northFirst_ = ys.front() > ys.back();
    data_.resize(nx * ny);
    if (nc_get_var_float(nc, var, data_.data()) != NC_NOERR) throw std::runtime_error(path + ": cannot read ROSE");
    nc_close(nc);
  }

  // Bilinear height in metres.
  double at(double lon, double lat) const {
    // Longitudes from -180 to 180 become columns counted eastwards from Greenwich: -180 gives 180
    // * 12 = 2160, and -0.5 gives 359.5 * 12 = 4314.
    double fx = std::fmod(lon + 360.0, 360.0) * 12.0;
    double fy = (northFirst_ ? (90.0 - lat) : (lat + 90.0)) * 12.0;
    fy = std::clamp(fy, 0.0, 2160.0);
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    double tx = fx - x0, ty = fy - y0;
    // The samples have no closing column, so the neighbour of column 4319 is column 0. Rows do not
    // wrap: at the last row both neighbours are the same row.
    int x1 = (x0 + 1) % 4320, y1 = std::min(y0 + 1, 2160);
    x0 %= 4320;
    auto v = [&](int x, int y) { return static_cast<double>(data_[static_cast<size_t>(y) * 4320 + x]); };
    return (v(x0, y0) * (1 - tx) + v(x1, y0) * tx) * (1 - ty) + (v(x0, y1) * (1 - tx) + v(x1, y1) * tx) * ty;
  }

 private:
  std::vector<float> data_;
  bool northFirst_ = true;
};

// Places whose land really lies below sea level; elsewhere land below 1 m is a mismatch
// between the height model and the coastlines and is raised to 1 m.
struct Depression {
  // Limits in degrees, edges included. The floor is the lowest height in metres that BuildGrids
  // keeps inside the rectangle.
  double lon0, lon1, lat0, lat1;
  int floor;
};
constexpr Depression kDepressions[] = {
    {44.0, 56.0, 36.0, 48.0, -140},     // Caspian depression, Karagiye
    {34.9, 36.0, 29.5, 33.5, -430},     // Jordan valley and Dead Sea
    {25.0, 30.0, 28.5, 31.0, -133},     // Qattara
    {88.0, 90.5, 42.0, 43.5, -154},     // Turpan
    {39.5, 43.5, 11.0, 15.0, -155},     // Afar, Danakil, Assal
    {-117.5, -115.0, 32.5, 37.0, -86},  // Death Valley, Salton Trough
    {136.0, 139.0, -30.0, -27.0, -15},  // Lake Eyre
};

const Depression* FindDepression(double lon, double lat) {
  for (const auto& d : kDepressions)
    if (lon >= d.lon0 && lon <= d.lon1 && lat >= d.lat0 && lat <= d.lat1) return &d;
  return nullptr;
}

// Water surfaces of big lakes where the shore estimate is poor (metres above sea level).
struct LakeLevel {
  // Used only in the message for a lake that is not found. The position has to fall on a node of
  // the lake, because LakeSurfaces looks up the lake number there.
  const char* name;
  double lon, lat;
  int surface;
};
constexpr LakeLevel kLakeLevels[] = {
    {"Superior", -87.5, 47.6, 183},
    {"Michigan", -87.0, 43.5, 176},
    {"Huron", -82.3, 44.8, 176},
    {"Erie", -81.2, 42.2, 174},
    {"Ontario", -77.8, 43.6, 75},
    {"Great Bear", -121.0, 66.0, 156},
    {"Great Slave", -114.0, 61.6, 156},
    {"Winnipeg", -97.8, 52.5, 217},
    {"Baikal", 108.0, 53.5, 456},
    {"Ladoga", 31.5, 61.0, 5},
    {"Onega", 35.5, 61.5, 33},
    {"Victoria", 33.0, -1.0, 1134},
    {"Tanganyika", 29.6, -6.5, 773},
    {"Malawi", 34.5, -12.0, 474},
    {"Turkana", 36.0, 3.5, 360},
    {"Titicaca", -69.4, -15.8, 3812},
    {"Issyk-Kul", 77.3, 42.4, 1607},
    {"Dead Sea", 35.5, 31.5, -430},
    {"Van", 42.9, 38.6, 1640},
    {"Urmia", 45.5, 37.7, 1270},
    {"Vanern", 13.2, 58.9, 44},
    {"Nicaragua", -85.4, 11.6, 32},
    {"Qinghai", 100.2, 36.9, 3196},
    {"Albert", 30.9, 1.7, 619},
    {"Great Salt Lake", -112.5, 41.1, 1280},
};
constexpr int kCaspianSurface = -28;

// Outlines as loose segments for the even-odd fill, which needs no ring order. Lakes stay apart
// from each other because each needs its own number and water level; the other layers are merged
// into one list each.
struct Layers {
  std::vector<Segment> land;
  std::vector<std::vector<Segment>> lakes;  // one per lake
  std::vector<Segment> caspian;
  std::vector<Segment> ice;      // glaciers on land
  std::vector<Segment> shelves;  // floating ice
};

void AddRing(const Polyline& ring, std::vector<Segment>& out) {
  CutRing cut = CutAtDateLine(ring);
  for (const auto& p : cut.pieces) AppendSegments(p, out);
  for (const auto& p : cut.closures) AppendSegments(p, out);
}

// Gathers the rings of each feature in one list, so that the even-odd fill leaves holes open. Open
// lines and rings of fewer than three points are skipped. The map makes the areas come out in
// ascending feature order, and that order becomes the lake numbering.
std::vector<std::vector<Segment>> Pn2Areas(const std::string& path) {
  std::map<uint32_t, std::vector<Segment>> byFeature;
  for (const auto& s : ParsePn2(ReadFileBytes(path)))
    if (s.flag >= 1 && s.points.size() >= 3) AddRing(s.points, byFeature[s.feature]);
  std::vector<std::vector<Segment>> out;
  for (auto& [id, segs] : byFeature) out.push_back(std::move(segs));
  return out;
}

std::vector<Segment> CaspianFromShapefile(const std::string& path) {
  SHPHandle shp = SHPOpen(path.c_str(), "rb");
  if (!shp) throw std::runtime_error("cannot open " + path);
  int count = 0, type = 0;
  SHPGetInfo(shp, &count, &type, nullptr, nullptr);
  std::vector<Segment> best;
  double bestArea = 0;
  for (int i = 0; i < count; ++i) {
    SHPObject* o = SHPReadObject(shp, i);
    if (!o) continue;
    // Candidates are shapes whose bounding box holds the point 50.5 E, 42 N; among them the one
    // with the largest area is kept.
    if (o->nVertices > 0 && o->dfXMin <= 50.5 && o->dfXMax >= 50.5 && o->dfYMin <= 42.0 && o->dfYMax >= 42.0) {
      std::vector<Segment> segs;
      double area = 0;
      for (int p = 0; p < o->nParts; ++p) {
        // A part ends where the next one starts, the last one at the vertex count.
        int a = o->panPartStart[p], b = p + 1 < o->nParts ? o->panPartStart[p + 1] : o->nVertices;
        Polyline ring;
        for (int k = a; k < b; ++k) ring.push_back({o->padfX[k], o->padfY[k]});
        // The absolute value makes the sum independent of the direction in which a ring is drawn.
        area += std::fabs(RingArea(ring));
        AddRing(ring, segs);
      }
      if (area > bestArea) {
        bestArea = area;
        best = std::move(segs);
      }
    }
    // Each object read is owned here and must be released, whether or not it was a candidate.
    SHPDestroyObject(o);
  }
  SHPClose(shp);
  // Also catches the case without a candidate, where the area is still 0.
  if (bestArea < 30) throw std::runtime_error(path + ": Caspian Sea outline not found");
  return best;
}

// Masks of width * height nodes, stored row by row, so a node is at row * width + column. The
// layers may overlap; BuildGrids decides which one wins.
struct Classified {
  int width, height;
  std::vector<uint8_t> land, caspian, ice, shelf;
  std::vector<int32_t> lake;  // lake number + 1, 0 = none
};

Classified Classify(const Layers& L, int W, int H) {
  Classified c{W, H, {}, {}, {}, {}, {}};
  size_t n = static_cast<size_t>(W) * H;
  c.land.assign(n, 0);
  c.caspian.assign(n, 0);
  c.ice.assign(n, 0);
  c.shelf.assign(n, 0);
  c.lake.assign(n, 0);
  // Makes a span callback that flips the nodes from c0 to c1, both included. A node covered twice
  // returns to 0, so spans must be toggled rather than set.
  auto xorInto = [&](std::vector<uint8_t>& m) {
    return [&m, W](int row, int c0, int c1) {
      for (int k = c0; k <= c1; ++k) m[static_cast<size_t>(row) * W + k] ^= 1;
    };
  };
  FillEvenOdd(L.land, W, H, xorInto(c.land));
  FillEvenOdd(L.caspian, W, H, xorInto(c.caspian));
  FillEvenOdd(L.ice, W, H, xorInto(c.ice));
  FillEvenOdd(L.shelves, W, H, xorInto(c.shelf));
  for (size_t k = 0; k < L.lakes.size(); ++k) {
    // Each lake is filled in a mask of its own, since lake numbers cannot be toggled like bits.
    // Only the rows the fill reported are then scanned; a row listed twice does no harm. Where
    // lakes overlap, the later number replaces the earlier one.
    std::vector<uint8_t> m(n, 0);
    std::vector<int> rows;
    FillEvenOdd(L.lakes[k], W, H, [&](int row, int c0, int c1) {
      for (int i = c0; i <= c1; ++i) m[static_cast<size_t>(row) * W + i] ^= 1;
      rows.push_back(row);
    });
    for (int row : rows)
      for (int i = 0; i < W - 1; ++i) {
        size_t p = static_cast<size_t>(row) * W + i;
        if (m[p]) c.lake[p] = static_cast<int32_t>(k + 1);
      }
  }
  // The last column is the first meridian again.
  for (int j = 0; j < H; ++j) {
    size_t a = static_cast<size_t>(j) * W, b = a + W - 1;
    c.land[b] = c.land[a];
    c.caspian[b] = c.caspian[a];
    c.ice[b] = c.ice[a];
    c.shelf[b] = c.shelf[a];
    c.lake[b] = c.lake[a];
  }
  return c;
}

// Dividing by W - 1 puts the first column at -180 and the last at +180 degrees. With 4097 columns,
// column 2048 is longitude 0. Lat runs likewise from +90 in the first row to -90 in the last.
double Lon(int i, int W) { return -180.0 + i * 360.0 / (W - 1); }
double Lat(int j, int H) { return 90.0 - j * 180.0 / (H - 1); }

bool IsCaspian(const Classified& c, size_t p, double lon, double lat) {
  // Natural Earth counts the Caspian as sea: every non-land node of its basin is the lake.
  return c.caspian[p] || (!c.land[p] && lon > 45 && lon < 56 && lat > 35 && lat < 48);
}

// Water surface of every lake, from the land around it at the finer grid.
std::vector<int> LakeSurfaces(const Classified& c, const Etopo& etopo, size_t lakeCount) {
  const int W = c.width, H = c.height;
  std::vector<std::vector<float>> shore(lakeCount), own(lakeCount);
  // The first and last rows are left out so that the neighbours above and below always exist.
  for (int j = 1; j < H - 1; ++j)
    for (int i = 0; i < W - 1; ++i) {
      size_t p = static_cast<size_t>(j) * W + i;
      int32_t L = c.lake[p];
      if (!L) continue;
      double e = etopo.at(Lon(i, W), Lat(j, H));
      own[L - 1].push_back(static_cast<float>(e));
      const int di[4] = {1, -1, 0, 0}, dj[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        // Wraps over W - 1 columns to pass over the repeated last one: west of column 0 lies
        // column 4095 in a grid 4097 wide.
        int ii = (i + di[k] + (W - 1)) % (W - 1), jj = j + dj[k];
        size_t q = static_cast<size_t>(jj) * W + ii;
        if (c.land[q] && !c.lake[q]) shore[L - 1].push_back(static_cast<float>(etopo.at(Lon(ii, W), Lat(jj, H))));
      }
    }
  std::vector<int> surface(lakeCount, 0);
  for (size_t k = 0; k < lakeCount; ++k) {
    // The low end of the shore heights stands for the water level, as banks rise above it: of 40
    // samples, index 4, the fifth lowest, is taken. A lake without land neighbours uses the median
    // of the heights at its own nodes, and one without samples stays at 0.
    auto& v = shore[k].empty() ? own[k] : shore[k];
    if (v.empty()) continue;
    size_t q = shore[k].empty() ? v.size() / 2 : v.size() / 10;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(q), v.end());
    surface[k] = static_cast<int>(std::lround(v[q]));
  }
  for (const auto& t : kLakeLevels) {
    // Rounds the table position to the nearest node. For Baikal on the 4097 x 2049 grid, 288 *
    // 4096 / 360 gives column 3277 and 36.5 * 2048 / 180 gives row 415.
    int i = static_cast<int>(std::lround((t.lon + 180) * (W - 1) / 360.0));
    int j = static_cast<int>(std::lround((90 - t.lat) * (H - 1) / 180.0));
    int32_t L = c.lake[static_cast<size_t>(j) * W + i];
    if (!L) {
      std::fprintf(stderr, "geo-grids: lake %s not found at its table position\n", t.name);
      continue;
    }
    // Written after the estimates, so the table value replaces them.
    surface[L - 1] = t.surface;
  }
  return surface;
}

struct Built {
  Grid16 land;
  Grid16 ocean;
};

// Gives each node a land code and an ocean depth. The order of the tests is the priority: Caspian,
// lake, land, floating ice, open sea. Lakes must come before land, or a lake node that is also set
// in the land mask would be coded as land. The surfaces are indexed by lake number, so they must
// come from the same lake list as the classification.
Built BuildGrids(const Classified& c, const Etopo& etopo, const std::vector<int>& lakeSurface) {
  const int W = c.width, H = c.height;
  Built b;
  b.land = {W, H, std::vector<int16_t>(static_cast<size_t>(W) * H)};
  b.ocean = {W, H, std::vector<int16_t>(static_cast<size_t>(W) * H)};
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) {
      size_t p = static_cast<size_t>(j) * W + i;
      double lon = Lon(i, W), lat = Lat(j, H);
      int e = static_cast<int>(std::lround(etopo.at(lon, lat)));
      int code;
      int16_t depth = 0;
      const Depression* dep = FindDepression(lon, lat);
      if (IsCaspian(c, p, lon, lat)) {
        code = kLakeBase + kCaspianSurface;
      } else if (c.lake[p]) {
        int s = lakeSurface[c.lake[p] - 1];
        // Only a listed depression may have water below sea level: -430 stays in the Dead Sea box,
        // while -5 elsewhere becomes 0.
        s = dep ? std::max(s, dep->floor) : std::max(s, 0);
        code = kLakeBase + s;
      } else if (c.land[p]) {
        // A height of -12 becomes 1 outside the depressions but stays -12 in the Qattara box,
        // giving codes 4097 and 4084.
        int alt = dep ? std::max(e, dep->floor) : std::max(e, 1);
        alt = std::min(alt, 12287);
        code = (c.ice[p] ? kLandAltBase : kLandBase) + alt;
      } else if (c.shelf[p]) {
        // Floating ice: drawn as land at a typical freeboard where the model has sea floor.
        code = kLandAltBase + std::clamp(e, 30, 12287);
      } else {
        code = 0xFFFF;
        // Open sea is at least 1 m deep, so a depth of 0 in the ocean grid means that the node is
        // not open sea.
        depth = static_cast<int16_t>(std::clamp(e, -16384, -1));
      }
      // Codes above 32767 do not fit a signed sample, so their 16 bits are kept as they are: 36894
      // is stored as -28642.
      b.land.samples[p] = static_cast<int16_t>(static_cast<uint16_t>(code));
      b.ocean.samples[p] = depth;
    }
  return b;
}

void Report(const char* what, const Grid16& g) { std::printf("%s: %d x %d\n", what, g.width, g.height); }

}  // namespace

int main(int argc, char** argv) {
  // Failures in reading, building or writing arrive here as exceptions and end the program with
  // status 1. Output files written before the failure remain.
  try {
    Args a(argc, argv);
    Etopo etopo(a.get("etopo"));
    Layers L;
    {
      Topology land = LoadTopology(a.get("land"), "land");
      for (const auto& g : land.geometries)
        for (const auto& poly : g.polygons)
          for (const auto& ring : poly) AddRing(RingPoints(land, ring), L.land);
    }
    L.lakes = Pn2Areas(a.get("lakes"));
    L.caspian = CaspianFromShapefile(a.get("gshhs"));
    for (auto& s : Pn2Areas(a.get("glaciers"))) L.ice.insert(L.ice.end(), s.begin(), s.end());
    for (auto& s : Pn2Areas(a.get("shelves"))) L.shelves.insert(L.shelves.end(), s.begin(), s.end());

    const std::string out = a.get("out");
    Classified fine = Classify(L, 4097, 2049);
    // Levels are worked out once on the fine grid and used for both sizes, so a lake has the same
    // height in each. This works because both classifications number the lakes from the same list.
    std::vector<int> surfaces = LakeSurfaces(fine, etopo, L.lakes.size());
    Built big = BuildGrids(fine, etopo, surfaces);
    WriteFileBytes(out + "/globe16384.lan", EncodeTiledGrid(big.land));
    WriteFileBytes(out + "/globe04096.oce", EncodeRawGrid(big.ocean));
    Report("globe16384.lan (tiled)", big.land);
    Report("globe04096.oce", big.ocean);

    Classified coarse = Classify(L, 2049, 1025);
    // Only the land half of this result is written; the ocean grid exists in the fine size alone.
    Built small = BuildGrids(coarse, etopo, surfaces);
    WriteFileBytes(out + "/globe02048.lan", EncodeRawGrid(small.land));
    Report("globe02048.lan", small.land);
    std::printf("lakes: %zu\n", L.lakes.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "geo-grids: %s\n", e.what());
    return 1;
  }
}
