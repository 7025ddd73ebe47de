// The place layer drawn by the OpenGL backend under a private Xvfb with the real data and a
// fixed sky, widgets included: the whole Earth with borders, a close-up over Europe with the
// pointer on a city, and the City List sorted by population. Compared with reference pictures;
// VELDARIS_UPDATE_REFERENCES=1 rewrites them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "GlTestDevice.h"
#include "Picture.h"
#include "globe/CGlobe.h"
#include "globe/astro/Astronomy.h"
#include "globe/places/CButtonArry.h"
#include "globe/places/PlaceLists.h"
#include "platform/os/InputMessages.h"
#include "resources-data/DefaultResources.h"
#include "resources/FontTexture.h"
#include "resources/Pack.h"
#include "scene/CaptureState.h"
#include "scene/MouseTracker.h"
#include "scene/SceneSwitches.h"
#include "widgets/CButtons.h"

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

// Pictures are compared after Downscale by kScale; the copy written to disk uses a factor of 1.
constexpr uint32_t kWidth = 640, kHeight = 512, kScale = 4;

// The shipped widget state (labels, clock, tool bar with day/night and borders pressed).
record::Bytes DefaultWidgets() {
  rcdata::Resource file;
  // The size test also protects the subtraction below: with fewer than 8 bytes, an unsigned size -
  // 8 would wrap to a huge length.
  if (!rcdata::Find("3DARI.INI", &file) || file.size < 8) return {};
  record::Reader scene({file.data + 8, file.size - 8});
  if (!scene.Enter("savecearthsaver")) return {};
  // Goes on while at least 4 more bytes remain in the record. If no child carries the manager's
  // tag, the loop ends and the result is empty, which the test catches by its null data pointer.
  while (scene.Position() + 4 <= scene.Length()) {
    const record::Bytes child = scene.Child();
    if (record::Reader(child).TagIs(CButtons::kTag)) return child;
  }
  return {};
}

class PlacesGl : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = fs::path(VELDARIS_SOURCE_DIR) / "data";
    // Skipping in SetUp also keeps the test body from running, so a checkout without the generated
    // files reports a skip and not a failure.
    if (!fs::exists(data_ / "pack.dat") || !fs::exists(data_ / "globe02048.lan")) GTEST_SKIP() << "no generated data";
  }
  fs::path data_;
};

