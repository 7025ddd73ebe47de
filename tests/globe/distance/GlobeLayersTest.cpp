// The outline overlay and the distance tool inside a globe frame: where they draw, with which
// states, what the clicks and the menu's "Clear" do, and the globe's record carrying the
// measurements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "globe/CGlobe.h"
#include "globe/astro/Astronomy.h"
#include "platform/gfx/RecordingDevice.h"
#include "scene/SceneSwitches.h"

namespace {

// Stands in for the real sky so that the Earth's turn is the same in each frame. The overlay test
// relies on the angle 0.5 when it expects a world matrix of MatrixRotationY(-0.5).
void FixedSky(astro::SkyState* out) {
  *out = astro::SkyState{};
  out->earthAngle = 0.5;
  out->sunAzimuth = 0.5;
}

// A folder with pack/CARTE.BIN2 made of one two-point record per group 1..7, made current.
class OutlineFolder {
 public:
  OutlineFolder() : old_(std::filesystem::current_path()) {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/veldaris-layers-XXXXXX";
    path_ = mkdtemp(tmpl);
    std::filesystem::create_directory(path_ + "/pack");
    std::ofstream f(path_ + "/pack/CARTE.BIN2", std::ios::binary);
    // Each record is six 16-bit values, low byte first: the point count, the group times 1000,
    // then two coordinate pairs. Group 2 gives 2, 2000, 200, -500, 250, -520; its 2000 is stored
    // as D0 07 and -500 as 0C FE.
    for (int g = 1; g <= 7; ++g)
      for (int v : {2, g * 1000, g * 100, -500, g * 100 + 50, -520}) f.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF));
    f.close();
    std::filesystem::current_path(path_);
  }
  // The old folder is made current again before the temporary one is deleted, so the process is
  // not left in a folder that no longer exists.
  ~OutlineFolder() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path old_;
  std::string path_;
};

class GlobeLayers : public ::testing::Test {
 protected:
  // The fixture's members already exist when this runs, so the outline folder is current by the
  // time the globe is built. No font is set in the surroundings.
  void SetUp() override {
    saved_ = scene::Switches();
    scene::Switches() = scene::SceneSwitches{};
    gfx::PresentParameters p;
    p.backBufferWidth = 400;
    p.backBufferHeight = 300;
    device_ = std::make_unique<gfx::RecordingDevice>(p, gfx::DeviceCaps{}, 64u << 20,
                                                     gfx::DisplayMode{400, 300, 60, gfx::Format::X8R8G8B8});
    CGlobe::Surroundings around;
    around.device = device_.get();
    around.cameraIdleDelay = 999.9f;
    globe_ = std::make_unique<CGlobe>(16, 8, 8, around, globe::GlobeConfig::Defaults());
    globe_->SetSkyFunction(FixedSky);
  }
  void TearDown() override { scene::Switches() = saved_; }

  void Frame() {
    // Dropping the earlier records leaves Draws() with this frame alone, which the counts in the
    // tests depend on.
    device_->ClearRecords();
    device_->BeginScene();
    globe_->Draw(device_.get(), 0.02f);
    device_->EndScene();
  }
  // Line lists of the surface layers (the pointer's cross, in screen space, is not one of them).
  std::vector<const gfx::RecordedDraw*> Lines() const {
    // The pointers lead into the device's own records, so they are good only until the next
    // Frame() clears them.
    std::vector<const gfx::RecordedDraw*> lines;
    for (const auto& d : device_->Draws())
      if (d.type == gfx::PrimitiveType::LineList && d.fvf == gfx::kFvfColor) lines.push_back(&d);
    return lines;
  }

  scene::SceneSwitches saved_;
  // Declared ahead of the device and the globe, so it is built before them and destroyed after
  // them.
  OutlineFolder folder_;
  std::unique_ptr<gfx::RecordingDevice> device_;
  std::unique_ptr<CGlobe> globe_;
};

TEST_F(GlobeLayers, OverlayDrawsAfterTheSurfaceWithItsStatesWhileTheSwitchIsOn) {
  // All seven records are loaded although only three groups are drawn, so the choice of groups is
  // made after loading.
  ASSERT_EQ(globe_->Borders().RecordCount(), 7);
  Frame();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);  // groups 2, 3, 7
  for (const gfx::RecordedDraw* d : lines) {
    EXPECT_EQ(d->State(gfx::RenderState::ZBias), 1u);
    EXPECT_EQ(d->State(gfx::RenderState::Lighting), 0u);
    EXPECT_EQ(d->State(gfx::RenderState::ZEnable), 1u);
    EXPECT_EQ(d->world, MatrixRotationY(-0.5f));
    EXPECT_EQ(d->fvf, gfx::kFvfColor);
  }
  // The states are handed back after the overlay.
  uint32_t bias = 7;
  device_->GetRenderState(gfx::RenderState::ZBias, &bias);
  EXPECT_EQ(bias, 0u);

  scene::Switches().borders = false;
  Frame();
  EXPECT_TRUE(Lines().empty());
}

TEST_F(GlobeLayers, ClicksMeasureOnlyInDistanceModeAndClearRemovesThem) {
  // A click uses the point the camera looks at, so one frame is drawn first and the point is
  // checked to be valid.
  Frame();
  ASSERT_TRUE(globe_->LookPointValid());
  globe_->CameraClick();
  EXPECT_EQ(globe_->Distance().Count(), 0);

  scene::Switches().distanceMode = true;
  globe_->CameraClick();
  // The first click already counts as a measurement; its end stays open until a second click.
  ASSERT_EQ(globe_->Distance().Count(), 1);
  EXPECT_EQ(globe_->Distance().At(0).startLongitude, globe_->LookLongitude());
  EXPECT_EQ(globe_->Distance().At(0).startLatitude, globe_->LookLatitude());
  EXPECT_EQ(globe_->Distance().CurrentState(), globe::CDistance::kWaitingForEnd);
  // The pending band is drawn with the frame.
  Frame();
  size_t strips = 0;
  for (const auto& d : device_->Draws()) strips += d.type == gfx::PrimitiveType::TriangleStrip;
  EXPECT_EQ(strips, 1u);

  // The clear arrives while the end is still open, so it has to reset the click state as well as
  // the list. Otherwise the next click would be taken as an end point.
  globe_->Command(CGlobe::kClear);
  EXPECT_EQ(globe_->Distance().Count(), 0);
  EXPECT_EQ(globe_->Distance().CurrentState(), globe::CDistance::kWaitingForStart);
}

TEST_F(GlobeLayers, GlobeRecordCarriesTheMeasurements) {
  // Two points make one measurement, and it is built here without a font.
  globe_->Distance().AddPoint(0.1f, 0.2f, nullptr);
  globe_->Distance().AddPoint(0.3f, 0.4f, nullptr);
  record::Writer w;
  globe_->Save(w);
  const std::vector<unsigned char> bytes = w.Take();

  // With the list emptied first, the count of 1 after loading can only come from the record.
  globe_->Distance().Clear();
  const record::Result r = globe_->Load({bytes.data(), bytes.size()});
  EXPECT_EQ(r.status, record::kLoaded);
  EXPECT_EQ(r.consumed, bytes.size());
  ASSERT_EQ(globe_->Distance().Count(), 1);
  // Exact equality holds because the angle is stored as a 32-bit float and read back without
  // conversion.
  EXPECT_EQ(globe_->Distance().At(0).endLatitude, 0.4f);
}

}  // namespace
