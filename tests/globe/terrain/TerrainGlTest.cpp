// The terrain under OpenGL with the shipped data: close-up, horizon, high-latitude and
// whole-Earth views of the engine alone with a clear colour that never occurs on the surface,
// so any crack shows as clear-colour pixels inside the globe's silhouette; and the whole globe
// at the named views against reference pictures (VELDARIS_UPDATE_REFERENCES=1 rewrites them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GlTestDevice.h"
#include "Picture.h"
#include "globe/CGlobe.h"
#include "globe/GlobeConfig.h"
#include "globe/astro/Astronomy.h"
#include "globe/land/ElevationSource.h"
#include "globe/terrain/TerrainEngine.h"
#include "resources/Pack.h"
#include "scene/CViewFrustum.h"
#include "scene/SceneSwitches.h"

#include "tests/globe/GlobeTestViews.h"

namespace {

using globetest::CameraRecord;
using globetest::Over;

namespace fs = std::filesystem;
using testsupport::Downscale;
using testsupport::GlTestDevice;
using testsupport::MatchReference;
using testsupport::WritePpm;

constexpr uint32_t kWidth = 640, kHeight = 512, kScale = 4;
constexpr uint32_t kClear = 0xFFFF00FF;  // magenta: no colour of the globe

void SkyAt(astro::SkyState* out, int hour, int minute) {
  astro::CalendarTime t;
  t.year1900 = 124;
  t.month0 = 2;
  t.day = 20;
  t.hour = hour;
  t.minute = minute;
  *out = astro::ComputeSkyAt(t, 0, true);
}
void Noon(astro::SkyState* out) { SkyAt(out, 12, 0); }
// Sunset over the Andes (about 70 degrees west).
void AndesDusk(astro::SkyState* out) { SkyAt(out, 21, 50); }

// Pixels whose ray meets a sphere just below the lowest drawn ground, and how many of them
// still show the clear colour.
struct Coverage {
  size_t inside = 0, holes = 0;
};
Coverage CountHoles(gfx::Device* device, const std::vector<uint32_t>& px) {
  Matrix4 view, proj, inv;
  device->GetTransform(gfx::TransformState::View, &view);
  device->GetTransform(gfx::TransformState::Projection, &proj);
  EXPECT_TRUE(MatrixInverse(view * proj, inv));
  const float r = CGlobe::kRadius - 0.6f;  // the Dead Sea shore at amplification 100 is -0.43
  Coverage c;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const float nx = (x + 0.5f) / kWidth * 2 - 1, ny = 1 - (y + 0.5f) / kHeight * 2;
      const Vector3 a = Vec3TransformCoord({nx, ny, 0}, inv), b = Vec3TransformCoord({nx, ny, 1}, inv);
      const Vector3 d = Vec3Normalize(b - a);
      const float bq = Vec3Dot(a, d), cq = Vec3LengthSq(a) - r * r;
      if (bq * bq - cq <= 0 || -bq - std::sqrt(bq * bq - cq) < 0) continue;
      ++c.inside;
      c.holes += (px[size_t(y) * kWidth + x] | 0xFF000000) == kClear;
    }
  return c;
}

// The engine alone, untextured and unlit (white), so that only a crack shows the clear colour.
TEST(TerrainGl, NoCracksInsideTheSilhouette) {
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  if (!fs::exists(data / "globe02048.lan")) GTEST_SKIP() << "generated data missing";
  GlTestDevice gl(kWidth, kHeight, "terrain_gl_tests");
  if (gl.Unavailable()) GTEST_SKIP() << gl.Why();
  ASSERT_TRUE(gl.Device()) << gl.Why();
  gfx::Device* device = gl.Device();
  using gfx::RenderState;
  device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device->SetRenderState(RenderState::ZEnable, 1);
  device->SetRenderState(RenderState::ZWriteEnable, 1);
  device->SetRenderState(RenderState::Lighting, 0);
  device->SetTexture(0, nullptr);
  globe::ElevationSource land;
  ASSERT_TRUE(land.Open((data / "globe16384.lan").string()) || land.Open((data / "globe02048.lan").string()));
  auto engine = globe::TerrainEngine::Create(&land, {});
  ASSERT_NE(engine, nullptr);
  CViewFrustum frustum{int(kWidth), int(kHeight)};
  const float R = CGlobe::kRadius, ea = 1.3f;
  struct View {
    float lat, lon, dist, targetLat, targetLon, targetDist;
  } views[] = {
      {20, 15, 260, 0, 0, 0},               // whole Earth
      {20, 86, R + 20, 29, 86, R},          // Himalaya from 2,000 km
      {43.5f, 7.5f, R + 3, 47, 11, R},      // Alps at the horizon from 300 km
      {-30, -75, R + 12, -20, -68, R},      // Andes
      {72, 30, R + 4, 80, 30, R},           // polar bands, low and grazing
      {87, -100, R + 8, 89, 80, R},         // over the pole
      {-60, 120, R + 1.5f, -57, 121, R},    // level boundaries close by
      {0, 179.5f, R + 2, 0, -179, R},       // the longitude seam
      {27.9f, 86.9f, R + 9.5f, 28, 87, R},  // straight down onto the highest ground
  };
  const Matrix4 world = MatrixRotationY(3.14159265f - ea);
  for (const View& v : views) {
    SCOPED_TRACE(std::to_string(v.lat) + "," + std::to_string(v.lon) + "," + std::to_string(v.dist));
    const Vector3 eye = Over(v.lat, v.lon, v.dist, ea);
    const Vector3 target = v.targetDist > 0 ? Over(v.targetLat, v.targetLon, v.targetDist, ea) : Vector3{0, 0, 0};
    const Vector3 dir = Vec3Normalize(target - eye);
    const Matrix4 view = MatrixLookAtLH(eye, target, Vec3Normalize(Vec3Cross(Vec3Cross(dir, {0, 1, 0}), dir)));
    // The globe's clip distances.
    const float far = (v.dist + R) * 1.1f, near = v.dist > 1.2f * R ? 1.0f : far * 1e-4f;
    device->SetTransform(gfx::TransformState::View, view);
    device->SetTransform(gfx::TransformState::Projection,
                         MatrixPerspectiveFovLH(0.8f, float(kWidth) / float(kHeight), near, far));
    device->SetTransform(gfx::TransformState::World, world);
    frustum.Update(view);
    std::vector<uint32_t> pixels;
    for (int frame = 0; frame < 2; ++frame) {
      device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kClear, 1.0f, 0);
      ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
      engine->Draw(device, world, eye, &frustum);
      device->EndScene();
      pixels = gl.ReadBackBuffer();
      ASSERT_FALSE(pixels.empty());
      device->Present();
    }
    EXPECT_GT(engine->Triangles(), 100u);
    const Coverage c = CountHoles(device, pixels);
    EXPECT_GT(c.inside, size_t(kWidth) * kHeight / 20) << "the globe should fill part of the view";
    EXPECT_EQ(c.holes, 0u) << "clear colour inside the globe";
  }
}

