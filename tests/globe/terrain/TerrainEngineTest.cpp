#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "TerrainFixture.h"
#include "globe/land/ElevationSource.h"
#include "globe/terrain/LandHeights.h"
#include "globe/terrain/TerrainEngine.h"
#include "globe/terrain/TerrainGrid.h"

namespace globe {
namespace {

using testing::Capture;
using testing::Mesh;
using testing::ViewFrom;
constexpr float kPi = std::numbers::pi_v<float>;

TEST(TerrainGrid, VirtualGridFromTheLandGrid) {
  struct Case {
    int32_t cellsAcross, cellsDown;
    int shift;
    int32_t columns, rows;
    int levels;
  } cases[] = {
      {2048, 1024, 1, 4097, 2049, 9},     // shipped raw grid
      {4096, 2048, 1, 8193, 4097, 10},    // still doubled only
      {8192, 4096, 2, 32769, 16385, 12},  // wider data is quadrupled
      {16384, 8192, 2, 65537, 32769, 13}, {512, 256, 1, 1025, 513, 7},
  };
  for (const Case& c : cases) {
    const TerrainGrid g = TerrainGrid::Make(400.1, c.cellsAcross, c.cellsDown);
    EXPECT_EQ(g.shift, c.shift) << c.cellsAcross;
    EXPECT_EQ(g.columns, c.columns) << c.cellsAcross;
    EXPECT_EQ(g.rows, c.rows) << c.cellsAcross;
    EXPECT_EQ(g.levels, c.levels) << c.cellsAcross;
    // The coarsest level has 16 x 8 nodes, the finest windows 128 x 64.
    EXPECT_EQ(g.WindowCellsAcross(g.levels - 1), 16);
    EXPECT_EQ(g.WindowCellsDown(g.levels - 1), 8);
    EXPECT_EQ(g.WindowCellsAcross(0), 128);
    EXPECT_EQ(g.WindowCellsDown(0), 64);
  }
  const TerrainGrid shipped = TerrainGrid::Make(400.1, 2048, 1024);
  EXPECT_NEAR(shipped.spacing, 0.0977, 1e-4);
  // Column 0 at azimuth 0, row 0 at the south pole.
  const Vector3 south = shipped.Direction(0, 0),
                east = shipped.Direction(shipped.halvesAcross / 4, shipped.halvesDown / 2);
  EXPECT_NEAR(south.y, -1, 1e-6);
  EXPECT_NEAR(east.z, 1, 1e-6);
}

// Bands halve the columns towards the poles: nodes stay about as wide on the ground as they
// are high, a child row has its parent's band or one more, neighbouring rows differ by one at
// most, and no node is wider than a coarsest node (its batch tile).
TEST(TerrainGrid, LatitudeBands) {
  struct Grid {
    int32_t across, down;
    int squareLevels;
  };
  for (const auto& [across, down, square] : {Grid{2048, 1024, 1}, Grid{512, 256, 1}, Grid{8192, 4096, 3}}) {
    const TerrainGrid g = TerrainGrid::Make(400.1, across, down, square);
    const int bandLimit = g.levels - square;  // a level's widest band is bandLimit - level
    for (int level = 0; level < g.levels; ++level) {
      const int32_t cell = g.CellHalves(level);
      for (int32_t hy = 0; hy < g.halvesDown; hy += cell) {
        const int b = g.RowBand(level, hy);
        const std::string what =
            std::to_string(across) + " level " + std::to_string(level) + " row " + std::to_string(hy / cell);
        ASSERT_LE(b, std::max(bandLimit - level, 0)) << what;
        EXPECT_EQ(g.NodeWidth(level, hy), cell << b);
        if (hy + cell < g.halvesDown) {
          EXPECT_LE(std::abs(g.RowBand(level, hy + cell) - b), 1) << what;
        }
        if (level > 0)
          for (int32_t child : {hy, hy + cell / 2}) {
            const int c = g.RowBand(level - 1, child);
            EXPECT_TRUE(c == b || c == b + 1) << what;
          }
        // Ground width over height at the row's widest (equator-side) edge.
        const int32_t edge = hy + cell <= g.halvesDown / 2 ? hy + cell : hy;
        const double ratio = std::ldexp(std::sin(g.Polar(edge)), b);
        EXPECT_LE(ratio, 1.0) << what;
        if (b < bandLimit - level) {
          EXPECT_GE(ratio, 0.5) << what;
        }
      }
    }
  }
  // The shipped grid's finest rows: bands start at 60, 75.5 and 82.8 degrees of latitude.
  const TerrainGrid g = TerrainGrid::Make(400.1, 2048, 1024);
  auto bandAt = [&](double latitude) {
    const int32_t hy = int32_t((latitude + 90) / 180 * g.halvesDown) & ~1;
    return g.RowBand(0, hy);
  };
  const std::pair<double, int> cases[] = {{0, 0},  {59, 0},  {61, 1}, {-61, 1}, {75, 1},
                                          {76, 2}, {-76, 2}, {82, 2}, {84, 3},  {89.9, 8}};
  for (const auto& [latitude, band] : cases) EXPECT_EQ(bandAt(latitude), band) << latitude;
}

TEST(TerrainGrid, MinimumErrorAndThreshold) {
  const TerrainGrid g = TerrainGrid::Make(400.1, 2048, 1024);
  // 2^i / sqrt(amp x 0.01) + sagitta over 2^i samples / amp + 5.
  EXPECT_NEAR(MinimumError(0, 100, g), 1 + 0.01876 + 5, 0.01);
  EXPECT_NEAR(MinimumError(0, 1, g), 10 + 1.876 + 5, 0.01);
  EXPECT_NEAR(MinimumError(3, 100, g), 8 + 1.201 + 5, 0.01);
  EXPECT_NEAR(MinimumError(8, 100, g), 256 + 122590 / 100.0 + 5, 0.5);
  // The whole-globe levels: still growing with the level (nested errors), held at 65535.
  for (int i = 1; i < g.levels; ++i) EXPECT_GT(MinimumError(i, 100, g), MinimumError(i - 1, 100, g)) << i;
  EXPECT_EQ(MinimumError(11, 1, g), 65535);
  // T = sqrt(0.00099 / s x d^2) x 5000 / (233.3 max(cell, 1)).
  EXPECT_EQ(RefineThreshold(100.0f * 100.0f, 1e-3f, 0.5), uint16_t(std::lround(std::sqrt(0.99) * 100 * 5000 / 233.3)));
  EXPECT_EQ(RefineThreshold(100.0f * 100.0f, 1e-3f, 4.0), uint16_t(std::lround(std::sqrt(0.99) * 100 * 5000 / 933.2)));
  // A great distance at amplification 1 is held at 65535.
  EXPECT_EQ(RefineThreshold(1e6f * 1e6f, 1e-5f, 0.1), 65535);
}

class TerrainEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_ = testing::FixtureGrid();
    testing::WriteRawGrid(dir_.File("raw.lan"), testing::kFixtureW, testing::kFixtureH, grid_);
    ASSERT_TRUE(land_.Open(dir_.File("raw.lan")));
  }
  std::unique_ptr<TerrainEngine> Engine(bool horizon = true) {
    TerrainEngine::Options o;
    o.horizonCulling = horizon;
    return TerrainEngine::Create(&land_, o);
  }

