// The default scene state shipped in the program, applied to the place layer's widgets as the
// scene root applies it at a first start.
#include <gtest/gtest.h>

#include <memory>

#include "globe/places/CButtonArry.h"
#include "globe/places/CCity.h"
#include "resources-data/DefaultResources.h"
#include "scene/SceneSwitches.h"
#include "tests/widgets/WidgetTestScene.h"
#include "widgets/CButtonList.h"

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

TEST(DefaultState, FirstStartShowsLabelsClockAndToolBarWithDayNightAndBorders) {
  rcdata::Resource file;
  ASSERT_TRUE(rcdata::Find("3DARI.INI", &file));
  ASSERT_GT(file.size, 8u);
  const record::Bytes scene{file.data + 8, file.size - 8};  // after the file header
  const record::Bytes globe = ChildWithTag(scene, "savecearthsaver", "savecglobe");
  const record::Bytes widgets = ChildWithTag(scene, "savecearthsaver", "savecbuttons");
  const record::Bytes city = ChildWithTag(globe, "savecglobe", "saveccity");
  ASSERT_NE(widgets.data, nullptr);
  ASSERT_NE(city.data, nullptr);

  widgettest::Scene s;
  CCity::Surroundings around;
  around.widgets = s.manager.get();
  around.readFile = [](const char*, std::vector<unsigned char>*) { return 0; };
  CCity places(around);
  places.CreateWidgets();
  // Creating the bar released every button and switched day/night and borders off.
  EXPECT_FALSE(scene::Switches().dayNight);
  EXPECT_FALSE(scene::Switches().borders);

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
  EXPECT_EQ(bar->Pressed(kToolCity), 0);
  EXPECT_LT(bar->TargetX(), 0);  // at the left edge
  // Labels and clock keep their size and colours and stand apart, inside the view.
  const float ex = s.manager->ExtentX(), ey = s.manager->ExtentY();
  for (int id : {256, 257, 258, 259}) {
    const CButton* w = s.manager->Find(id);
    SCOPED_TRACE(id);
    EXPECT_TRUE(w->Shown());
    EXPECT_FLOAT_EQ(w->Height(), 0.25f);
    EXPECT_GE(w->TargetX(), -ex * w->TargetZ());
    EXPECT_LE(w->TargetX() + w->Width(), ex * w->TargetZ());
    EXPECT_LE(w->TargetY(), ey * w->TargetZ());
    EXPECT_GE(w->TargetY() - w->Height(), -ey * w->TargetZ());
  }
  EXPECT_EQ(s.manager->Find(257)->TopColour(), 0xA080C0C0u);
  EXPECT_LE(s.manager->Find(257)->TargetY(), s.manager->Find(256)->TargetY() - 0.25f);
  EXPECT_FLOAT_EQ(s.manager->Find(259)->Width(), 2.15f);
  // The windows stay hidden.
  for (int id : {260, 262, 263, 264}) EXPECT_FALSE(s.manager->Find(id)->Has(kVisible)) << id;
}

}  // namespace
