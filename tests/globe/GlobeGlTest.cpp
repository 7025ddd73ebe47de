// The globe drawn by the OpenGL backend under a private Xvfb, with the real data and a fixed
// clock, compared with reference pictures (downscaled, with a tolerance for small rasterizer
// differences). VELDARIS_UPDATE_REFERENCES=1 rewrites the references.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXvfb.h"
#include "globe/CGlobe.h"
#include "globe/GlobeConfig.h"
#include "globe/astro/Astronomy.h"
#include "platform/qt/QtPlatform.h"
#include "resources/Pack.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HaveProgram;
using testsupport::PrivateXvfb;

constexpr uint32_t kWidth = 640, kHeight = 512, kScale = 4;

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Picture Downscale(const std::vector<uint32_t>& argb, uint32_t w, uint32_t h) {
  Picture p{w / kScale, h / kScale, {}};
  p.rgb.resize(size_t(p.width) * p.height * 3);
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < kScale; ++dy)
          for (uint32_t dx = 0; dx < kScale; ++dx)
            sum += argb[size_t(y * kScale + dy) * w + x * kScale + dx] >> (16 - 8 * ch) & 0xFF;
        p.rgb[(size_t(y) * p.width + x) * 3 + ch] = uint8_t(sum / (kScale * kScale));
      }
  return p;
}

bool WritePpm(const std::string& path, const Picture& p) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.width << " " << p.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  return bool(out);
}

bool ReadPpm(const std::string& path, Picture* p) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> p->width >> p->height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  in.get();
  p->rgb.resize(size_t(p->width) * p->height * 3);
  in.read(reinterpret_cast<char*>(p->rgb.data()), std::streamsize(p->rgb.size()));
  return bool(in);
}

// Sky of 2024-03-20 12:00 UTC: equinox noon, the sun over longitude ~0.
void EquinoxNoon(astro::SkyState* out) {
  astro::CalendarTime t;
  t.year1900 = 124;
  t.month0 = 2;
  t.day = 20;
  t.hour = 12;
  *out = astro::ComputeSkyAt(t, 0, true);
}

// A camera record looking from (lat, lon, distance) at `target`.
std::vector<uint8_t> CameraRecord(const Vector3& eye, const Vector3& target) {
  std::vector<uint8_t> r(4 + 12 + 36);
  const uint32_t len = uint32_t(r.size());
  std::memcpy(r.data(), &len, 4);
  std::memcpy(r.data() + 4, "saveccamera", 12);
  const Vector3 dir = Vec3Normalize(target - eye);
  const Vector3 up = Vec3Normalize(Vec3Cross(Vec3Cross(dir, Vector3{0, 1, 0}), dir));
  const float v[9] = {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z};
  std::memcpy(r.data() + 16, v, sizeof v);
  return r;
}

Vector3 Over(float latDeg, float lonDeg, float distance, float earthAngle) {
  const float lat = latDeg * kDegToRad, az = lonDeg * kDegToRad + earthAngle;
  return {distance * std::cos(lat) * std::cos(az), distance * std::sin(lat), distance * std::cos(lat) * std::sin(az)};
}

class GlobeGl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    dataDir_ = fs::path(VELDARIS_SOURCE_DIR) / "data";
    if (!fs::exists(dataDir_ / "globe02048.lan")) GTEST_SKIP() << "generated data missing";
  }
  fs::path dataDir_;
};