  testing::TempDir dir_;
  std::vector<uint16_t> grid_;
  ElevationSource land_;
};

struct Camera {
  float lon, lat, dist;
};
// Whole globe, close-ups over ridges, the poles, the longitude seam and low grazing views.
const Camera kCameras[] = {
    {0.3f, 0.2f, 250},
    {-2.0f, 0.9f, 90},
    {1.0f, -0.4f, 70},
    {3.1f, 0.0f, 66},
    {-3.1f, 0.5f, 64.5f},
    {0.0f, 1.55f, 68},
    {2.0f, -1.5f, 66},
    {-1.2f, -0.2f, 64.2f},
    {0.5f, 0.5f, 64.05f},
    {-0.7f, 1.2f, 65},
    // Close over the band edges at 60, 75.5 and 82.8 degrees, and next to a pole.
    {0.2f, 1.05f, 64.3f},
    {-1.0f, -1.32f, 64.5f},
    {2.5f, 1.445f, 64.2f},
    {1.7f, -1.55f, 64.1f},
};

// Every edge of the closed surface must be shared by exactly two triangles running it in
// opposite directions: a crack or a T-junction leaves an edge unmatched.
void ExpectWatertight(const Mesh& mesh, const std::string& what) {
  using Key = std::tuple<float, float, float>;
  std::map<std::pair<Key, Key>, int> edges;
  for (const auto& t : mesh.triangles) {
    // Triangles along a pole row collapse onto the axis.
    if (Vec3LengthSq(Vec3Cross(t[1] - t[0], t[2] - t[0])) == 0) continue;
    for (int k = 0; k < 3; ++k) {
      const Vector3 &a = t[size_t(k)], &b = t[size_t((k + 1) % 3)];
      if (a.x == 0 && a.z == 0 && b.x == 0 && b.z == 0) continue;
      ++edges[{Key{a.x, a.y, a.z}, Key{b.x, b.y, b.z}}];
    }
  }
  int unmatched = 0;
  for (const auto& [e, n] : edges) {
    auto back = edges.find({e.second, e.first});
    if (n != 1 || back == edges.end() || back->second != 1) ++unmatched;
  }
  EXPECT_EQ(unmatched, 0) << what << ": " << edges.size() << " edges";
}