TEST_F(PlacesGl, ScreenshotsMatchReferences) {
  GlTestDevice gl(kWidth, kHeight, "globe_places_gl_tests");
  if (gl.Unavailable()) GTEST_SKIP() << gl.Why();
  // An unavailable display skips the test, but a missing device on an available one is a failure.
  ASSERT_NE(gl.Device(), nullptr) << gl.Why();
  gfx::Device* device = gl.Device();
  using gfx::RenderState;
  device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device->SetRenderState(RenderState::ZWriteEnable, 1);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(RenderState::Lighting, 1);
  // The switches and the pointer tracker are shared by the whole process, so they are reset before
  // anything here reads them and again at the end.
  scene::Switches() = {};
  MouseTracker().Reset();

  const fs::path old = fs::current_path();
  // The pack is opened by a relative name, so the working directory moves to the data folder while
  // the pack, font, manager and globe are built. It is restored before the output folder is
  // derived from the current path.
  fs::current_path(data_);
  CPack pack;
  pack.Open("pack.dat");
  SetProcessPack(&pack);
  auto font = std::make_unique<CFontTexture>("Arial", 20, 700, false, device);
  SceneContext context;
  context.device = device;
  context.width = int(kWidth);
  context.height = int(kHeight);
  // The view is as wide as it is deep in proportion 320 : 512 on each side of the axis, giving 2 *
  // atan(0.625), about 64 degrees.
  context.fieldOfView = 2 * std::atan(float(kWidth / 2) / float(kHeight));
  context.font = font.get();
  auto manager = std::make_unique<CButtons>(context);
  // A constant text, because a measured frame rate would make the picture differ between runs.
  const std::string stats = "25.00 fps (640x512x32) (D24S8)";
  CGlobe::Surroundings around;
  around.device = device;
  around.font = font.get();
  around.widgets = manager.get();
  around.frameStats = &stats;
  around.cameraIdleDelay = 999.9f;
  globe::GlobeConfig config = globe::GlobeConfig::Defaults();
  config.lineOpacity = 0;
  auto globe = std::make_unique<CGlobe>(16, 8, 8, around, config);
  globe->SetSkyFunction(EquinoxNoon);
  fs::current_path(old);
  const record::Bytes widgets = DefaultWidgets();
  ASSERT_NE(widgets.data, nullptr);
  ASSERT_EQ(manager->Load(widgets).status, 0);
  CCity& city = globe->Places();

  astro::SkyState sky;
  EquinoxNoon(&sky);
  const float ea = float(sky.earthAngle);
  // The pixel where a point of the Earth shows with the globe's view and projection.
  auto pixelOf = [&](float lonDeg, float latDeg) {
    // These are the transforms last set on the device, so the result is only meaningful after a
    // frame of the current scene has been drawn.
    Matrix4 view, projection;
    device->GetTransform(gfx::TransformState::View, &view);
    device->GetTransform(gfx::TransformState::Projection, &projection);
    const Vector3 p = Vec3TransformCoord(Over(latDeg, lonDeg, 63.71f, ea), view * projection);
    // Projected coordinates run from -1 to 1 with y upwards, while pixels grow downwards, hence
    // the flipped y. The point (0, 0) lands on pixel (320, 256).
    return std::pair<int, int>{int((p.x + 1) * 0.5f * kWidth), int((1 - p.y) * 0.5f * kHeight)};
  };
  auto movePointer = [&](int x, int y) {
    // The input goes through encoding and decoding, as a window message would, and the shared
    // tracker is updated before the globe handles the move.
    const os::Message m = os::EncodeInput(os::MouseMoveInput(x, y, 0));
    MouseTracker().Update(os::DecodeInput(m));
    globe->Input(1, os::DecodeInput(m));
  };

  struct Scene {
    const char* name;
    Vector3 eye, target;
    std::function<void()> before;
  } scenes[] = {
      {"places_whole_earth", Over(30, 15, 250, ea), {0, 0, 0}, [&] { scene::CaptureState() = scene::kCaptureNone; }},
      {"places_europe_close", Over(47, 6, 63.71f + 9, ea), Over(49, 4, 63.71f, ea),
       [&] { scene::CaptureState() = scene::kCaptureGlobe; }},
      {"places_city_list",
       Over(30, 15, 250, ea),
       {0, 0, 0},
       [&] {
         scene::CaptureState() = scene::kCaptureNone;
         places::CityList* list = city.CityListWindow();
         list->SetBits(kVisible);
         list->PlaceAt(-11, 8, 30);
         list->Body()->SortBy(7);  // the lists' direction is descending after the first sort
         list->Slider()->FollowBody();
       }},
  };
  const fs::path refDir = fs::path(VELDARIS_SOURCE_DIR) / "tests/globe/places/reference";
  const fs::path outDir = fs::current_path() / "places-screenshots";
  fs::create_directories(outDir);
  // The order matters: the last scene makes the city list visible and nothing hides it again, so a
  // scene placed after it would show the list too.
  for (Scene& s : scenes) {
    SCOPED_TRACE(s.name);
    const auto rec = CameraRecord(s.eye, s.target);
    ASSERT_EQ(globe->Camera()->Load({rec.data(), rec.size()}).status, 0);
    s.before();
    std::vector<uint32_t> pixels;
    // Each frame overwrites the pixels, so the twelfth is the one compared. The pointer moves
    // before the second frame, which leaves eleven frames drawn with it in place.
    for (int frame = 0; frame < 12; ++frame) {
      if (frame == 1 && scene::CaptureState() == scene::kCaptureGlobe) {
        // The pointer on Paris once the view is set.
        const auto [x, y] = pixelOf(2.35f, 48.86f);
        movePointer(x, y);
      }
      device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
      ASSERT_TRUE(gfx::Succeeded(device->BeginScene()));
      globe->Draw(device, 0);
      // Widgets are drawn unlit; lighting goes back on afterwards because the next frame's globe
      // needs it.
      device->SetRenderState(RenderState::Lighting, 0);
      manager->DrawAll(*device, 0.05f);
      device->SetRenderState(RenderState::Lighting, 1);
      device->EndScene();
      // Read before Present, since the back buffer's contents are not guaranteed after a swap.
      pixels = gl.ReadBackBuffer();
      ASSERT_FALSE(pixels.empty());
      device->Present();
    }
    // Written before the comparison and whatever its outcome, so there is a picture to look at
    // when the match fails.
    WritePpm((outDir / (std::string(s.name) + ".ppm")).string(), Downscale(pixels, kWidth, kHeight, 1));
    EXPECT_EQ(MatchReference(Downscale(pixels, kWidth, kHeight, kScale),
                             (refDir / (std::string(s.name) + ".ppm")).string(), 4.0),
              "");
    if (std::string(s.name) == "places_europe_close") {
      // With a negative hovered index, max selects entry 0, so the name check fails normally and
      // does not index out of range.
      EXPECT_STREQ(city.Places()[size_t(std::max(city.HoveredPlace(), 0))].name, "Paris");
      EXPECT_GT(city.MarkersDrawn(), 100);
    }
  }
  // The globe goes first because it was given raw pointers to the manager and font; the manager's
  // context also points to the font. The process pack pointer is cleared before the local pack
  // goes out of scope.
  globe.reset();
  manager.reset();
  font.reset();
  SetProcessPack(nullptr);
  scene::CaptureState() = scene::kCaptureGlobe;
  scene::Switches() = {};
  MouseTracker().Reset();
}

}  // namespace