TEST_F(GlobeGl, ScreenshotsMatchReferences) {
  PrivateXvfb x({"1024x768x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display between :90 and :99";
  const fs::path tmp = fs::temp_directory_path() / ("veldaris-globe-gl-" + std::to_string(getpid()));
  fs::create_directories(tmp / "runtime");
  fs::permissions(tmp / "runtime", fs::perms::owner_all);
  setenv("DISPLAY", x.Display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("XDG_RUNTIME_DIR", (tmp / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", tmp.c_str(), 1);

  static int argc = 1;
  static char name[] = "globe_gl_tests";
  static char* argv[] = {name, nullptr};
  auto windows = CreateQtWindowSystem(argc, argv);
  ASSERT_TRUE(windows);
  os::WindowDesc desc;
  desc.title = "globe";
  desc.rect = {0, 0, int32_t(kWidth), int32_t(kHeight)};
  const os::WindowHandle hwnd =
      windows->CreateWindow(desc, [](os::WindowHandle, uint32_t, os::WParam, os::LParam) { return os::LResult(0); });
  auto graphics = CreateGlSystem(*windows);
  ASSERT_TRUE(graphics);
  if (graphics->GetAdapterCount() == 0) GTEST_SKIP() << "no OpenGL context on the display";
  std::unique_ptr<gfx::Device> device;
  gfx::PresentParameters params;
  params.backBufferWidth = kWidth;
  params.backBufferHeight = kHeight;
  params.deviceWindow = hwnd;
  params.autoDepthStencilFormat = gfx::Format::D24X8;
  for (gfx::DeviceType type : {gfx::DeviceType::Hal, gfx::DeviceType::Sw})
    if (!device) graphics->CreateDevice(0, type, hwnd, gfx::kCreateSoftwareVertexProcessing, params, &device);
  ASSERT_TRUE(device) << "no device";
  gfx::SetCurrentDevice(device.get());
  using gfx::RenderState;
  device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device->SetRenderState(RenderState::SpecularEnable, 1);
  device->SetRenderState(RenderState::ZWriteEnable, 1);
  device->SetRenderState(RenderState::ZEnable, 1);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(RenderState::Lighting, 1);

  const fs::path old = fs::current_path();
  fs::current_path(dataDir_);
  CPack pack;
  pack.Open("pack.dat");
  SetProcessPack(&pack);
  globe::GlobeConfig config = globe::GlobeConfig::Defaults();
  config.lineOpacity = 60;
  CGlobe::Surroundings around;
  around.device = device.get();
  around.cameraIdleDelay = 999.9f;  // the viewer's camera stays where it is put
  auto globe = std::make_unique<CGlobe>(16, 8, 8, around, config);
  globe->SetSkyFunction(EquinoxNoon);
  fs::current_path(old);

  astro::SkyState sky;
  EquinoxNoon(&sky);
  const float ea = float(sky.earthAngle);
  const Vector3 moon = astro::ScenePosition(sky.moonAzimuth, sky.moonEquatorial.declination, 3800);
  const Vector3 sun = astro::ScenePosition(sky.sunAzimuth, sky.sun.declination, 1.2e5);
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
  const bool update = std::getenv("VELDARIS_UPDATE_REFERENCES") != nullptr;
  const fs::path refDir = fs::path(VELDARIS_SOURCE_DIR) / "tests/globe/reference";
  const fs::path outDir = fs::current_path() / "globe-screenshots";
  fs::create_directories(outDir);
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    const auto rec = CameraRecord(v.eye, v.target);
    ASSERT_EQ(globe->Camera()->Load({rec.data(), rec.size()}).status, 0);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (int frame = 0; frame < 2; ++frame) {
      device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
      ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
      globe->Draw(device.get(), 0);
      device->EndScene();
      ASSERT_EQ(device->ReadBackBuffer(pixels.data(), kWidth, kHeight), gfx::kOk);
      device->Present();
    }
    const Picture shot = Downscale(pixels, kWidth, kHeight);
    Picture full{kWidth, kHeight, {}};
    for (uint32_t p : pixels)
      for (int ch = 0; ch < 3; ++ch) full.rgb.push_back(uint8_t(p >> (16 - 8 * ch)));
    WritePpm((outDir / (std::string(v.name) + ".ppm")).string(), full);
    const fs::path ref = refDir / (std::string(v.name) + ".ppm");
    if (update) {
      ASSERT_TRUE(WritePpm(ref.string(), shot));
      continue;
    }
    Picture expect;
    ASSERT_TRUE(ReadPpm(ref.string(), &expect)) << "missing reference " << ref;
    ASSERT_EQ(expect.rgb.size(), shot.rgb.size());
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < shot.rgb.size(); i += 3) {
      int worst = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const int d = std::abs(int(shot.rgb[i + ch]) - int(expect.rgb[i + ch]));
        sum += d;
        worst = std::max(worst, d);
      }
      far += worst > 40;
    }
    EXPECT_LT(sum / double(shot.rgb.size()), 4.0);
    EXPECT_LT(double(far) / double(shot.rgb.size() / 3), 0.01);
  }
  globe.reset();
  SetProcessPack(nullptr);
  gfx::SetCurrentDevice(nullptr);
  device.reset();
  fs::remove_all(tmp);
}

}  // namespace