TEST_F(TerrainEngineTest, NoCracksAcrossLevelsWindowsAndTheSeam) {
  auto engine = Engine(/*horizon=*/false);
  ASSERT_TRUE(engine);
  for (const Camera& c : kCameras) {
    const auto v = ViewFrom(c.lon, c.lat, c.dist);
    engine->Update(v.world, v.eye, nullptr);
    const Mesh mesh = Capture(*engine);
    ASSERT_TRUE(mesh.indicesInRange);
    EXPECT_GT(mesh.triangles.size(), 16u * 8 * 4);
    ExpectWatertight(mesh, std::to_string(c.lon) + "," + std::to_string(c.lat) + "," + std::to_string(c.dist));
  }
}

// Tiles finer than the coarsest: asked for only where their texels are still larger than a
// pixel, used where ready (the parent's tile stands in elsewhere), every batch's vertices
// inside its tile, and the surface still closed.
TEST_F(TerrainEngineTest, FinerTilesWhereTheyShowWithParentsStandingIn) {
  TerrainEngine::Options o;
  o.horizonCulling = false;
  o.pixelsPerRadianWithoutFrustum = 768;
  constexpr int kFinest = 2;
  // As the globe sets it up: the polar bands begin below the finest tile level.
  o.squareLevels = kFinest + 1;
  auto engine = TerrainEngine::Create(&land_, o);
  ASSERT_TRUE(engine);
  std::set<std::tuple<int, int, int>> asked;
  // Sentinels: the engine only hands textures on. Odd columns of level 2 are never ready.
  engine->SetTileTextures(
      [&](int level, int row, int column) -> gfx::Texture* {
        asked.insert({level, row, column});
        if (level == 2 && (column & 1)) return nullptr;
        return reinterpret_cast<gfx::Texture*>(uintptr_t(1) +
                                               (uintptr_t(level) << 24 | uintptr_t(row) << 12 | uintptr_t(column)));
      },
      kFinest);
  auto checkBatches = [&](const std::string& what) {
    engine->Emit([&](const TerrainBatch& b) {
      const auto id = reinterpret_cast<uintptr_t>(b.texture) - 1;
      const int level = int(id >> 24), row = int(id >> 12 & 0xFFF), column = int(id & 0xFFF);
      ASSERT_LE(level, kFinest) << what;
      EXPECT_FALSE(level == 2 && (column & 1)) << what;
      const double across = 16 << level, down = 8 << level;
      for (size_t k = 0; k < b.vertexCount; ++k) {
        const TerrainVertex& v = b.vertices[k];
        // Texture coordinates: the vertex's place inside the tile (v runs north to south).
        const Vector3 d = Vec3Normalize(v.position);
        const double polar = std::atan2(std::hypot(double(d.x), double(d.z)), -double(d.y)) / kPi * down;
        EXPECT_TRUE(polar >= row - 1e-3 && polar <= row + 1 + 1e-3) << what << " row " << row << " at " << polar;
        EXPECT_NEAR(v.v0, 1 + 1.0 / 512 - (polar - row), 2e-3) << what;
        if (std::fabs(d.y) > 0.9999f) continue;
        double az = std::atan2(double(d.z), double(d.x)) / (2 * kPi) * across;
        if (az < column - 1) az += across;
        EXPECT_TRUE(az >= column - 1e-3 && az <= column + 1 + 1e-3) << what << " column " << column << " at " << az;
        EXPECT_NEAR(v.u0, 1.0 / 512 + (az - column), 2e-3) << what;
      }
    });
  };
  const auto far = ViewFrom(0.3f, 0.2f, 250);
  engine->Update(far.world, far.eye, nullptr);
  checkBatches("far");
  EXPECT_EQ(engine->FineBatches(), 0u);
  for (const auto& key : asked) EXPECT_EQ(std::get<0>(key), 0);

  for (const Camera& c :
       {Camera{-2.0f, 0.9f, 66}, Camera{0.5f, 0.5f, 64.2f}, Camera{3.1f, 0.0f, 65}, Camera{1.0f, -1.33f, 64.3f}}) {
    const std::string what = std::to_string(c.lon) + "," + std::to_string(c.lat) + "," + std::to_string(c.dist);
    asked.clear();
    const auto v = ViewFrom(c.lon, c.lat, c.dist);
    engine->Update(v.world, v.eye, nullptr);
    checkBatches(what);
    EXPECT_GT(engine->FineBatches(), 0u) << what;
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const auto& k) { return std::get<0>(k) == 2; })) << what;
    ExpectWatertight(Capture(*engine), what);
  }
}

