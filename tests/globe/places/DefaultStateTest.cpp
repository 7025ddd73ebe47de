// The default scene state shipped in the program, applied to the place layer's widgets as the
// scene root applies it at a first start.
#include <gtest/gtest.h>

#include <memory>

#include "globe/places/CButtonArry.h"
#include "globe/places/CCity.h"
#include "globe/places/PlaceLists.h"
#include "resources-data/DefaultResources.h"
#include "scene/SceneSwitches.h"
#include "tests/widgets/WidgetTestScene.h"
#include "widgets/CButtonList.h"
#include "widgets/TextList.h"

namespace {

// The child record of `parent` with that tag (parent = the record's start).
record::Bytes ChildWithTag(record::Bytes parent, const char* parentTag, const char* tag) {
  record::Reader r(parent);
  if (!r.Enter(parentTag)) return {};
  while (r.Position() + 4 <= r.Length()) {
    const record::Bytes child = r.Child();
    if (record::Reader(child).TagIs(tag)) return child;
  }
  return {};
}

TEST(DefaultState, FirstStartLaysTheWidgetsOutForTheViewWithDayNightAndBorders) {
  rcdata::Resource file;
  ASSERT_TRUE(rcdata::Find("3DARI.INI", &file));
  ASSERT_GT(file.size, 8u);
  const record::Bytes scene{file.data + 8, file.size - 8};  // after the file header
  const record::Bytes globe = ChildWithTag(scene, "savecearthsaver", "savecglobe");
  const record::Bytes widgets = ChildWithTag(scene, "savecearthsaver", "savecbuttons");
  const record::Bytes city = ChildWithTag(globe, "savecglobe", "saveccity");
  ASSERT_NE(widgets.data, nullptr);
  ASSERT_NE(city.data, nullptr);

  for (const auto& [width, height] : {std::pair{1024u, 768u}, {1280u, 800u}, {1920u, 1080u}, {2560u, 1440u}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    widgettest::Scene s(shell::RunMode::Viewer, width, height);
    CCity::Surroundings around;
    around.widgets = s.manager.get();
    around.readFile = [](const char*, std::vector<unsigned char>*) { return 0; };
    CCity places(around);
    places.CreateWidgets();
    EXPECT_EQ(places.Load(city).status, 0);
    EXPECT_EQ(places.SelectionCount(), 0);
    EXPECT_EQ(places.HoveredPlace(), -1);
    EXPECT_EQ(places.Star()[1].diffuse, 0xFFFFC0C0u);
    EXPECT_FLOAT_EQ(places.Star()[1].z, -10.0f);
    EXPECT_EQ(s.manager->Load(widgets).status, 0);

    EXPECT_TRUE(scene::Switches().dayNight);
    EXPECT_TRUE(scene::Switches().borders);
    EXPECT_FALSE(scene::Switches().distanceMode);
    EXPECT_FALSE(scene::Switches().centred);
    CButtonArry* bar = places.ToolBar();
    EXPECT_EQ(bar->Pressed(kToolDayNight), 1);
    EXPECT_EQ(bar->Pressed(kToolBorders), 1);
    EXPECT_EQ(bar->Pressed(kToolCity), 0);

    // Pixels of each widget where it settles; the sizes stay as created.
    const float w = float(width), h = float(height);
    const widgets::PixelRect column = s.manager->TargetRect(*bar);
    EXPECT_LT(column.left, 0.05f * w);
    EXPECT_GE(column.left, 0);
    EXPECT_GE(column.top, 0);
    EXPECT_LE(column.bottom, h);
    // The buttons lie at the bar's depth: a caption of a dozen pixels and more.
    EXPECT_GE(bar->Child(0)->Height() / (bar->TargetZ() * s.manager->View().unitsPerPixel), 20.0f);
    for (int id : {256, 257, 258}) {
      const CButton* label = s.manager->Find(id);
      const widgets::PixelRect r = s.manager->TargetRect(*label);
      SCOPED_TRACE(id);
      EXPECT_TRUE(label->Shown());
      EXPECT_FLOAT_EQ(label->Height(), 0.25f);
      EXPECT_GE(r.left, 0);
      EXPECT_LT(r.left, 0.02f * w);  // bottom-left corner
      EXPECT_GT(r.bottom, h - 0.12f * h);
      EXPECT_LE(r.bottom, h);
      EXPECT_GE(r.bottom - r.top, 16.0f);
    }
    EXPECT_LE(s.manager->TargetRect(*s.manager->Find(256)).bottom, s.manager->TargetRect(*s.manager->Find(257)).top);
    EXPECT_EQ(s.manager->Find(257)->TopColour(), 0xA080C0C0u);
    const widgets::PixelRect clock = s.manager->TargetRect(*s.manager->Find(259));
    EXPECT_FLOAT_EQ(s.manager->Find(259)->Width(), 2.15f);
    EXPECT_GT(clock.right, 0.98f * w);  // top-right corner
    EXPECT_LE(clock.right, w);
    EXPECT_GE(clock.top, 0);
    EXPECT_LT(clock.top, 0.03f * h);
    const widgets::PixelRect camera = s.manager->TargetRect(*s.manager->Find(265));
    EXPECT_GE(camera.top, clock.bottom);  // under the clock
    // The windows stay hidden.
    for (int id : {260, 262, 263, 264}) EXPECT_FALSE(s.manager->Find(id)->Has(kVisible)) << id;
  }
}

// Widgets saved on one view and loaded on a view of another size keep their corners.
TEST(DefaultState, WidgetsKeepTheirCornersOnAViewOfAnotherSize) {
  std::vector<unsigned char> saved;
  {
    widgettest::Scene s(shell::RunMode::Viewer, 1280, 800);
    CCity::Surroundings around;
    around.widgets = s.manager.get();
    around.readFile = [](const char*, std::vector<unsigned char>*) { return 0; };
    CCity places(around);
    places.CreateWidgets();
    record::Writer w(1 << 16);
    s.manager->Save(w);
    saved = w.Take();
  }
  widgettest::Scene s(shell::RunMode::Viewer, 1024, 768);
  CCity::Surroundings around;
  around.widgets = s.manager.get();
  around.readFile = [](const char*, std::vector<unsigned char>*) { return 0; };
  CCity places(around);
  places.CreateWidgets();
  ASSERT_EQ(s.manager->Load({saved.data(), saved.size()}).status, 0);
  const widgets::PixelRect label = s.manager->TargetRect(*s.manager->Find(258));
  EXPECT_LT(label.left, 0.02f * 1024);
  EXPECT_GT(label.bottom, 0.97f * 768);
  const widgets::PixelRect clock = s.manager->TargetRect(*s.manager->Find(259));
  EXPECT_GT(clock.right, 0.98f * 1024);
  EXPECT_LT(clock.top, 0.03f * 768);
  EXPECT_LT(s.manager->TargetRect(*places.ToolBar()).left, 0.02f * 1024);
}

// On a dense screen (more device pixels per layout pixel) the first layout, an opened window and
// a state saved at ratio 1 are the ratio-1 picture with every pixel multiplied by the ratio.
TEST(DefaultState, ADenseScreenShowsTheSameLayoutAtItsPixelRatio) {
  struct Laid {
    std::vector<widgets::PixelRect> rects;
    std::vector<unsigned char> saved;
  };
  auto layOut = [](float ratio, const std::vector<unsigned char>* load) {
    widgettest::Scene s(shell::RunMode::Viewer, uint32_t(1280 * ratio), uint32_t(800 * ratio), ratio);
    CCity::Surroundings around;
    around.widgets = s.manager.get();
    around.readFile = [](const char*, std::vector<unsigned char>*) { return 0; };
    CCity places(around);
    places.CreateWidgets();
    if (load) {
      EXPECT_EQ(s.manager->Load({load->data(), load->size()}).status, 0);
    }
    places.CityListWindow()->SetBits(kVisible);
    s.manager->PlaceOpeningWindow(places.CityListWindow());
    Laid laid;
    for (int id : {256, 257, 258, 259, 265}) laid.rects.push_back(s.manager->TargetRect(*s.manager->Find(id)));
    laid.rects.push_back(s.manager->TargetRect(*places.ToolBar()));
    laid.rects.push_back(s.manager->TargetRect(*places.CityListWindow()));
    record::Writer w(1 << 16);
    s.manager->Save(w);
    laid.saved = w.Take();
    return laid;
  };
  const Laid plain = layOut(1, nullptr);
  for (float ratio : {1.5f, 2.0f}) {
    for (bool loaded : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << (loaded ? " loaded" : " first start"));
      const Laid dense = layOut(ratio, loaded ? &plain.saved : nullptr);
      ASSERT_EQ(dense.rects.size(), plain.rects.size());
      for (size_t i = 0; i < plain.rects.size(); ++i) {
        SCOPED_TRACE(i);
        const widgets::PixelRect& a = plain.rects[i];
        const widgets::PixelRect& b = dense.rects[i];
        EXPECT_NEAR(b.left, a.left * ratio, 1.0f);
        EXPECT_NEAR(b.top, a.top * ratio, 1.0f);
        EXPECT_NEAR(b.right, a.right * ratio, 1.0f);
        EXPECT_NEAR(b.bottom, a.bottom * ratio, 1.0f);
      }
    }
  }
}

// Windows opened one after another, or restored on top of each other, lie wholly in view; the
// first two and the tool bar cover little of each other, at every common screen size (four
// readable windows do not fit side by side on the smaller screens).
TEST(DefaultState, OpenedWindowsFitTheViewAndStandApart) {
  for (const auto& [width, height] : {std::pair{1024u, 768u}, {1280u, 800u}, {1920u, 1080u}, {2560u, 1440u}}) {
    for (bool restored : {false, true}) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << (restored ? " restored" : " opened"));
      widgettest::Scene s(shell::RunMode::Viewer, width, height);
      CCity::Surroundings around;
      around.widgets = s.manager.get();
      around.readFile = [](const char*, std::vector<unsigned char>*) { return 0; };
      CCity places(around);
      places.CreateWidgets();
      std::vector<CButton*> windows = {places.CityListWindow(), places.CountryListWindow(), places.InfoWindow(),
                                       places.HelpWindow()};
      for (CButton* w : windows) {
        w->SetBits(kVisible);
        if (restored)
          w->PlaceAt(1, 8, 30);  // where a window is created: all four on one spot, running off the view
        else
          s.manager->PlaceOpeningWindow(w);
      }
      if (restored) s.manager->FitShownWindows();
      const widgets::PixelRect view{0, 0, float(width), float(height)};
      std::vector<widgets::PixelRect> rects;
      for (CButton* w : windows) rects.push_back(s.manager->TargetRect(*w));
      rects.push_back(s.manager->TargetRect(*places.ToolBar()));
      for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NEAR(widgets::OverlapArea(rects[i], view), rects[i].Area(), 1.0f) << i;
      }
      // The two lists and the tool bar.
      for (auto [i, j] : {std::pair{1, 0}, {4, 0}, {4, 1}}) {
        EXPECT_LT(widgets::OverlapArea(rects[i], rects[j]), 0.1f * std::min(rects[i].Area(), rects[j].Area()))
            << i << " over " << j;
      }
    }
  }
}

}  // namespace
