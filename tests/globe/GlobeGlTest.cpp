// The globe drawn by the OpenGL backend under a private Xvfb, with the real data and a fixed
// clock, compared with reference pictures (downscaled, with a tolerance for small rasterizer
// differences). VELDARIS_UPDATE_REFERENCES=1 rewrites the references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GlTestDevice.h"
#include "Picture.h"
#include "globe/CGlobe.h"
#include "globe/GlobeConfig.h"
#include "globe/astro/Astronomy.h"
#include "resources/Pack.h"

#include "tests/globe/GlobeTestViews.h"

namespace {

using globetest::CameraRecord;
using globetest::EquinoxNoon;
using globetest::Over;

namespace fs = std::filesystem;
using testsupport::Downscale;
using testsupport::GlTestDevice;
using testsupport::MatchReference;
using testsupport::WritePpm;

// Both sides divide evenly by kScale, so the compared picture is 160 by 128.
constexpr uint32_t kWidth = 640, kHeight = 512, kScale = 4;

class GlobeGl : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running. One generated file stands for the
  // whole data set here.
  void SetUp() override {
    dataDir_ = fs::path(VELDARIS_SOURCE_DIR) / "data";
    if (!fs::exists(dataDir_ / "globe02048.lan")) GTEST_SKIP() << "generated data missing";
  }
  fs::path dataDir_;
};

TEST_F(GlobeGl, ScreenshotsMatchReferences) {
  // Declared first so it is destroyed last, after the pack and the globe that draws with its
  // device. A machine without a usable display skips; a display without a device fails.
  GlTestDevice gl(kWidth, kHeight, "globe_gl_tests");
  if (gl.Unavailable()) GTEST_SKIP() << gl.Why();
  ASSERT_TRUE(gl.Device()) << gl.Why();
  gfx::Device* device = gl.Device();
  using gfx::RenderState;
  device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device->SetRenderState(RenderState::SpecularEnable, 1);
  device->SetRenderState(RenderState::ZWriteEnable, 1);
  device->SetRenderState(RenderState::ZEnable, 1);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(RenderState::Lighting, 1);

  // The pack is opened by a bare file name, so the working directory moves to the data folder
  // while the pack and globe are set up.
  const fs::path old = fs::current_path();
  fs::current_path(dataDir_);
  CPack pack;
  pack.Open("pack.dat");
  SetProcessPack(&pack);
  globe::GlobeConfig config = globe::GlobeConfig::Defaults();
  config.lineOpacity = 60;
  CGlobe::Surroundings around;
  around.device = device;
  around.cameraIdleDelay = 999.9f;  // the viewer's camera stays where it is put
  auto globe = std::make_unique<CGlobe>(16, 8, 8, around, config);
  globe->SetSkyFunction(EquinoxNoon);
  // Must be restored before outDir is built from the current path, or the screenshots would land
  // in the data folder.
  fs::current_path(old);

  // The same function feeds the globe and this copy, so the cameras below agree with the sky that
  // is drawn. Its earthAngle turns the longitudes given to Over.
  astro::SkyState sky;
  EquinoxNoon(&sky);
  const float ea = float(sky.earthAngle);
  const Vector3 moon = astro::ScenePosition(sky.moonAzimuth, sky.moonEquatorial.declination, 3800);
  const Vector3 sun = astro::ScenePosition(sky.sunAzimuth, sky.sun.declination, 1.2e5);
  // In close_alps the eye is 9 units above the surface at 46 north and looks at a surface point 6
  // degrees further north. In sky_moon it has covered 93 percent of the way from the Earth's
  // centre to the moon.
  struct View {
    const char* name;
    Vector3 eye, target;
  } views[] = {
      {"day_africa_europe", Over(20, 15, 260, ea), {0, 0, 0}},
      {"night_side", Over(10, -165, 260, ea), {0, 0, 0}},
      {"close_alps", Over(46, 10, 63.71f + 9, ea), Over(52, 10, 63.71f, ea)},
      {"sky_moon", moon * 0.93f, moon},
      {"sky_sun", Over(0, 60, 260, ea), sun},
  };
  const fs::path refDir = fs::path(VELDARIS_SOURCE_DIR) / "tests/globe/reference";
  const fs::path outDir = fs::current_path() / "globe-screenshots";
  fs::create_directories(outDir);
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    const auto rec = CameraRecord(v.eye, v.target);
    ASSERT_EQ(globe->Camera()->Load({rec.data(), rec.size()}).status, 0);
    std::vector<uint32_t> pixels;
    // Each frame overwrites pixels, so only the second is saved and compared.
    for (int frame = 0; frame < 2; ++frame) {
      device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
      ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
      globe->Draw(device, 0);
      device->EndScene();
      // Read before Present, because a buffer swap may leave the back buffer undefined.
      pixels = gl.ReadBackBuffer();
      ASSERT_FALSE(pixels.empty());
      device->Present();
    }
    // The full-size picture is written before the comparison, so a mismatch still leaves it on
    // disk.
    WritePpm((outDir / (std::string(v.name) + ".ppm")).string(), Downscale(pixels, kWidth, kHeight, 1));
    const fs::path ref = refDir / (std::string(v.name) + ".ppm");
    EXPECT_EQ(MatchReference(Downscale(pixels, kWidth, kHeight, kScale), ref.string(), 4.0), "");
  }
  // The globe goes first, while the process pack is still set; the pointer is then cleared because
  // pack is a local.
  globe.reset();
  SetProcessPack(nullptr);
}

}  // namespace