TEST_F(TerrainEngineTest, CloseViewsReachTheFinestLevel) {
  auto engine = Engine();
  const auto far = ViewFrom(0.5f, 0.5f, 250);
  engine->Update(far.world, far.eye, &far.frustum);
  // 30 km above the amplified ground.
  const auto near = ViewFrom(0.5f, 0.5f, TerrainEngine::kRadius + engine->HeightScaled(0.5f, 0.5f) + 0.3f);
  const size_t farTriangles = Capture(*engine).triangles.size();
  engine->Update(near.world, near.eye, &near.frustum);
  const Mesh close = Capture(*engine);
  int finest = -1;
  for (int i = 0; i < engine->LevelCount() && finest < 0; ++i) {
    const TerrainLevel& l = engine->Level(i);
    for (size_t s = 0; s < l.SlotCount(); ++s)
      if (l.Node(s)[kWordFlags] & (kFlagQuadrants | kFlagEdges)) {
        finest = i;
        break;
      }
  }
  EXPECT_LE(finest, 1);
  EXPECT_GT(close.triangles.size(), 0u);
  EXPECT_NE(close.triangles.size(), farTriangles);
}

TEST_F(TerrainEngineTest, RefinementIsNestedOverRandomCameras) {
  auto engine = Engine();
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> lon(-kPi, kPi), lat(-1.5f, 1.5f), dist(64.0f, 400.0f);
  for (int n = 0; n < 25; ++n) {
    const auto v = ViewFrom(lon(rng), lat(rng), dist(rng));
    engine->Update(v.world, v.eye, &v.frustum);
    const TerrainGrid& g = engine->Grid();
    for (int i = 0; i + 1 < engine->LevelCount(); ++i) {
      const TerrainLevel &level = engine->Level(i), &parent = engine->Level(i + 1);
      for (int32_t b = 0; b < level.CellsDown(); ++b) {
        const int32_t hy = level.OriginY() + b * level.Cell(), width = g.NodeWidth(i, hy);
        for (int32_t a = 0; a < level.CellsAcross() * level.Cell(); a += level.Cell()) {
          const int32_t hx = level.Wrap(level.OriginX() + a);
          if (hx % width || !level.HoldsNode(hx, hy)) continue;
          const NodeRecord& rec = level.Node(level.Slot(hx, hy));
          TerrainEngine::ParentLink link;
          ASSERT_TRUE(engine->Parent(i, hx, hy, &link));
          ASSERT_TRUE(parent.HoldsNode(link.hx, link.hy)) << i;
          // The parent spans the node; a merged quadrant spans the parent's width.
          const int32_t parentWidth = g.NodeWidth(i + 1, link.hy);
          ASSERT_TRUE(hx >= link.hx && hx + width <= link.hx + parentWidth) << i;
          ASSERT_TRUE(hy >= link.hy && hy + level.Cell() <= link.hy + parent.Cell()) << i;
          EXPECT_EQ(link.merged, width == parentWidth) << i;
          const NodeRecord& up = parent.Node(parent.Slot(link.hx, link.hy));
          const int q = link.quadrant;
          // Errors nest: a parent's subtree word bounds its children's.
          EXPECT_GE(up[q], rec[kWordSubtree]) << "level " << i;
          EXPECT_GE(up[kWordSubtree], up[q]);
          // A refined node implies a refined parent.
          if (rec[kWordFlags] & (kFlagQuadrants | kFlagEdges)) {
            EXPECT_TRUE(up[kWordFlags] & (1 << q)) << "level " << i << " node " << hx << "," << hy;
          }
        }
      }
    }
  }
}

