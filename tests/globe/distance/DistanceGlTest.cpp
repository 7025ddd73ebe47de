// A measurement Paris -> New York on the OpenGL device: the band over the North Atlantic with
// its distance written along it, against a reference picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "GlTestDevice.h"
#include "Picture.h"
#include "globe/CGlobe.h"
#include "globe/astro/Astronomy.h"
#include "resources/FontTexture.h"
#include "resources/Pack.h"
#include "scene/SceneSwitches.h"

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

// The picture is drawn at 640 x 512. kScale is used for the reference comparison, while the file
// written for inspection is passed with a scale of 1.
constexpr uint32_t kWidth = 640, kHeight = 512, kScale = 2;

TEST(DistanceGl, ParisNewYorkBandAndLabel) {
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  if (!fs::exists(data / "globe02048.lan") || !fs::exists(data / "pack.dat")) GTEST_SKIP() << "generated data missing";
  GlTestDevice gl(kWidth, kHeight, "globe_distance_gl_tests");
  // A machine that cannot offer a device skips the test. A device that should exist but does not
  // come up fails it on the next line.
  if (gl.Unavailable()) GTEST_SKIP() << gl.Why();
  ASSERT_TRUE(gl.Device()) << gl.Why();
  gfx::Device* device = gl.Device();
  using gfx::RenderState;
  device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device->SetRenderState(RenderState::ZWriteEnable, 1);
  device->SetRenderState(RenderState::ZEnable, 1);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(RenderState::Lighting, 1);
  // The switches are shared by the whole process, so the test starts from the defaults and puts
  // the old values back at its end.
  const scene::SceneSwitches saved = scene::Switches();
  scene::Switches() = scene::SceneSwitches{};

  // pack.dat is opened by a relative name, so the data folder is made current while the pack, font
  // and globe are set up. The old folder has to be back before the output path is formed from the
  // current one further down.
  const fs::path old = fs::current_path();
  fs::current_path(data);
  CPack pack;
  pack.Open("pack.dat");
  SetProcessPack(&pack);
  auto font = std::make_unique<CFontTexture>("Arial", 25, 700, false, device);
  CGlobe::Surroundings around;
  around.device = device;
  around.font = font.get();
  around.cameraIdleDelay = 999.9f;
  auto globe = std::make_unique<CGlobe>(16, 8, 8, around, globe::GlobeConfig::Defaults());
  globe->SetSkyFunction(EquinoxNoon);
  fs::current_path(old);

  // The saved state of one measurement: Paris (2.35 E, 48.86 N) -> New York (74.0 W, 40.71 N).
  record::Writer w;
  // Begin opens a block and End closes it with the offset Begin returned. The block holds the
  // count and then start longitude, start latitude, end longitude and end latitude in radians.
  // With the length word and the zero-ended tag that is 4 + 14 + 4 + 16 = 38 bytes.
  const size_t start = w.Begin("savecdistance");
  w.I32(1);
  for (float degrees : {2.35f, 48.86f, -74.0f, 40.71f}) w.F32(degrees * kDegToRad);
  w.End(start);
  const std::vector<unsigned char> state = w.Take();
  ASSERT_EQ(globe->Distance().Load({state.data(), state.size()}, font.get()).status, 0);
  // The geodesic is about 5837 km.
  EXPECT_NEAR(globe->Distance().At(0).kilometres, 5837, 15);

  astro::SkyState sky;
  EquinoxNoon(&sky);
  // The eye is placed with the angle from the same sky function the globe was given, so it hangs
  // over the Atlantic on the turned Earth. Longitude -35 is close to the middle of the two ends,
  // (2.35 - 74) / 2 = -35.8.
  const float ea = float(sky.earthAngle);
  const auto camera = CameraRecord(Over(52, -35, 150, ea), {0, 0, 0});
  ASSERT_EQ(globe->Camera()->Load({camera.data(), camera.size()}).status, 0);
  std::vector<uint32_t> pixels;
  for (int frame = 0; frame < 2; ++frame) {
    device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
    globe->Draw(device, 0);
    device->EndScene();
    // The read comes before Present, because the back buffer's contents need not survive it. The
    // second pass overwrites the first, so the checks below see the last frame.
    pixels = gl.ReadBackBuffer();
    ASSERT_FALSE(pixels.empty());
    device->Present();
  }
  // Green label texels and white band texels somewhere in the middle of the view.
  size_t green = 0, white = 0;
  // Rows 128 to 383 and columns 80 to 559 are searched, which leaves out the edges of the view.
  for (uint32_t y = kHeight / 4; y < kHeight * 3 / 4; ++y)
    for (uint32_t x = kWidth / 8; x < kWidth * 7 / 8; ++x) {
      const uint32_t c = pixels[size_t(y) * kWidth + x];
      const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      // Each comparison adds 0 or 1. Pure green 0xFF00FF00 counts here, while white does not
      // because its red is not below 90.
      green += g > 180 && r < 90 && b < 90;
      white += r > 230 && g > 230 && b > 230;
    }
  EXPECT_GT(green, 100u) << "no label";
  EXPECT_GT(white, 500u) << "no band";

  const fs::path outDir = fs::current_path() / "distance-screenshots";
  fs::create_directories(outDir);
  // Written before the comparison, so the picture is there to look at when the match fails.
  WritePpm((outDir / "paris_new_york.ppm").string(), Downscale(pixels, kWidth, kHeight, 1));
  const fs::path ref = fs::path(VELDARIS_SOURCE_DIR) / "tests/globe/distance/reference/paris_new_york.ppm";
  // An empty string means a match; otherwise the returned text shows up in the failure message.
  EXPECT_EQ(MatchReference(Downscale(pixels, kWidth, kHeight, kScale), ref.string(), 4.0), "");

  // The globe was given a raw pointer to the font, so it goes first. The process-wide pack pointer
  // is cleared before the local pack it points to leaves scope.
  globe.reset();
  font.reset();
  SetProcessPack(nullptr);
  scene::Switches() = saved;
}

}  // namespace
