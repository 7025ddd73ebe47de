// The globe with its place layer over the shipped data: the layer and its widgets exist from
// construction, globe clicks pick places unless the distance switch is on, "Clear" empties the
// selection, and the place record travels inside the globe's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "globe/CGlobe.h"
#include "globe/astro/Astronomy.h"
#include "globe/places/CButtonArry.h"
#include "globe/places/PlaceLists.h"
#include "resources/Pack.h"
#include "scene/CaptureState.h"
#include "tests/widgets/WidgetTestScene.h"
#include "widgets/TextList.h"

namespace {

namespace fs = std::filesystem;

void FixedSky(astro::SkyState* out) {
  *out = astro::SkyState{};
  out->earthAngle = 0.5;
}

class GlobePlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
    if (!fs::exists(data / "pack.dat")) GTEST_SKIP() << "no generated data";
    old_ = fs::current_path();
    fs::current_path(data);
    pack_.Open("pack.dat");
    SetProcessPack(&pack_);
    CGlobe::Surroundings around;
    around.device = scene_.device.get();
    around.font = scene_.font.get();
    around.widgets = scene_.manager.get();
    around.cameraIdleDelay = 999.9f;
    globe_ = std::make_unique<CGlobe>(16, 8, 8, around, globe::GlobeConfig::Defaults());
    globe_->SetSkyFunction(FixedSky);
  }
  void TearDown() override {
    globe_.reset();
    SetProcessPack(nullptr);
    if (!old_.empty()) fs::current_path(old_);
    scene::CaptureState() = scene::kCaptureNone;
  }
  int PlaceNamed(const char* name) const {
    const auto& places = globe_->Places().Places();
    for (size_t i = 1; i < places.size(); ++i)
      if (std::string(places[i].name) == name) return int(i);
    return 0;
  }

  fs::path old_;
  widgettest::Scene scene_;
  CPack pack_;
  std::unique_ptr<CGlobe> globe_;
};

TEST_F(GlobePlaces, LayerAndWidgetsExistFromConstruction) {
  CCity& city = globe_->Places();
  EXPECT_GT(city.PlaceCount(), 30000);
  ASSERT_EQ(scene_.manager->Count(), 10);
  EXPECT_EQ(scene_.manager->At(5)->Id(), 261);
  EXPECT_EQ(city.CityListWindow()->Table()->RowCount(), city.PlaceCount() - 1);
  EXPECT_GT(city.HelpWindow()->LineCount(), 10);  // the read-me
  // The outlines are built on the globe's border arcs.
  EXPECT_EQ(city.CountryAt(2.35f * kDegToRad, 48.86f * kDegToRad), city.Countries().Lookup("France"));
}

TEST_F(GlobePlaces, ClicksPickPlacesUnlessMeasuringAndClearEmptiesTheSelection) {
  CCity& city = globe_->Places();
  const int paris = PlaceNamed("Paris");
  ASSERT_GT(paris, 0);
  city.SetHovered(paris, city.Places()[size_t(paris)].country);
  scene::Switches().distanceMode = true;
  globe_->CameraClick();
  EXPECT_EQ(city.SelectionCount(), 0);
  scene::Switches().distanceMode = false;
  globe_->CameraClick();
  ASSERT_EQ(city.SelectionCount(), 1);
  EXPECT_EQ(city.Selected(0), paris);

  record::Writer w;
  globe_->Save(w);
  city.SetHovered(-1, -1);  // the pointer is on the menu
  globe_->Command(CGlobe::kClear);
  EXPECT_EQ(city.SelectionCount(), 0);
  EXPECT_EQ(globe_->Load({w.Data(), w.Size()}).status, 0);
  EXPECT_EQ(city.SelectionCount(), 1);
}

TEST_F(GlobePlaces, FrameDrawsMarkersAndThePointerReadout) {
  scene::CaptureState() = scene::kCaptureGlobe;
  // The pointer reaches the globe (the scene root feeds the tracker first).
  const os::InputMessage move = os::MouseMoveInput(512, 384, 0);
  MouseTracker().Update(move);
  globe_->Input(1, move);
  scene_.device->ClearRecords();
  globe_->Draw(scene_.device.get(), 0.02f);
  CCity& city = globe_->Places();
  EXPECT_GT(city.MarkersDrawn(), 50);
  // The camera's readout is filled in while the pointer is over the globe.
  EXPECT_GT(city.Label(CCity::kCameraLabel)->TextVertexCount(), 0);
  // A move that a widget in front took never reaches the globe: the readout stays as it is.
  scene::CaptureState() = scene::kCaptureNone;
  MouseTracker().Update(os::MouseMoveInput(20, 20, 0));
  city.Label(CCity::kCameraLabel)->SetText(nullptr, 0);
  globe_->Draw(scene_.device.get(), 0.02f);
  EXPECT_EQ(city.Label(CCity::kCameraLabel)->TextVertexCount(), 0);
}

}  // namespace