// Close to the ground at high latitudes the polar bands keep the finest triangles from turning
// into slivers (without them a node at 78 degrees is five times higher than wide).
TEST_F(TerrainEngineTest, PolarBandsKeepTrianglesWhole) {
  auto engine = Engine();
  for (const float latitude : {1.33f, -1.36f, 1.1f}) {
    const auto v = ViewFrom(0.4f, latitude, TerrainEngine::kRadius + engine->HeightScaled(0.4f, latitude) + 0.3f);
    engine->Update(v.world, v.eye, &v.frustum);
    const Mesh mesh = Capture(*engine);
    const Vector3 nadir = Vec3Normalize(Vec3TransformNormal(v.eye, MatrixTranspose(v.world)));
    size_t near = 0;
    float worst = 0;
    for (const auto& t : mesh.triangles) {
      if (Vec3Dot(Vec3Normalize(t[0] + t[1] + t[2]), nadir) < std::cos(0.02f)) continue;
      ++near;
      float lo = 1e9f, hi = 0;
      for (int k = 0; k < 3; ++k) {
        const float len = Vec3Length(t[size_t(k)] - t[size_t((k + 1) % 3)]);
        lo = std::min(lo, len);
        hi = std::max(hi, len);
      }
      worst = std::max(worst, hi / lo);
    }
    EXPECT_GT(near, 20u) << latitude;
    EXPECT_LT(worst, 3.0f) << latitude;
  }
}