TEST(TerrainGl, NamedViewsMatchReferences) {
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  if (!fs::exists(data / "globe02048.lan")) GTEST_SKIP() << "generated data missing";
  GlTestDevice gl(kWidth, kHeight, "terrain_gl_tests");
  if (gl.Unavailable()) GTEST_SKIP() << gl.Why();
  ASSERT_TRUE(gl.Device()) << gl.Why();
  gfx::Device* device = gl.Device();
  using gfx::RenderState;
  device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device->SetRenderState(RenderState::ZWriteEnable, 1);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(RenderState::Lighting, 1);
  scene::Switches() = scene::SceneSwitches{};

  const fs::path old = fs::current_path();
  fs::current_path(data);
  CPack pack;
  pack.Open("pack.dat");
  SetProcessPack(&pack);
  CViewFrustum frustum{int(kWidth), int(kHeight)};
  CGlobe::Surroundings around;
  around.device = device;
  around.frustum = &frustum;
  around.cameraIdleDelay = 999.9f;
  around.terrainEngine = true;
  auto globe = std::make_unique<CGlobe>(16, 8, 8, around, globe::GlobeConfig::Defaults());
  // Left in the data folder while drawing: close views read the sea depths for their tiles.
  struct Restore {
    fs::path dir;
    ~Restore() { fs::current_path(dir); }
  } restore{old};
  ASSERT_NE(globe->Terrain(), nullptr) << "the shipped land grid gives a terrain engine";

  const float R = CGlobe::kRadius;
  struct View {
    const char* name;
    CGlobe::SkyFunction sky;
    float lat, lon, dist, targetLat, targetLon, targetDist;
    bool dayNight;
  } views[] = {
      {"terrain_whole_earth", Noon, 20, 15, 260, 0, 0, 0, false},
      {"terrain_himalaya_2000km", Noon, 20, 86, R + 20, 29, 86, R, false},
      {"terrain_alps_horizon_300km", Noon, 43.5f, 7.5f, R + 3, 47, 11, R, false},
      {"terrain_andes_dusk", AndesDusk, -24, -52, R + 25, -20, -68, R, true},
      {"terrain_svalbard_horizon_300km", Noon, 75.5f, 13, R + 3, 78.5f, 17, R, false},  // polar bands
  };
  const fs::path refDir = fs::path(VELDARIS_SOURCE_DIR) / "tests/globe/terrain/reference";
  const fs::path outDir = old / "terrain-screenshots";
  fs::create_directories(outDir);
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    globe->SetSkyFunction(v.sky);
    scene::Switches().dayNight = v.dayNight;
    astro::SkyState sky;
    v.sky(&sky);
    const float ea = float(sky.earthAngle);
    const Vector3 target = v.targetDist > 0 ? Over(v.targetLat, v.targetLon, v.targetDist, ea) : Vector3{0, 0, 0};
    const auto rec = CameraRecord(Over(v.lat, v.lon, v.dist, ea), target);
    ASSERT_EQ(globe->Camera()->Load({rec.data(), rec.size()}).status, 0);
    std::vector<uint32_t> pixels;
    // Frames enough for the windows to settle on the new focus and the close views' finer
    // tiles to be built.
    for (int frame = 0; frame < 24; ++frame) {
      device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, kClear, 1.0f, 0);
      ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
      globe->Draw(device, 0);
      device->EndScene();
      pixels = gl.ReadBackBuffer();
      ASSERT_FALSE(pixels.empty());
      device->Present();
    }
    WritePpm((outDir / (std::string(v.name) + ".ppm")).string(), Downscale(pixels, kWidth, kHeight, 1));
    const fs::path ref = refDir / (std::string(v.name) + ".ppm");
    EXPECT_EQ(MatchReference(Downscale(pixels, kWidth, kHeight, kScale), ref.string(), 4.0), "");
  }
  scene::Switches() = scene::SceneSwitches{};
  globe.reset();
  SetProcessPack(nullptr);
}

}  // namespace
