/*
 * Tests the nine-button tool bar through the input path a user takes, through direct calls and
 * through its saved record. The fixture puts one bar into a scene's manager and links it to four
 * hidden windows; mouse inputs sent to the scene reach the bar, which changes its buttons, the
 * windows and the process-wide scene switches. Child positions are relative to the bar with y
 * upwards, and dividing a position by its depth gives the coordinates used for hit testing. The
 * record tests build byte images by hand and compare them with what the bar saves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "globe/places/CButtonArry.h"
#include "tests/widgets/ToolBarTestSupport.h"

namespace {

using toolbartest::Scene;

constexpr uint32_t kBackground = 0x9090A0F0;
constexpr uint32_t kFrame = 0xFFA0FFFF;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kBarTop = 0xFF204060;  // the pressed look, distinct from the buttons' own colour

class ToolBarTest : public ::testing::Test {
 protected:
  ToolBarTest() {
    // The manager takes ownership in Add, so the raw pointer is fetched before the move and stays
    // usable while the scene lives.
    auto owned = std::make_unique<CButtonArry>(scene.manager.get());
    owned->Create(1, 3.0f, 2.25f, 0.001f, 50, kBackground, kFrame, kText);
    owned->SetId(261);
    owned->SetGradient(kBarTop, kBarTop);
    bar = owned.get();
    EXPECT_GE(scene.manager->Add(std::move(owned)), 0);
    for (int i = 0; i < 4; ++i) {
      windows[i] = std::make_unique<CButton>(scene.manager.get());
      windows[i]->Create(1, 5, 5, 0, 10, kBackground, kFrame, kText);
      // The windows start hidden, so a visible one must have been shown by the bar. They are owned
      // by the fixture and not added to the manager.
      windows[i]->ClearBits(kVisible);
      bar->SetWindow(CButtonArry::WindowLink(i), windows[i].get());
    }
  }

  // Pixel at a fraction of child i's rectangle (0.5, 0.5 = its centre).
  void ChildPixel(int i, float fx, float fy, int* px, int* py) const {
    const CButton& c = *bar->Child(i);
    // A child's origin is its top left corner with y upwards, so the vertical fraction is
    // subtracted. For the first button, with the bar at (1, 8), the centre is about (1.133, 7.9).
    scene.PixelOf(bar->X() + c.X() + fx * c.Width(), bar->Y() + c.Y() - fy * c.Height(), bar->Z(), px, py);
  }
  // The move comes first because the press acts on the button under the pointer. The release
  // carries no key flags, as the button is no longer down by then. extraKeys reaches the move
  // alone.
  void Click(int i, uint32_t extraKeys = 0) {
    int px, py;
    ChildPixel(i, 0.5f, 0.5f, &px, &py);
    scene.Send(os::MouseMoveInput(px, py, extraKeys));
    scene.Send(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Left, px, py, os::MK_LBUTTON));
    scene.Send(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Left, px, py, 0));
  }
  // Reads the colour from the first vertex, so it shows the look in use and not the button's own
  // stored colour, which can differ while it is pressed.
  uint32_t ChildBackground(int i) const { return bar->Child(i)->Vertices()[0].diffuse; }
  bool WindowShown(int link) const { return windows[link]->Has(kVisible); }

  Scene scene;
  CButtonArry* bar = nullptr;
  std::unique_ptr<CButton> windows[4];
};

// The four switches the bar drives, gathered into a value that can be compared as a whole, so a
// change to the wrong switch fails as well.
struct SwitchView {
  bool dayNight, borders, distanceMode, centred;
  bool operator==(const SwitchView&) const = default;
};
SwitchView Switches() {
  const auto& s = scene::Switches();
  return {s.dayNight, s.borders, s.distanceMode, s.centred};
}

TEST_F(ToolBarTest, CreateLaysOutNineCaptionedButtonsInOneColumn) {
  EXPECT_EQ(bar->Count(), 9);
  EXPECT_FLOAT_EQ(bar->X(), 1);
  EXPECT_FLOAT_EQ(bar->Y(), 8);
  EXPECT_FLOAT_EQ(bar->TargetZ(), 30);
  const char* captions[] = {"City", "Country", "Day/N", "Terr", "Distance", "Info", "Help", "Exit", "Center"};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(CButtonArry::Caption(i), captions[i]);
    const CButton& c = *bar->Child(i);
    EXPECT_NEAR(c.Width(), 0.26667f, 1e-5);
    EXPECT_NEAR(c.Height(), 0.2f, 1e-6);
    EXPECT_FLOAT_EQ(c.X(), 0);
    // Buttons are a third of a unit apart and 0.2 high, which leaves a gap of about 0.133 between
    // them; the last one starts at -2.667.
    EXPECT_NEAR(c.Y(), -i / 3.0f, 1e-5);
    // Four vertices per character: "City" needs 16 and "Distance" 32.
    EXPECT_EQ(c.TextVertexCount(), 4 * int(std::strlen(captions[i])));
    EXPECT_EQ(bar->Pressed(i), 0);
  }
}

// Each button's effect on press and on release; the others stay as they were.
TEST_F(ToolBarTest, EachCommandOnPressAndRelease) {
  struct Case {
    int index;
    int window;  // link the button shows, or -1
    SwitchView pressedSwitches;
  };
  const SwitchView off{false, false, false, false};
  const Case cases[] = {
      {kToolCity, CButtonArry::kCityList, off},         {kToolCountry, CButtonArry::kCountryList, off},
      {kToolDayNight, -1, {true, false, false, false}}, {kToolBorders, -1, {false, true, false, false}},
      {kToolDistance, -1, {false, false, true, false}}, {kToolInfo, CButtonArry::kInfoWindow, off},
      {kToolHelp, CButtonArry::kHelpWindow, off},       {kToolCenter, -1, {false, false, false, true}},
  };
  // Two clicks per button bring the bar back to all off, so the cases do not influence each other.
  // Exit is absent because it does not stay pressed; it has its own test.
  for (const Case& c : cases) {
    SCOPED_TRACE(CButtonArry::Caption(c.index));
    Click(c.index);
    EXPECT_EQ(bar->Pressed(c.index), 1);
    EXPECT_EQ(ChildBackground(c.index), kBarTop);
    EXPECT_EQ(Switches(), c.pressedSwitches);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(WindowShown(w), w == c.window) << "window " << w;

    Click(c.index);
    EXPECT_EQ(bar->Pressed(c.index), 0);
    EXPECT_EQ(ChildBackground(c.index), kBackground);
    EXPECT_EQ(Switches(), off);
    for (int w = 0; w < 4; ++w) EXPECT_FALSE(WindowShown(w)) << "window " << w;
  }
  EXPECT_EQ(scene.TakeCloses(), 0);
}

TEST_F(ToolBarTest, SwitchesFollowEveryPressedButtonTogether) {
  Click(kToolDayNight);
  Click(kToolCenter);
  Click(kToolBorders);
  EXPECT_EQ(Switches(), (SwitchView{true, true, false, true}));
  // A second click releases this button and must leave the two switches set by the other clicks as
  // they were.
  Click(kToolDayNight);
  EXPECT_EQ(Switches(), (SwitchView{false, true, false, true}));
}

TEST_F(ToolBarTest, ExitPostsOneCloseAndNeverStaysPressed) {
  for (int click = 0; click < 2; ++click) {
    SCOPED_TRACE(click);
    Click(kToolExit);
    // Taking the closes also clears the count: the second pass again expects exactly 1, not 2.
    EXPECT_EQ(scene.TakeCloses(), 1);
    EXPECT_EQ(bar->Pressed(kToolExit), 0);
    EXPECT_EQ(ChildBackground(kToolExit), kBackground);
    EXPECT_EQ(Switches(), (SwitchView{false, false, false, false}));
  }
}

TEST_F(ToolBarTest, UnlinkedWindowButtonsOnlyChangeTheirLook) {
  // A null link means there is no window to show. The button must still toggle and change its
  // look.
  for (int i = 0; i < 4; ++i) bar->SetWindow(CButtonArry::WindowLink(i), nullptr);
  for (int index : {kToolCity, kToolCountry, kToolInfo, kToolHelp}) {
    SCOPED_TRACE(index);
    Click(index);
    EXPECT_EQ(bar->Pressed(index), 1);
    EXPECT_EQ(ChildBackground(index), kBarTop);
  }
  for (int w = 0; w < 4; ++w) EXPECT_FALSE(WindowShown(w));
}

TEST_F(ToolBarTest, SetPressedChangesTheLookOnly) {
  bar->SetPressed(kToolDayNight, 1);
  bar->SetPressed(kToolCity, 1);
  EXPECT_EQ(bar->Pressed(kToolDayNight), 1);
  EXPECT_EQ(ChildBackground(kToolDayNight), kBarTop);
  EXPECT_FALSE(scene::Switches().dayNight);
  EXPECT_FALSE(WindowShown(CButtonArry::kCityList));
  bar->SetPressed(kToolCity, 0);
  EXPECT_EQ(ChildBackground(kToolCity), kBackground);
  // Out-of-range indices are ignored.
  bar->SetPressed(-1, 1);
  // Valid indices are 0 to 8, so these two calls probe just outside each end.
  bar->SetPressed(9, 1);
}

// Messages over a button that must leave the bar, its buttons and the switches alone.
TEST_F(ToolBarTest, WheelAndRightClickDuringLeftPressChangeNothing) {
  int popups = 0;
  scene.manager->makeColourPopup = [&](CButtons& m, uint32_t* const*, int, CButton*) {
    ++popups;
    return std::make_unique<CButton>(&m);
  };
  int px, py;
  ChildPixel(kToolDayNight, 0.5f, 0.5f, &px, &py);
  scene.Send(os::MouseMoveInput(px, py));

  const uint32_t before = bar->State();
  EXPECT_EQ(bar->HandleMouse(scene.mainWindow, os::WheelInput(120, px, py)), 0);
  // The wheel message claims a held left button, yet the bar must return 0 and keep its state bits
  // unchanged.
  EXPECT_EQ(bar->HandleMouse(scene.mainWindow, os::WheelInput(-240, px, py, os::MK_LBUTTON)), 0);
  EXPECT_EQ(bar->State(), before);

  // Right click while the left button is held: no popup, no pressed button, no held right
  // button left behind.
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Left, px, py, os::MK_LBUTTON));
  scene.Send(
      os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Right, px, py, os::MK_LBUTTON | os::MK_RBUTTON));
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Right, px, py, os::MK_LBUTTON));
  EXPECT_EQ(popups, 0);
  EXPECT_EQ(scene.manager->Find(kPopupId), nullptr);
  EXPECT_FALSE(bar->Has(kRightHeld));
  // No left release is sent in this test, so the button must not have toggled yet.
  EXPECT_EQ(bar->Pressed(kToolDayNight), 0);
  EXPECT_EQ(Switches(), (SwitchView{false, false, false, false}));
}

TEST_F(ToolBarTest, RightClickOpensTheColourPopupForTheButton) {
  std::vector<CButton*> targets;
  std::vector<uint32_t*> firstColour;
  scene.manager->makeColourPopup = [&](CButtons& m, uint32_t* const* colours, int count, CButton* target) {
    targets.push_back(target);
    // The popup receives pointers to the button's own colour slots and not copies, so a colour
    // changed through the popup lands directly in the button. Comparing addresses below proves
    // which button was wired up.
    firstColour.push_back(count > 0 ? colours[0] : nullptr);
    auto popup = std::make_unique<CButton>(&m);
    popup->Create(1, 9, 15, 0.001f, count, kBackground, kFrame, kText);
    return popup;
  };
  int px, py;
  ChildPixel(kToolDistance, 0.5f, 0.5f, &px, &py);
  scene.Send(os::MouseMoveInput(px, py));
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Right, px, py, os::MK_RBUTTON));
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Right, px, py, 0));
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], bar->Child(kToolDistance));
  EXPECT_EQ(firstColour[0], bar->Child(kToolDistance)->ColourSlot(0));
  EXPECT_NE(scene.manager->Find(kPopupId), nullptr);
  EXPECT_EQ(bar->Pressed(kToolDistance), 0);
  EXPECT_FALSE(bar->Has(kRightHeld));
}

TEST_F(ToolBarTest, RightDragMovesTheBarWithoutAPopup) {
  int popups = 0;
  scene.manager->makeColourPopup = [&](CButtons& m, uint32_t* const*, int, CButton*) {
    ++popups;
    return std::make_unique<CButton>(&m);
  };
  int px, py;
  ChildPixel(kToolCity, 0.5f, 0.5f, &px, &py);
  const float x0 = bar->X();
  scene.Send(os::MouseMoveInput(px, py));
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Right, px, py, os::MK_RBUTTON));
  scene.Send(os::MouseMoveInput(px + 2, py, os::MK_RBUTTON));  // the drag starts on the bar
  scene.Send(os::MouseMoveInput(px + 20, py, os::MK_RBUTTON));
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Right, px + 20, py, 0));
  EXPECT_EQ(popups, 0);
  EXPECT_GT(bar->X(), x0);
  // The child's position is relative to the bar, so it stays 0 while the whole bar moves. A drag
  // that moved the button itself would show up here.
  EXPECT_NEAR(bar->Child(kToolCity)->X(), 0, 1e-6);
}

TEST_F(ToolBarTest, LeftDragMovesOneButtonAndSnapsItToTheGrid) {
  int px, py;
  ChildPixel(kToolDayNight, 0.5f, 0.5f, &px, &py);
  const float barX = bar->X(), barY = bar->Y();
  const float upp = scene.manager->UnitsPerPixel();
  scene.Send(os::MouseMoveInput(px, py));
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Left, px, py, os::MK_LBUTTON));
  const float z = bar->Z();
  scene.Send(os::MouseMoveInput(px - 2, py + 1, os::MK_LBUTTON));  // the drag starts on the button
  scene.Send(os::MouseMoveInput(px - 30, py + 17, os::MK_LBUTTON));
  const CButton& moved = *bar->Child(kToolDayNight);
  // One pixel covers UnitsPerPixel * z units at depth z. Pixel y grows downwards, so moving 17
  // pixels down lowers the button from its start at -2/3.
  EXPECT_NEAR(moved.X(), -30 * upp * z, 1e-4);
  EXPECT_NEAR(moved.Y(), -2 / 3.0f - 17 * upp * z, 1e-4);
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Left, px - 30, py + 17, 0));

  // A tenth of a cell in each direction: 0.0333 across and 0.025 down.
  const float d = 0.1f / 3.0f, e = 0.025f;
  EXPECT_NEAR(moved.X(), d * std::round(-30 * upp * z / d), 1e-5);
  EXPECT_NEAR(moved.Y(), e * std::round((-2 / 3.0f - 17 * upp * z) / e), 1e-5);
  // A release that ends a drag must not count as a click, so neither the button nor its switch
  // toggles.
  EXPECT_EQ(bar->Pressed(kToolDayNight), 0);
  EXPECT_EQ(Switches(), (SwitchView{false, false, false, false}));
  EXPECT_FLOAT_EQ(bar->X(), barX);
  EXPECT_FLOAT_EQ(bar->Y(), barY);
  EXPECT_FALSE(bar->Has(kLeftHeld));
  EXPECT_FALSE(bar->Has(kLeftDragged));
  for (int i = 0; i < 9; ++i) {
    if (i != kToolDayNight) {
      EXPECT_NEAR(bar->Child(i)->X(), 0, 1e-6) << i;
    }
  }
  // The moved button still answers clicks where it now is.
  Click(kToolDayNight);
  EXPECT_EQ(bar->Pressed(kToolDayNight), 1);
  EXPECT_TRUE(scene::Switches().dayNight);
}

// The release snaps to the nearest tenth of a cell on both sides of zero (cell 1/3 x 0.25).
TEST_F(ToolBarTest, SnapRoundsToTheNearestTenthOfACell) {
  const float d = 0.1f / 3.0f, e = 0.025f;
  struct Case {
    float x, y;
    float snappedX, snappedY;
  };
  // Working in steps: 0.049 / 0.0333 is 1.47 and snaps to 1, while -0.051 / 0.0333 is -1.53 and
  // snaps to -2. Vertically, -0.0626 / 0.025 is -2.504 and goes to -3, but -0.012 / 0.025 is -0.48
  // and goes to 0.
  const Case cases[] = {
      {0.049f, -0.3333f, 1 * d, -13 * e},    {-0.049f, -0.34f, -1 * d, -14 * e},  // a plain truncation would give 0
      {-0.051f, -0.012f, -2 * d, 0},         {-0.01f, 0.013f, 0, 1 * e},
      {-1.02f, -2.5371f, -31 * d, -101 * e}, {0.3499f, -0.0626f, 10 * d, -3 * e},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    CButton& child = *bar->Child(kToolCity);
    child.PlaceAt(c.x, c.y, 0);
    bar->ClampToView(scene.manager->ExtentX(), scene.manager->ExtentY());
    const float px = (bar->X() + c.x + 0.5f * child.Width()) / bar->Z();
    const float py = (bar->Y() + c.y - 0.5f * child.Height()) / bar->Z();
    ASSERT_EQ(bar->HitTest(px, py), 1);
    // In the first case City lies over Country, and the tested point is inside both. City must
    // win, or the release below would snap the wrong button.
    ASSERT_EQ(bar->HoveredIndex(), kToolCity);
    // Sets the state of a finished drag by hand, so the exact start position is not blurred by
    // pixel steps. The release is sent at pixel (0, 0): the snap must work from the child's
    // position, not the pointer's.
    bar->SetBits(kLeftHeld | kLeftDragged);
    EXPECT_EQ(
        bar->OnLeftUp(scene.mainWindow, os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Left, 0, 0)), 1);
    EXPECT_NEAR(child.X(), c.snappedX, 1e-5);
    EXPECT_NEAR(child.Y(), c.snappedY, 1e-5);
    EXPECT_EQ(bar->Pressed(kToolCity), 0);
  }
}

TEST_F(ToolBarTest, HitTestFindsButtonsInsideTheBounds) {
  struct Case {
    const char* what;
    float x, y;  // bar-local
    int result;
    int hovered;  // expected hovered index afterwards
  };
  const float third = 1 / 3.0f;
  // The cases run in order on one bar, because a miss keeps the hovered index of the last hit.
  // "Terr" covers y -1 to -1.2, so -1.25 falls in the gap and the index stays 8 from the case
  // before.
  const Case cases[] = {
      {"centre of City", 0.13f, -0.1f, 1, 0},
      {"centre of Center", 0.13f, -8 * third - 0.1f, 1, 8},
      {"gap below Terr keeps the last hovered", 0.13f, -3 * third - 0.25f, 0, 8},
      {"top-left corner of Info", 0.001f, -5 * third - 0.001f, 1, 5},
      {"right of the buttons, inside the bounds", 0.3f, -0.1f, 0, 5},
      {"right of the bounds", 1.0f, -0.1f, 0, 5},
      {"above the bar", 0.13f, 0.5f, 0, 5},
      {"below the last button", 0.13f, -3.0f, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float px = (bar->X() + c.x) / bar->Z(), py = (bar->Y() + c.y) / bar->Z();
    EXPECT_EQ(bar->HitTest(px, py), c.result);
    EXPECT_EQ(bar->HoveredIndex(), c.hovered);
    // After a miss the index is stale, so the hover bit is what tells whether the pointer is on a
    // button now. At most one child may carry it.
    EXPECT_EQ(bar->Has(kHover), c.result == 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bar->Child(i)->Has(kHover), c.result == 1 && i == c.hovered) << i;
  }
  // A hidden bar must not react even at the centre of City, which was a hit above.
  bar->ClearBits(kVisible);
  EXPECT_EQ(bar->HitTest((bar->X() + 0.13f) / bar->Z(), (bar->Y() - 0.1f) / bar->Z()), 0);
}

TEST_F(ToolBarTest, ClampToViewKeepsEveryMovedButtonInView) {
  // Extents 0.5 x 0.375 at depth 30: half view 15 x 11.25. Default buttons span x 0 .. 1/3
  // and y 0 .. -(8/3 + 0.25).
  const float third = 1 / 3.0f;
  struct Case {
    const char* what;
    int child;
    float childX, childY;
    float targetX, targetY;
    float clampedX, clampedY;
  };
  // The limits come from the outermost buttons, counted as whole cells of 1/3 x 0.25. With a child
  // at x = -5, the bar may go no further left than -15 + 5 = -10. With the last child at y = -6,
  // the lowest bar position is -11.25 + 6 + 0.25 = -5.
  const Case cases[] = {
      {"left edge", -1, 0, 0, -20, 0, -15, 0},
      {"right edge", -1, 0, 0, 20, 0, 15 - third, 0},
      {"top edge", -1, 0, 0, 0, 20, 0, 11.25f},
      {"bottom edge", -1, 0, 0, 0, -20, 0, -11.25f + 8 * third + 0.25f},
      {"button moved left", 3, -5, -1, -20, 0, -10, 0},
      {"button moved right", 3, 4, -1, 20, 0, 11 - third, 0},
      {"button moved up", 0, 0, 2, 0, 20, 0, 9.25f},
      {"button moved down", 8, 0, -6, 0, -20, 0, -5},
      {"inside stays", 3, -5, -1, 2, 3, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts all nine buttons back into the default column, so that a button moved by the previous
    // case does not widen the bounds of this one.
    for (int i = 0; i < 9; ++i) bar->Child(i)->PlaceAt(0, -i * third, 0);
    if (c.child >= 0) bar->Child(c.child)->PlaceAt(c.childX, c.childY, 0);
    bar->SetTarget(c.targetX, c.targetY, 30);
    // Cleared first so that the check after the clamp shows ClampToView turning it on. This holds
    // even in the last case, where the target does not change.
    bar->SetAnimating(false);
    bar->ClampToView(0.5f, 0.375f);
    EXPECT_NEAR(bar->TargetX(), c.clampedX, 1e-4);
    EXPECT_NEAR(bar->TargetY(), c.clampedY, 1e-4);
    EXPECT_TRUE(bar->Animating());
  }
}

bool Near(const Matrix4& a, const Matrix4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a(r, c) - b(r, c)) > 1e-4f) return false;
  return true;
}

TEST_F(ToolBarTest, DrawShowsTheButtonsNotTheBarAndPassesThePressToTheHoveredOne) {
  int px, py;
  ChildPixel(kToolBorders, 0.5f, 0.5f, &px, &py);
  scene.Send(os::MouseMoveInput(px, py));
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Left, px, py, os::MK_LBUTTON));
  scene.device->ClearRecords();
  // An arbitrary offset on all three axes, so that leaving this factor out of a world matrix, or
  // applying it twice, makes the comparison fail.
  const Matrix4 inverseView = MatrixTranslation(0.5f, -2, 7);
  scene.device->SetVertexShader(kWidgetFvf);
  scene.device->BeginScene();
  bar->Draw(*scene.device, nullptr, inverseView, 0.02f);
  scene.device->EndScene();

  // The press was sent to the bar; drawing hands the held bit on to the hovered child. That is why
  // the release further down also needs another Draw before the child loses it.
  EXPECT_TRUE(bar->Child(kToolBorders)->Has(kLeftHeld));
  std::vector<int> framesPerChild(9, 0);
  int heldGlows = 0;
  for (const gfx::RecordedDraw& d : scene.device->Draws()) {
    // The bar's own frame (3 units wide) is never drawn.
    EXPECT_LT(d.VertexFloat(2, 0), 1.0f);
    for (int i = 0; i < 9; ++i) {
      const CButton& c = *bar->Child(i);
      const Matrix4 expected =
          MatrixTranslation(c.X(), c.Y(), c.Z()) * MatrixTranslation(bar->X(), bar->Y(), bar->Z()) * inverseView;
      // Byte 12 is the colour, right after three position floats. Matrix, vertex count and colour
      // together pick out a button's frame among its other draws, and each button must have
      // exactly one.
      if (Near(d.world, expected) && d.VertexCount() == 20 && d.VertexDword(0, 12) == c.TopColour())
        ++framesPerChild[i];
    }
    if (d.VertexCount() == 16 && d.VertexDword(1, 12) == 0xC0F0A0A0u) ++heldGlows;
  }
  EXPECT_EQ(framesPerChild, std::vector<int>(9, 1));
  // Nine buttons are drawn, but just the held one may add the glow in this colour.
  EXPECT_EQ(heldGlows, 1);

  // After the release the held look leaves the button.
  scene.Send(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Left, px, py, 0));
  bar->Draw(*scene.device, nullptr, inverseView, 0.02f);
  EXPECT_FALSE(bar->Child(kToolBorders)->Has(kLeftHeld));

  // With the enabled bit cleared the bar draws nothing at all, buttons included.
  bar->ClearBits(kEnabled);
  scene.device->ClearRecords();
  scene.device->BeginScene();
  bar->Draw(*scene.device, nullptr, inverseView, 0.02f);
  scene.device->EndScene();
  EXPECT_TRUE(scene.device->Draws().empty());
}

// ---- The "savecbuttonarry" record. ----

void Le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A bar with id 261 at target (2, 4, 20), "Day/N" and "Terr" pressed, button i at
// (0, -0.5 i, 0); the "Distance" button's top colour was changed to green.
std::vector<uint8_t> BarFixture(uint32_t barId = 261) {
  std::vector<uint8_t> b;
  Le32(b, 376);  // 0: record length = 4 + 16 + 32 + 36 * 9
  const char tag[] = "savecbuttonarry";
  b.insert(b.end(), tag, tag + sizeof tag);  // 4: tag with its zero byte (16 bytes)
  Le32(b, barId);                            // 20: bar id
  Le32(b, 0x40000000);                       // 24: target x 2.0
  Le32(b, 0x40800000);                       // 28: target y 4.0
  Le32(b, 0x41A00000);                       // 32: target z 20.0
  Le32(b, 0xFF204060);                       // 36: top colour
  Le32(b, 0xFF102030);                       // 40: bottom colour
  Le32(b, 0xFFFFFFFF);                       // 44: text colour
  Le32(b, 0xFFA0FFFF);                       // 48: frame colour
  const uint32_t pressed[9] = {0, 0, 1, 1, 0, 0, 0, 0, 0};
  for (uint32_t p : pressed) Le32(b, p);  // 52..87: pressed flags
  // 88 + 32 i: per button: bar id, x, y, z, top, bottom, text, frame colour.
  const uint32_t ys[9] = {0x00000000, 0xBF000000, 0xBF800000, 0xBFC00000, 0xC0000000,
                          0xC0200000, 0xC0400000, 0xC0600000, 0xC0800000};  // 0, -0.5 ... -4.0
  for (int i = 0; i < 9; ++i) {
    Le32(b, barId);
    Le32(b, 0);  // x 0.0
    Le32(b, ys[i]);
    Le32(b, 0);  // z 0.0
    Le32(b, i == 4 ? 0xFF00FF00 : 0x9090A0F0);
    Le32(b, 0x9090A0F0);
    Le32(b, 0xFFFFFFFF);
    Le32(b, 0xFFA0FFFF);
  }
  return b;  // 376 bytes
}

// A view without a copy: the vector must outlive the result and must not be resized while it is in
// use.
record::Bytes View(const std::vector<uint8_t>& b) { return {b.data(), b.size()}; }

std::vector<uint8_t> Saved(const CButtonArry& bar) {
  record::Writer w;
  bar.Save(w);
  return std::vector<uint8_t>(w.Data(), w.Data() + w.Size());
}

TEST_F(ToolBarTest, FixtureLoadsRestoresTheSwitchesAndSavesBackByteIdentical) {
  const std::vector<uint8_t> fixture = BarFixture();
  ASSERT_EQ(fixture.size(), 376u);
  const record::Result r = bar->Load(View(fixture));
  EXPECT_EQ(r.status, record::kLoaded);
  EXPECT_EQ(r.consumed, 376u);

  EXPECT_FLOAT_EQ(bar->TargetX(), 2);
  EXPECT_FLOAT_EQ(bar->TargetY(), 4);
  EXPECT_FLOAT_EQ(bar->TargetZ(), 20);
  EXPECT_FLOAT_EQ(bar->Z(), 100);  // flies in from far away
  EXPECT_TRUE(bar->Animating());
  EXPECT_EQ(bar->TopColour(), 0xFF204060u);
  EXPECT_EQ(bar->BottomColour(), 0xFF102030u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar->Pressed(i), i == 2 || i == 3 ? 1 : 0);
    EXPECT_FLOAT_EQ(bar->Child(i)->Y(), -0.5f * float(i));
  }
  EXPECT_EQ(bar->Child(kToolDistance)->TopColour(), 0xFF00FF00u);
  EXPECT_EQ(ChildBackground(kToolDistance), 0xFF00FF00u);
  // Pressed buttons show the bar's colour; the switches follow without a click.
  EXPECT_EQ(ChildBackground(kToolDayNight), 0xFF204060u);
  EXPECT_EQ(Switches(), (SwitchView{true, true, false, false}));

  // Two values on screen differ from the saved ones here. The bar is at depth 100 but saves its
  // target 20, and the pressed buttons show the bar's colour but save their own. Saving what is
  // displayed would break the byte comparison.
  EXPECT_EQ(Saved(*bar), fixture);
}

TEST_F(ToolBarTest, SaveLoadSaveIsByteIdenticalAfterUse) {
  Click(kToolCenter);
  Click(kToolInfo);
  bar->Child(kToolHelp)->PlaceAt(-0.7f, 0.25f, 0);
  bar->Child(kToolHelp)->SetGradient(0xFF123456, 0xFF654321);
  bar->SetTarget(-3, 2.5f, 41);
  const std::vector<uint8_t> first = Saved(*bar);
  ASSERT_EQ(first.size(), 376u);

  Scene other;
  CButtonArry copy(other.manager.get());
  copy.Create(1, 3.0f, 2.25f, 0.001f, 50, kBackground, kFrame, kText);
  // The id has to match the one in the record, because a bar passes over records that carry
  // another id.
  copy.SetId(261);
  EXPECT_EQ(copy.Load(View(first)).status, record::kLoaded);
  EXPECT_EQ(Saved(copy), first);
  EXPECT_TRUE(scene::Switches().centred);
  EXPECT_EQ(copy.Pressed(kToolInfo), 1);
}

// Records the bar must pass over or reject, leaving itself as it was.
TEST_F(ToolBarTest, LoadSkipsForeignAndOtherBarsAndRejectsDamagedRecords) {
  std::vector<uint8_t> plainButton;
  Le32(plainButton, 124);
  const char tag[] = "savecbutton";
  // This tag is the start of the bar's own tag, so the closing zero byte is what tells the two
  // apart. Comparing just the first 11 characters would accept a plain button's record.
  plainButton.insert(plainButton.end(), tag, tag + sizeof tag);
  plainButton.resize(124, 0);

  std::vector<uint8_t> truncated = BarFixture();
  truncated.resize(300);
  std::vector<uint8_t> badLength = BarFixture();
  // 376 is 0x0178, stored as 78 01. 120 is 0x78, so clearing the second byte is what shortens the
  // declared length.
  badLength[0] = 120;  // declared 120: shorter than its fixed fields
  badLength[1] = 0;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
    uint32_t consumed;
  };
  // Status 1 means passed over: the record is intact but belongs to another widget, and consumed
  // tells how far to skip. The record cut to 300 bytes still reports its declared 376.
  const Case cases[] = {
      {"plain widget record", plainButton, 1, 124},
      {"another bar", BarFixture(262), 1, 376},
      {"cut short", truncated, record::kOverrun, 376},
      {"length shorter than the fields", badLength, record::kOverrun, 120},
  };
  const std::vector<uint8_t> before = Saved(*bar);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const record::Result r = bar->Load(View(c.bytes));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.consumed, c.consumed);
    // Comparing the whole saved image shows that a refused record left no field half loaded,
    // including target, colours and button positions.
    EXPECT_EQ(Saved(*bar), before);
    EXPECT_EQ(Switches(), (SwitchView{false, false, false, false}));
  }
}

// A record written for a bar with fewer buttons restores those it holds.
TEST_F(ToolBarTest, RecordOfAShorterBarRestoresTheButtonsItHolds) {
  // The number of stored buttons follows from the length: (340 - 52) / 36 = 8. The pressed flags
  // therefore end after 32 bytes, and the button blocks start at 84, not at 88.
  std::vector<uint8_t> b;
  Le32(b, 4 + 16 + 32 + 36 * 8);  // 340
  const char tag[] = "savecbuttonarry";
  b.insert(b.end(), tag, tag + sizeof tag);
  Le32(b, 261);
  Le32(b, 0x40000000);  // target 2, 4, 20
  Le32(b, 0x40800000);
  Le32(b, 0x41A00000);
  for (int i = 0; i < 4; ++i) Le32(b, 0xFF336699);
  for (int i = 0; i < 8; ++i) Le32(b, i >= 6 ? 1 : 0);  // "Help" and "Exit" stored pressed
  for (int i = 0; i < 8; ++i) {
    Le32(b, 261);
    Le32(b, 0x3F800000);  // x 1.0
    Le32(b, 0);
    Le32(b, 0);
    for (int k = 0; k < 4; ++k) Le32(b, 0xFF112233);
  }
  ASSERT_EQ(b.size(), 340u);
  EXPECT_EQ(bar->Load(View(b)).status, record::kLoaded);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(bar->Child(i)->X(), 1.0f) << i;
  // The ninth button has no data in this record, so it keeps the position Create gave it.
  EXPECT_FLOAT_EQ(bar->Child(8)->X(), 0.0f);
  EXPECT_NEAR(bar->Child(8)->Y(), -8 / 3.0f, 1e-5);
  EXPECT_EQ(bar->Pressed(kToolHelp), 1);
  EXPECT_EQ(bar->Pressed(kToolExit), 0);  // never comes back pressed
  EXPECT_EQ(bar->Pressed(kToolCenter), 0);
}

// Inside the manager's record the bar passes over the plain widgets' records before its own,
// and a pressed "Day/N" comes back on without a click.
TEST(ToolBarInManager, RestoresAfterPlainWidgetsFromTheSceneRecord) {
  // Both scenes are built alike, with the same ids in the same order, because the records are
  // matched to widgets by id. The clock is added first so that its record comes before the bar's.
  auto build = [](Scene& scene) {
    auto clock = std::make_unique<CButton>(scene.manager.get());
    clock->Create(1, 4, 0.3f, 0, 40, kBackground, kFrame, kText);
    clock->SetId(259);
    scene.manager->Add(std::move(clock));
    auto owned = std::make_unique<CButtonArry>(scene.manager.get());
    owned->Create(1, 3.0f, 2.25f, 0.001f, 50, kBackground, kFrame, kText);
    owned->SetId(261);
    CButtonArry* bar = owned.get();
    scene.manager->Add(std::move(owned));
    return bar;
  };
  record::Writer w;
  {
    Scene first;
    CButtonArry* bar = build(first);
    // SetPressed leaves the switches alone, so day/night is still off before the load, and the
    // check after it proves that Load turned it on.
    bar->SetPressed(kToolDayNight, 1);
    bar->SetTarget(-2, 3, 25);
    bar->Child(kToolBorders)->PlaceAt(0.5f, -1.0f, 0);
    first.manager->Save(w);
  }
  Scene second;
  CButtonArry* bar = build(second);
  EXPECT_FALSE(scene::Switches().dayNight);
  ASSERT_EQ(second.manager->Load({w.Data(), w.Size()}).status, record::kLoaded);
  EXPECT_EQ(bar->Pressed(kToolDayNight), 1);
  EXPECT_TRUE(scene::Switches().dayNight);
  EXPECT_FALSE(scene::Switches().borders);
  EXPECT_FLOAT_EQ(bar->TargetX(), -2);
  EXPECT_FLOAT_EQ(bar->TargetY(), 3);
  EXPECT_FLOAT_EQ(bar->Child(kToolBorders)->X(), 0.5f);
}

}  // namespace