TEST_F(TerrainEngineTest, BatchesReuseVerticesAndFaceOutwards) {
  auto engine = Engine();
  const auto v = ViewFrom(1.0f, -0.4f, 70);
  engine->Update(v.world, v.eye, &v.frustum);
  const Mesh mesh = Capture(*engine);
  EXPECT_EQ(mesh.duplicateVertices, 0u);
  EXPECT_LE(mesh.batches, 16u * 8);
  EXPECT_GT(mesh.batches, 0u);
  EXPECT_EQ(mesh.batches, engine->Batches());
  EXPECT_EQ(mesh.triangles.size(), engine->Triangles());
  // Same turn as the patch mesh's (south-west, north-west, north-east) triangles.
  const TerrainGrid& g = engine->Grid();
  const Vector3 a = g.Direction(100, 100), b = g.Direction(100, 104), c = g.Direction(104, 104);
  const float reference = Vec3Dot(Vec3Cross(b - a, c - a), a);
  int wrong = 0;
  for (const auto& t : mesh.triangles) {
    if ((t[0].x == 0 && t[0].z == 0) || (t[1].x == 0 && t[1].z == 0) || (t[2].x == 0 && t[2].z == 0)) continue;
    const Vector3 n = Vec3Cross(t[1] - t[0], t[2] - t[0]);
    if (Vec3LengthSq(n) > 0 && (Vec3Dot(n, t[0]) > 0) != (reference > 0)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(TerrainEngineTest, CullingDropsWhatCannotBeSeen) {
  auto culled = Engine(), open = Engine(/*horizon=*/false);
  const auto v = ViewFrom(0.2f, 0.1f, 70);
  culled->Update(v.world, v.eye, &v.frustum);
  open->Update(v.world, v.eye, nullptr);
  const Mesh seen = Capture(*culled), all = Capture(*open);
  EXPECT_LT(seen.triangles.size() * 2, all.triangles.size());
  // Looking away from the globe, nothing is drawn.
  testing::TestView away = ViewFrom(0.2f, 0.1f, 250);
  away.frustum.Update(MatrixLookAtLH(away.eye, away.eye * 2, {0, 1, 0}));
  culled->Update(away.world, away.eye, &away.frustum);
  EXPECT_EQ(Capture(*culled).triangles.size(), 0u);
  EXPECT_EQ(culled->Batches(), 0u);
}

TEST_F(TerrainEngineTest, RecentredWindowsMatchAFreshEngine) {
  auto moved = Engine(), fresh = Engine();
  const auto start = ViewFrom(0.4f, 0.3f, 64.3f), end = ViewFrom(0.47f, 0.37f, 64.3f);
  moved->Update(start.world, start.eye, &start.frustum);
  moved->Update(end.world, end.eye, &end.frustum);
  fresh->Update(end.world, end.eye, &end.frustum);
  const Mesh a = Capture(*moved), b = Capture(*fresh);
  ASSERT_EQ(a.triangles.size(), b.triangles.size());
  for (size_t k = 0; k < a.triangles.size(); ++k) ASSERT_EQ(a.triangles[k], b.triangles[k]) << k;
  for (int i = 0; i < moved->LevelCount(); ++i) {
    EXPECT_EQ(moved->Level(i).OriginX() % moved->Grid().halvesAcross,
              fresh->Level(i).OriginX() % fresh->Grid().halvesAcross);
    EXPECT_EQ(moved->Level(i).OriginY(), fresh->Level(i).OriginY());
  }
}

// Start-up: one window is filled per frame, coarsest first; once all are in, the surface is the
// one an engine filling them all at once draws.
TEST_F(TerrainEngineTest, WindowsFillOneLevelPerFrame) {
  TerrainEngine::Options o;
  o.fillWindowsOverFrames = true;
  auto staged = TerrainEngine::Create(&land_, o);
  auto direct = Engine();
  const auto v = ViewFrom(0.5f, 0.5f, 64.3f);
  std::vector<int> windowed;
  for (int i = staged->LevelCount() - 1; i >= 0; --i)
    if (!staged->Level(i).Whole()) windowed.push_back(i);
  ASSERT_GE(windowed.size(), 2u);
  for (size_t frame = 0; frame < windowed.size(); ++frame) {
    staged->Update(v.world, v.eye, &v.frustum);
    for (size_t k = 0; k < windowed.size(); ++k)
      EXPECT_EQ(staged->Level(windowed[k]).Placed(), k <= frame) << "frame " << frame << " level " << windowed[k];
    // Levels not filled yet hold nothing, so nothing is drawn from them.
    const TerrainLevel& finest = staged->Level(0);
    EXPECT_EQ(finest.HoldsVertex(finest.OriginX(), finest.OriginY()), frame + 1 == windowed.size());
  }
  direct->Update(v.world, v.eye, &v.frustum);
  const Mesh a = Capture(*staged), b = Capture(*direct);
  ASSERT_EQ(a.triangles.size(), b.triangles.size());
  for (size_t k = 0; k < a.triangles.size(); ++k) ASSERT_EQ(a.triangles[k], b.triangles[k]) << k;
}

TEST_F(TerrainEngineTest, ReliefScaleFollowsTheLevelCount) {
  // 512 land cells: 1024 virtual columns (shift 1) in 7 levels, K = 10000 / sqrt(2^6); the
  // shipped 4096-cell grid's 10 levels give 10000 / sqrt(2^9), about 442.
  auto engine = Engine();
  ASSERT_EQ(engine->LevelCount(), 7);
  EXPECT_FLOAT_EQ(engine->ReliefScale(), 1250.0f);
}

TEST_F(TerrainEngineTest, HeightQueries) {
  auto engine = Engine();
  const LandHeights land(&land_, engine->AltitudeScale());
  const auto v = ViewFrom(0.4f, 0.3f, 64.3f);
  engine->Update(v.world, v.eye, &v.frustum);
  const int32_t w = testing::kFixtureW, h = testing::kFixtureH;
  auto lonOf = [&](double c) { return float(c / (w - 1) * 2 * std::numbers::pi - std::numbers::pi); };
  auto latOf = [&](double r) { return float(r / (h - 1) * std::numbers::pi - std::numbers::pi / 2); };
  // Exact at land samples anywhere (coarse levels hold every 2nd..64th sample exactly).
  for (int32_t c : {0, 64, 128, 256, 384, 448})
    for (int32_t r : {0, 32, 64, 128, 192, 256}) {
      EXPECT_NEAR(engine->Height(lonOf(c), latOf(r)), land.Height(lonOf(c), latOf(r)), 0.5f) << c << "," << r;
    }
  // Near the focus the finest level interpolates the land samples bilinearly.
  const GridPoint focus = LandGridPoint(0.4f, 0.3f, w, h);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> off(-1.5, 1.5);
  for (int n = 0; n < 40; ++n) {
    const float lon = lonOf(focus.column + off(rng)), lat = latOf(focus.row + off(rng));
    EXPECT_NEAR(engine->Height(lon, lat), land.Height(lon, lat), 1.0f);
    EXPECT_NEAR(engine->HeightScaled(lon, lat), engine->Height(lon, lat) * 100e-5f, 1e-4f);
  }
  // Longitude pi is the last column, which repeats the first.
  EXPECT_EQ(engine->Height(kPi, 0.3f), engine->Height(-kPi, 0.3f));
  EXPECT_NEAR(engine->Height(kPi, latOf(128)), land.Height(kPi, latOf(128)), 0.5f);
}

TEST_F(TerrainEngineTest, TiledAndRawFilesDrawTheSameSurface) {
  testing::TiledOptions opt;
  opt.levels = 9;
  opt.blocksX = 1;
  opt.blocksY = 1;
  testing::WriteTiledGrid(dir_.File("tiled.lan"), testing::kFixtureW, testing::kFixtureH, grid_, opt);
  ElevationSource tiled;
  ASSERT_TRUE(tiled.Open(dir_.File("tiled.lan")));
  ASSERT_TRUE(tiled.IsTiled());
  auto fromRaw = Engine();
  auto fromTiled = TerrainEngine::Create(&tiled, {});
  for (const Camera& c : {kCameras[0], kCameras[3], kCameras[8]}) {
    const auto v = ViewFrom(c.lon, c.lat, c.dist);
    fromRaw->Update(v.world, v.eye, &v.frustum);
    fromTiled->Update(v.world, v.eye, &v.frustum);
    const Mesh a = Capture(*fromRaw), b = Capture(*fromTiled);
    ASSERT_EQ(a.triangles.size(), b.triangles.size());
    EXPECT_EQ(a.triangles, b.triangles);
  }
}

TEST_F(TerrainEngineTest, AbsentAndDamagedTilesReadAsSeaLevel) {
  const std::vector<uint16_t> flat(size_t(testing::kFixtureW) * testing::kFixtureH, MakeCode(SurfaceClass::Land, 2000));
  testing::TiledOptions opt;
  opt.levels = 5;
  opt.blocksX = opt.blocksY = 1;
  opt.skipTile = true;      // level-0 tile (1, 0) absent: land columns 128..256, rows 0..128
  opt.truncateLast = true;  // the one level-4 tile, written last, is cut short: a read error
  testing::WriteTiledGrid(dir_.File("bad.lan"), testing::kFixtureW, testing::kFixtureH, flat, opt);
  ElevationSource bad;
  ASSERT_TRUE(bad.Open(dir_.File("bad.lan")));
  auto engine = TerrainEngine::Create(&bad, {});
  ASSERT_TRUE(engine);
  auto lonOf = [](int c) { return -kPi + 2 * kPi * float(c) / 512; };
  auto latOf = [](int r) { return -kPi / 2 + kPi * float(r) / 256; };
  const auto v = ViewFrom(lonOf(150), latOf(60), 64.2f);
  engine->Update(v.world, v.eye, &v.frustum);
  EXPECT_GT(Capture(*engine).triangles.size(), 0u);
  // Odd samples come from level 0, multiples of 16 from level 4 (the coarsest lattice here).
  EXPECT_EQ(engine->Height(lonOf(191), latOf(61)), 0);
  EXPECT_EQ(engine->Height(lonOf(61), latOf(61)), 2000);
  EXPECT_NEAR(engine->Height(lonOf(64), latOf(64)), 0, 0.05f);
}

TEST(TerrainEngineCreate, NeedsAnOpenLandGrid) {
  ElevationSource closed;
  EXPECT_EQ(TerrainEngine::Create(&closed, {}), nullptr);
  EXPECT_EQ(TerrainEngine::Create(nullptr, {}), nullptr);
  // A tiled header describing a grid no globe has (1001 x 501) gives no engine.
  testing::TempDir dir;
  testing::TiledOptions opt;
  opt.levels = 1;
  testing::WriteTiledGrid(dir.File("odd.lan"), 1001, 501, std::vector<uint16_t>(size_t(1001) * 501, 4097), opt);
  ElevationSource odd;
  ASSERT_TRUE(odd.Open(dir.File("odd.lan")));
  EXPECT_EQ(TerrainEngine::Create(&odd, {}), nullptr);
}

}  // namespace
}  // namespace globe
