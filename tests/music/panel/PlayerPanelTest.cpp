// The player panel driven the way the scene root drives it: window messages through the mouse
// tracker, a transport that records what it is told, a status block and a clock the test
// sets, and popup menus answered by the fake window system.
#include "music/panel/PlayerPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "music/config/AudioFolder.h"
#include "music/panel/SpectrumFrame.h"
#include "platform/os/FakeWindowSystem.h"
#include "resources-data/DefaultResources.h"
#include "scene/MusicCommands.h"
#include "tests/widgets/WidgetTestScene.h"

namespace {

using music::PlayerPanel;

class RecordingCommands : public MusicCommands {
 public:
  void Previous() override { calls.push_back("previous"); }
  void Play() override { calls.push_back("play"); }
  void Pause() override { calls.push_back("pause"); }
  void Stop() override { calls.push_back("stop"); }
  void Next() override { calls.push_back("next"); }
  void OpenFiles(os::WindowHandle window) override { calls.push_back("open " + std::to_string(window)); }
  std::vector<std::string> calls;
};

constexpr os::WindowHandle kWindow = 0x4242;

// The scene is 1024 x 768 with a 45 degree field of view: tangent 0.41421, so the anchor
// (-25, -30) at distance 70 is clamped to y = -(70 t 0.75 - 2) = -19.75 and the hot spot's
// slot 1 covers x 61..70, slot 2 x 51..60, both for y 683..736 (the bob at 0).
struct PanelFixture : ::testing::Test {
  widgettest::Scene scene;
  os::FakeWindowSystem windows;
  RecordingCommands commands;
  music::MusicStatus status;
  os::SystemTime now{2026, 12, 2, 15, 9, 5, 7, 0};
  std::unique_ptr<PlayerPanel> panel;

  void SetUp() override { Make(true, true); }

  void Make(bool player, bool spectrum) {
    panel.reset();
    while (scene.manager->Count() > 0) scene.manager->Remove(scene.manager->At(0)->Id());
    SceneContext context = scene.manager->Context();
    context.host.windows = &windows;
    PlayerPanel::Player p;
    if (player) {
      p.commands = &commands;
      p.status = [this](music::MusicStatus* copy) { *copy = status; };
    }
    panel = std::make_unique<PlayerPanel>(context, scene.manager.get(), spectrum, std::move(p),
                                          [this](os::SystemTime* t) { *t = now; });
  }

  // The tracker first, then the panel, as the scene root does when the panel has the capture.
  os::LResult Send(const os::InputMessage& input) {
    const os::Message m = os::EncodeInput(input);
    MouseTracker().Update(os::DecodeInput(m));
    if (input.IsMouse()) windows.SetCursorPos({input.x, input.y});
    return panel->Input(kWindow, os::DecodeInput(m));
  }
  os::LResult Move(int x, int y, uint32_t keys = 0) { return Send(os::MouseMoveInput(x, y, keys)); }
  os::LResult Down(os::MouseButton b, int x, int y) {
    const uint32_t key = b == os::MouseButton::Left ? os::MK_LBUTTON : os::MK_RBUTTON;
    return Send(os::MouseButtonInput(os::InputKind::ButtonDown, b, x, y, key));
  }
  os::LResult Up(os::MouseButton b, int x, int y) {
    return Send(os::MouseButtonInput(os::InputKind::ButtonUp, b, x, y, 0));
  }
  // A click without movement: down, up.
  os::LResult RightClick(int x, int y) {
    Move(x, y);
    Down(os::MouseButton::Right, x, y);
    return Up(os::MouseButton::Right, x, y);
  }

  float UnitsPerPixel() const { return panel->Tangent() * panel->LayoutValue(PlayerPanel::kDistance) / 512.0f; }

  int EnabledWidgets() const {
    int n = 0;
    for (int i = 0; i < PlayerPanel::kWidgetCount; ++i) n += panel->Widget(i)->Has(kEnabled) ? 1 : 0;
    return n;
  }
};

// ---- Widgets ----

TEST_F(PanelFixture, MakesTheFourteenWidgetsWithTheirIdsKindsSizesColoursAndIcons) {
  struct Expected {
    int id;
    float w, h;
    uint32_t background;
  };
  const Expected expected[14] = {
      {512, 0.5f, 0.25f, 0x90808080}, {513, 0.5f, 0.25f, 0x90808080}, {514, 0.5f, 0.25f, 0x90808080},
      {515, 0.5f, 0.25f, 0x90808080}, {516, 0.5f, 0.25f, 0x90808080}, {517, 0.5f, 0.25f, 0x90808080},
      {518, 1.6f, 0.25f, 0xC0C0C080}, {519, 1.6f, 0.25f, 0xA080C0C0}, {520, 1.6f, 0.25f, 0xC0C0C080},
      {521, 1.6f, 0.25f, 0xA080C0C0}, {522, 1.6f, 0.25f, 0xC0C0C080}, {11, 1.6f, 0.25f, 0xA080C0C0},
      {524, 3.0f, 0.75f, 0x508080FF}, {525, 3.0f, 0.75f, 0x508080FF},
  };
  const int icons[6][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}};
  ASSERT_EQ(scene.manager->Count(), 14);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    CButton* w = scene.manager->At(i);
    ASSERT_EQ(w, panel->Widget(i));
    EXPECT_EQ(w->Id(), expected[i].id);
    EXPECT_FLOAT_EQ(w->Width(), expected[i].w);
    EXPECT_FLOAT_EQ(w->Height(), expected[i].h);
    EXPECT_EQ(w->TopColour(), expected[i].background);
    EXPECT_EQ(w->BottomColour(), expected[i].background);
    EXPECT_EQ(w->FrameColour(), i < 6 ? 0xFFA0A0A0u : 0xFFF0F0A0u);
    EXPECT_EQ(w->TextColour(), i < 6 ? 0xFF80FFFFu : 0xFFFFFF80u);
    EXPECT_EQ(w->Style(), i < 6 ? CButton::kIconStyle : CButton::kTextStyle);
    EXPECT_EQ(w->MaxChars(), 50);
    EXPECT_TRUE(w->Shown());
    EXPECT_EQ(dynamic_cast<PlayerCommandButton*>(w) != nullptr, i < 6 || i >= 12);
    EXPECT_EQ(dynamic_cast<SpectrumFrame*>(w) != nullptr, i >= 12);
    if (i < 6) {
      ASSERT_EQ(w->TextVertexCount(), 4);
      EXPECT_FLOAT_EQ(w->TextVertices()[0].u, 0.25f * float(icons[i][0]));
      EXPECT_FLOAT_EQ(w->TextVertices()[0].v, 0.25f * float(icons[i][1]));
      EXPECT_FLOAT_EQ(w->TextVertices()[3].u, 0.25f * float(icons[i][0] + 1));
      EXPECT_FLOAT_EQ(w->TextVertices()[3].v, 0.25f * float(icons[i][1] + 1));
    }
    // Every widget starts inside the view at its depth.
    const float hx = scene.manager->ExtentX() * w->Z(), hy = scene.manager->ExtentY() * w->Z();
    EXPECT_GE(w->X(), -hx);
    EXPECT_LE(w->X() + w->Width(), hx);
    EXPECT_LE(w->Y(), hy);
    EXPECT_GE(w->Y() - w->Height(), -hy);
  }
  // All at one depth, and no widget covers another.
  for (int i = 0; i < 14; ++i) {
    for (int j = i + 1; j < 14; ++j) {
      const CButton* a = scene.manager->At(i);
      const CButton* b = scene.manager->At(j);
      EXPECT_FLOAT_EQ(a->Z(), b->Z());
      const bool apart = a->X() + a->Width() <= b->X() || b->X() + b->Width() <= a->X() ||
                         a->Y() - a->Height() >= b->Y() || b->Y() - b->Height() >= a->Y();
      EXPECT_TRUE(apart) << i << " and " << j << " overlap";
    }
  }
}

TEST_F(PanelFixture, ProgressBarHasTwentyFourFrameVerticesAndDrawsTheMarkerWithTheFrame) {
  CButton* bar = panel->Widget(11);
  // The widget record: payload at 16; frame vertex, triangle and text vertex counts at 80..91.
  record::Writer w;
  bar->Save(w);
  ASSERT_EQ(w.Size(), CButton::kRecordSize);
  EXPECT_EQ(record::Le32(w.Data() + 16 + 80), 24u);
  EXPECT_EQ(record::Le32(w.Data() + 16 + 84), 12u);
  EXPECT_EQ(record::Le32(w.Data() + 16 + 88), 0u);
  // Before any status the marker is Create's first text cell: the whole bar in the text colour.
  const WidgetVertex* m = bar->TextVertices();
  EXPECT_FLOAT_EQ(m[0].x, 0);
  EXPECT_FLOAT_EQ(m[1].y, -0.25f);
  EXPECT_FLOAT_EQ(m[2].x, 1.6f);
  EXPECT_EQ(m[3].diffuse, 0xFFFFFF80u);

  // Drawn by the manager: the progress bar is the one widget whose frame has 12 triangles.
  scene.device->ClearRecords();
  scene.manager->DrawAll(*scene.device, 0);
  int twelve = 0;
  for (const gfx::RecordedDraw& d : scene.device->Draws()) {
    if (d.primitiveCount != 12) continue;
    ++twelve;
    EXPECT_EQ(d.VertexDword(22, 12), 0xFFFFFF80u);  // a marker vertex's colour
  }
  EXPECT_EQ(twelve, 1);
}

// ---- Texts ----

TEST_F(PanelFixture, TrackTextsFollowTheTrackAndTheOthersTheElapsedSeconds) {
  status.playlistLength = 12;
  status.trackNumber = 3;
  status.totalSeconds = 245;
  status.totalHours = 0, status.totalMinutes = 4, status.totalSecs = 5;
  std::strcpy(status.title, "/music/a.mp3");
  status.elapsedHours = 1, status.elapsedMinutes = 2, status.elapsedSeconds = 3;
  status.elapsedTotal = 122.5f;
  panel->Draw(*scene.device, 0.02f);
  EXPECT_STREQ(panel->Text(0), "Elapsed 1:2:3");
  EXPECT_STREQ(panel->Text(1), "Total time 0:4:5");
  EXPECT_STREQ(panel->Text(2), "Number 3 of 12");
  EXPECT_STREQ(panel->Text(3), "/music/a.mp3");
  EXPECT_STREQ(panel->Text(4), "9:5:7 Tue,2026-12-15");
  // The widgets were laid out with those texts (one quad per character).
  EXPECT_EQ(panel->Widget(6)->TextVertexCount(), 4 * int(std::strlen("Elapsed 1:2:3")));
  EXPECT_EQ(panel->Widget(9)->TextVertexCount(), 4 * int(std::strlen("/music/a.mp3")));
  // The marker: 1.6 x 122.5 x 0.915 / 245.001, then 0.05 wide.
  const float x = 1.6f * 122.5f * 0.915f / 245.001f;
  const WidgetVertex* m = panel->Widget(11)->TextVertices();
  EXPECT_NEAR(m[0].x, x, 1e-5f);
  EXPECT_NEAR(m[1].x, x, 1e-5f);
  EXPECT_NEAR(m[2].x, x + 0.05f, 1e-5f);
  EXPECT_NEAR(m[3].x, x + 0.05f, 1e-5f);
  EXPECT_EQ(panel->Widget(11)->TextVertexCount(), 0);

  // Paused: the seconds stand still, so nothing changes, not even the clock.
  now.second = 8;
  status.elapsedTotal = 122.9f;
  panel->Draw(*scene.device, 0.02f);
  EXPECT_STREQ(panel->Text(4), "9:5:7 Tue,2026-12-15");
  EXPECT_NEAR(m[0].x, x, 1e-5f);

  // The next second of the same track: elapsed, marker and clock move; the track's texts stay
  // even when the rest of the block changed.
  status.elapsedSeconds = 4;
  status.elapsedTotal = 123.0f;
  status.totalMinutes = 9;
  panel->Draw(*scene.device, 0.02f);
  EXPECT_STREQ(panel->Text(0), "Elapsed 1:2:4");
  EXPECT_STREQ(panel->Text(1), "Total time 0:4:5");
  EXPECT_STREQ(panel->Text(3), "/music/a.mp3");
  EXPECT_STREQ(panel->Text(4), "9:5:8 Tue,2026-12-15");
  EXPECT_NEAR(m[0].x, 1.6f * 123.0f * 0.915f / 245.001f, 1e-5f);

  // A new playlist of the same length at the same number, in the same second: the track's
  // texts change at once, the others wait for the next second.
  std::strcpy(status.title, "/music/b.mp3");
  now.second = 9;
  panel->Draw(*scene.device, 0.02f);
  EXPECT_STREQ(panel->Text(1), "Total time 0:9:5");
  EXPECT_STREQ(panel->Text(2), "Number 3 of 12");
  EXPECT_STREQ(panel->Text(3), "/music/b.mp3");
  EXPECT_STREQ(panel->Text(0), "Elapsed 1:2:4");
  EXPECT_STREQ(panel->Text(4), "9:5:8 Tue,2026-12-15");

  // A new track with a new second: all texts.
  std::strcpy(status.title, "/music/c.mp3");
  status.totalMinutes = 7;
  status.trackNumber = 4;
  status.elapsedHours = 0, status.elapsedMinutes = 0, status.elapsedSeconds = 0;
  status.elapsedTotal = 0;
  now = {2027, 1, 0, 3, 23, 59, 0, 0};
  panel->Draw(*scene.device, 0.02f);
  EXPECT_STREQ(panel->Text(0), "Elapsed 0:0:0");
  EXPECT_STREQ(panel->Text(1), "Total time 0:7:5");
  EXPECT_STREQ(panel->Text(2), "Number 4 of 12");
  EXPECT_STREQ(panel->Text(3), "/music/c.mp3");
  EXPECT_STREQ(panel->Text(4), "23:59:0 Sun,2027-1-3");
  EXPECT_NEAR(m[0].x, 0.0f, 1e-6f);
}

TEST_F(PanelFixture, WithoutPlayerOrSpectrumNothingIsUpdatedDrawnOrTaken) {
  for (bool player : {false, true}) {
    SCOPED_TRACE(player);
    Make(player, !player);
    status.elapsedSeconds = 5;
    scene.device->ClearRecords();
    panel->Draw(*scene.device, 1.0f);
    EXPECT_TRUE(scene.device->Draws().empty());
    EXPECT_STREQ(panel->Text(0), "");
    EXPECT_FLOAT_EQ(panel->Bob(), 0);
    EXPECT_EQ(Move(65, 700), 0);
    EXPECT_EQ(RightClick(65, 700), 0);
    EXPECT_TRUE(windows.PopupMenus().empty());
    panel->Command(kWindow, PlayerPanel::kMenuPlay);
    EXPECT_TRUE(commands.calls.empty());
  }
}

// ---- Hot spot ----

TEST_F(PanelFixture, HotSpotHasTwoSlotsLeftOfTheAnchor) {
  EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kAnchorY), -(70 * panel->Tangent() * 0.75f - 2));
  struct Case {
    int x, y, slot;
  } cases[] = {
      {70, 700, 1}, {61, 700, 1}, {60, 700, 2}, {51, 700, 2}, {50, 700, 0}, {71, 700, 0},
      {65, 683, 1}, {65, 682, 0}, {65, 736, 1}, {65, 737, 0}, {55, 736, 2}, {512, 384, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(panel->SlotAt(c.x, c.y), c.slot);
    // Input takes messages over the hot spot only, and records the slot.
    EXPECT_EQ(Move(c.x, c.y), c.slot != 0 ? 1 : 0);
    EXPECT_EQ(panel->HitSlot(), c.slot);
  }
}

TEST_F(PanelFixture, TheBobSwingsBetweenTwoAndMinusTwoAndCarriesTheHotSpot) {
  const float expected[] = {0.5f, 1.0f, 1.5f, 2.0f, 1.5f};
  for (float b : expected) {
    panel->Draw(*scene.device, 1.0f);
    EXPECT_FLOAT_EQ(panel->Bob(), b);
  }
  panel->Draw(*scene.device, 20.0f);  // crosses -2: clamped, then rising again
  EXPECT_FLOAT_EQ(panel->Bob(), -2.0f);
  panel->Draw(*scene.device, 1.0f);
  EXPECT_FLOAT_EQ(panel->Bob(), -1.5f);
  // o = 5 - trunc(512 (-1.5 - 19.746) k) = 5 + 375: the spot is 27 pixels lower than at rest.
  EXPECT_EQ(panel->SlotAt(65, 683 + 27), 1);
  EXPECT_EQ(panel->SlotAt(65, 682 + 27), 0);
  EXPECT_EQ(panel->SlotAt(65, 736 + 27), 1);
  EXPECT_EQ(panel->SlotAt(65, 737 + 27), 0);
}

// ---- Drags ----

TEST_F(PanelFixture, LeftDragMovesTheAnchorAndKeepsItInsideTheExtents) {
  const float x0 = panel->LayoutValue(PlayerPanel::kAnchorX), y0 = panel->LayoutValue(PlayerPanel::kAnchorY);
  const float s = UnitsPerPixel();
  Move(65, 700);
  EXPECT_EQ(Down(os::MouseButton::Left, 65, 700), 1);
  EXPECT_EQ(panel->Drag(), PlayerPanel::kLeftDrag);
  // While dragging every message is taken, wherever the pointer is.
  EXPECT_EQ(Move(75, 690, os::MK_LBUTTON), 1);
  EXPECT_EQ(Move(300, 100, os::MK_LBUTTON), 1);
  EXPECT_NEAR(panel->LayoutValue(PlayerPanel::kAnchorX), x0 + 235 * s, 1e-3f);
  EXPECT_NEAR(panel->LayoutValue(PlayerPanel::kAnchorY), y0 + 600 * s, 1e-3f);
  // The distance and the other floats stay.
  EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kDistance), 70.0f);
  EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kDepthStep), 0.045f);
  // Far past the right edge: clamped to a; far down: clamped to -b.
  Move(30000, 30000, os::MK_LBUTTON);
  EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kAnchorX), panel->ExtentA());
  EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kAnchorY), -panel->ExtentB());
  EXPECT_EQ(Up(os::MouseButton::Left, 30000, 30000), 1);
  EXPECT_EQ(panel->Drag(), PlayerPanel::kNoDrag);
  // Released away from the hot spot: the next move is not ours.
  EXPECT_EQ(Move(512, 384), 0);
  EXPECT_TRUE(windows.PopupMenus().empty());
}

TEST_F(PanelFixture, RightDragChangesDistanceAndExtentsWithoutOpeningTheMenu) {
  const float s = UnitsPerPixel();
  Move(65, 700);
  EXPECT_EQ(Down(os::MouseButton::Right, 65, 700), 1);
  EXPECT_EQ(panel->Drag(), PlayerPanel::kRightDrag);
  const float x0 = panel->LayoutValue(PlayerPanel::kAnchorX);
  EXPECT_EQ(Move(85, 690, os::MK_RBUTTON), 1);  // dx 20, dy -10: further away
  EXPECT_NEAR(panel->LayoutValue(PlayerPanel::kDepthStep), 0.045f - 20 * s * 0.1f, 1e-5f);
  const float distance = 70.0f + 10 * s;
  EXPECT_NEAR(panel->LayoutValue(PlayerPanel::kDistance), distance, 1e-4f);
  EXPECT_NEAR(panel->ExtentA(), panel->Tangent() * distance, 1e-4f);
  EXPECT_NEAR(panel->ExtentB(), panel->ExtentA() * 0.75f - 2, 1e-4f);
  EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kAnchorX), x0);  // the anchor only follows the clamp
  // Pulling far nearer stops at 10, and the anchor is pulled inside the smaller extents.
  Move(85, 30000, os::MK_RBUTTON);
  EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kDistance), 10.0f);
  EXPECT_FLOAT_EQ(panel->ExtentA(), panel->Tangent() * 10);
  EXPECT_GE(panel->LayoutValue(PlayerPanel::kAnchorX), -panel->ExtentA());
  EXPECT_GE(panel->LayoutValue(PlayerPanel::kAnchorY), -std::fabs(panel->ExtentB()));
  EXPECT_EQ(Up(os::MouseButton::Right, 85, 30000), 1);
  EXPECT_EQ(panel->Drag(), PlayerPanel::kNoDrag);
  EXPECT_TRUE(windows.PopupMenus().empty());
}

// ---- Context menu and commands ----

TEST_F(PanelFixture, RightClickShowsTheMenuAtTheCursorAndRunsTheChosenCommand) {
  struct Case {
    uint32_t answer;
    const char* call;
  } cases[] = {
      {40082, "previous"}, {40083, "play"},       {40084, "pause"}, {40085, "stop"},
      {40086, "next"},     {40087, "open 16962"}, {0, nullptr},     {40090, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    commands.calls.clear();
    windows.QueuePopupMenuAnswer(c.answer);
    EXPECT_EQ(RightClick(66, 700), 1);
    EXPECT_EQ(panel->HitSlot(), -1);
    const os::ShownPopupMenu& shown = windows.PopupMenus().back();
    EXPECT_EQ(shown.owner, kWindow);
    EXPECT_EQ(shown.position, (os::Point{66, 700}));
    std::vector<std::pair<uint32_t, std::string>> items;
    for (const os::MenuItem& item : shown.items) items.emplace_back(item.commandId, item.text);
    const std::vector<std::pair<uint32_t, std::string>> expected = {{40082, "Previous"},
                                                                    {40083, "Play"},
                                                                    {40084, "Pause"},
                                                                    {40085, "Stop"},
                                                                    {40086, "Next"},
                                                                    {40087, "Open Files"},
                                                                    {40089, "Hide Player Buttons"}};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(commands.calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    // The next hit test after the menu records the slot again.
    Move(66, 700);
    EXPECT_EQ(panel->HitSlot(), 0);
    Move(66, 700);
    EXPECT_EQ(panel->HitSlot(), 1);
  }
  EXPECT_EQ(windows.PopupMenus().size(), 8u);
}

// The scene root offers a message to the widget manager first and to the panel only when no
// widget took it; the panel's own widgets cover its hot spot (the marker row and the Previous
// button at 1024 x 768). A right press on the hot spot still reaches the player's menu, a right
// click on a panel widget elsewhere opens its colour popup, and a left click on the hot spot
// still presses the button under it.
TEST_F(PanelFixture, TheHotSpotOpensThePlayersMenuWhereItsWidgetsCoverIt) {
  int capture = 0;  // 0 none, 3 the panel, as the scene root keeps it
  auto route = [&](const os::InputMessage& input) {
    MouseTracker().Update(input);
    if (input.IsMouse()) windows.SetCursorPos({input.x, input.y});
    if (capture == 3) {
      capture = panel->Input(kWindow, input) ? 3 : 0;
      return;
    }
    if (scene.manager->Input(kWindow, input)) return;
    if (panel->Input(kWindow, input)) capture = 3;
  };
  auto click = [&](os::MouseButton b, int x, int y) {
    const uint32_t key = b == os::MouseButton::Left ? os::MK_LBUTTON : os::MK_RBUTTON;
    route(os::MouseMoveInput(x, y));
    route(os::MouseButtonInput(os::InputKind::ButtonDown, b, x, y, key));
    route(os::MouseButtonInput(os::InputKind::ButtonUp, b, x, y, 0));
  };
  auto widgetAt = [&](int x, int y) -> CButton* {
    for (int i = 0; i < PlayerPanel::kWidgetCount; ++i) {
      CButton* w = panel->Widget(i);
      int left, top, right, bottom;
      scene.PixelOf(w->X(), w->Y(), w->Z(), &left, &top);
      scene.PixelOf(w->X() + w->Width(), w->Y() - w->Height(), w->Z(), &right, &bottom);
      if (left < x && x < right && top < y && y < bottom) return w;
    }
    return nullptr;
  };
  scene.manager->DrawAll(*scene.device, 0.02f);

  // A left press on the hot spot stays the button's: the panel neither drags nor captures.
  route(os::MouseMoveInput(66, 725));
  route(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Left, 66, 725, os::MK_LBUTTON));
  EXPECT_TRUE(widgetAt(66, 725)->Has(kLeftHeld));
  EXPECT_EQ(panel->Drag(), PlayerPanel::kNoDrag);
  EXPECT_EQ(capture, 0);
  route(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Left, 66, 725, 0));

  // Over the marker row and over the Previous button, both inside slot 1.
  for (const os::Point p : {os::Point{66, 700}, os::Point{66, 725}}) {
    SCOPED_TRACE(p.y);
    ASSERT_EQ(panel->SlotAt(p.x, p.y), 1);
    ASSERT_NE(widgetAt(p.x, p.y), nullptr);
    const size_t menus = windows.PopupMenus().size();
    windows.QueuePopupMenuAnswer(PlayerPanel::kMenuStop);
    commands.calls.clear();
    click(os::MouseButton::Right, p.x, p.y);
    ASSERT_EQ(windows.PopupMenus().size(), menus + 1);
    EXPECT_EQ(commands.calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(scene.manager->Find(kPopupId), nullptr);
    // Leaving the hot spot ends the panel's hold on the pointer.
    route(os::MouseMoveInput(600, 300));
    EXPECT_EQ(capture, 0);
  }

  // Off the hot spot the spectrum frame's colour popup opens, and no menu.
  CButton* frame = panel->Widget(12);
  int fx, fy;
  scene.PixelOf(frame->X() + frame->Width() / 2, frame->Y() - frame->Height() / 2, frame->Z(), &fx, &fy);
  ASSERT_EQ(panel->SlotAt(fx, fy), 0);
  const size_t menus = windows.PopupMenus().size();
  click(os::MouseButton::Right, fx, fy);
  EXPECT_EQ(windows.PopupMenus().size(), menus);
  EXPECT_NE(scene.manager->Find(kPopupId), nullptr);
}

TEST_F(PanelFixture, HideAndShowPlayerButtonsThroughTheMenu) {
  scene.manager->DrawAll(*scene.device, 0.02f);
  EXPECT_FALSE(scene.device->Draws().empty());
  windows.QueuePopupMenuAnswer(PlayerPanel::kMenuHideButtons);
  RightClick(66, 700);
  EXPECT_FALSE(panel->ButtonsShown());
  EXPECT_EQ(EnabledWidgets(), 0);
  // Hidden widgets are neither drawn nor hit by the manager.
  scene.device->ClearRecords();
  scene.manager->DrawAll(*scene.device, 0.02f);
  EXPECT_TRUE(scene.device->Draws().empty());
  // The hot spot still answers, now offering to show them again.
  windows.QueuePopupMenuAnswer(PlayerPanel::kMenuShowButtons);
  RightClick(66, 700);
  EXPECT_EQ(windows.PopupMenus().back().items.back().commandId, PlayerPanel::kMenuShowButtons);
  EXPECT_EQ(windows.PopupMenus().back().items.back().text, "Display Player Buttons");
  EXPECT_TRUE(panel->ButtonsShown());
  EXPECT_EQ(EnabledWidgets(), 14);
  EXPECT_TRUE(commands.calls.empty());
}

TEST_F(PanelFixture, WindowCommandsRunWhereverThePointerIs) {
  Move(512, 384);
  EXPECT_TRUE(panel->Command(kWindow, PlayerPanel::kMenuStop));
  EXPECT_TRUE(panel->Command(kWindow, PlayerPanel::kMenuOpenFiles));
  EXPECT_FALSE(panel->Command(kWindow, 40021));  // the globe's: not ours
  EXPECT_EQ(commands.calls, (std::vector<std::string>{"stop", "open 16962"}));
  Move(66, 700);
  EXPECT_TRUE(panel->Command(kWindow, PlayerPanel::kMenuHideButtons));
  EXPECT_FALSE(panel->ButtonsShown());
  // Over the hot spot keys still reach the scene (Escape closes the viewer there too); the
  // mouse stays the panel's.
  EXPECT_EQ(panel->Input(kWindow, os::KeyDownInput(os::VK_ESCAPE)), 0);
  EXPECT_EQ(panel->Input(kWindow, os::CharInput('/')), 0);
  EXPECT_EQ(Move(66, 701), 1);
}

// ---- Record ----

void PutFloat(std::vector<unsigned char>& b, size_t at, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  record::PutLe32(b.data() + at, u);
}

// The 756-byte record as it is stored: [length][tag][736-byte payload]; payload offsets below.
std::vector<unsigned char> HandWrittenRecord(uint32_t shown, const float layout[11], unsigned char filler) {
  std::vector<unsigned char> b(756, filler);
  record::PutLe32(b.data(), 756);
  std::memcpy(b.data() + 4, "savesoundvisual", 16);
  const size_t p = 20;
  record::PutLe32(b.data() + p + 0, filler * 0x01010101u);  // leading word: no meaning
  record::PutLe32(b.data() + p + 4, 736);                   // record size
  record::PutLe32(b.data() + p + 8, 1);                     // spectrum flag: not read back
  record::PutLe32(b.data() + p + 12, shown);                // buttons shown
  // 16..55: counts, row, drag, slot, screen, tangent, time: not read back (left as filler)
  for (int i = 0; i < 11; ++i) PutFloat(b, p + 56 + 4 * size_t(i), layout[i]);
  // 100..735: levels, targets, factors, extents, bob, arrays: not read back
  return b;
}

TEST_F(PanelFixture, RecordKeepsTheButtonsFlagAndLayoutAndWritesZerosElsewhere) {
  const float layout[11] = {2.0f, 1.5f, -10.0f, -5.0f, 40.0f, 3.0f, 0.25f, 4.0f, 5.0f, 6.0f, 7.0f};
  std::vector<unsigned char> stored = HandWrittenRecord(0, layout, 0xAB);
  panel->ShowButtons(false);
  const record::Result r = panel->Load({stored.data(), stored.size()});
  // A whole record reports -1, and the buttons come back since the panel is active.
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.consumed, 756u);
  EXPECT_TRUE(panel->ButtonsShown());
  EXPECT_EQ(EnabledWidgets(), 14);
  for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(panel->LayoutValue(i), layout[i]) << i;
  EXPECT_FLOAT_EQ(panel->ExtentA(), panel->Tangent() * 40.0f);
  EXPECT_FLOAT_EQ(panel->ExtentB(), panel->ExtentA() * 0.75f - 2.0f);

  record::Writer w;
  panel->Save(w);
  std::vector<unsigned char> expected = HandWrittenRecord(1, layout, 0);
  record::PutLe32(expected.data() + 20 + 4, 736);
  record::PutLe32(expected.data() + 20 + 8, 0);  // the spectrum flag is written as zero too
  ASSERT_EQ(w.Size(), 756u);
  EXPECT_EQ(std::vector<unsigned char>(w.Data(), w.Data() + w.Size()), expected);

  // Save -> load -> save gives the same bytes.
  std::vector<unsigned char> first(w.Data(), w.Data() + w.Size());
  Make(true, true);
  panel->Load({first.data(), first.size()});
  record::Writer again;
  panel->Save(again);
  EXPECT_EQ(std::vector<unsigned char>(again.Data(), again.Data() + again.Size()), first);
}

TEST_F(PanelFixture, LoadRules) {
  const float layout[11] = {2.0f, 1.5f, -10.0f, -5.0f, 40.0f, 3.0f, 0.25f, 4.0f, 5.0f, 6.0f, 7.0f};
  const float defaults[11] = {1.0f, 1.0f, -25.0f, -19.7462f, 70.0f, 1.0f, 0.045f, 1.0f, 0.0f, 0.0f, 0.0f};
  struct Case {
    const char* name;
    bool active;
    int edit;  // 0 none, 1 foreign tag, 2 size 700, 3 declared 800 (bytes present), 4 declared 100
    int status;
    uint32_t consumed;
    bool layoutRestored;
    int enabledAfter;  // widgets hidden before the load
  } cases[] = {
      {"whole, active", true, 0, -1, 756, true, 14},
      {"whole, no player", false, 0, -1, 756, true, 0},
      {"foreign tag", true, 1, -1, 756, false, 14},
      {"foreign size", true, 2, -1, 756, false, 14},
      {"foreign tag, no player", false, 1, -1, 756, false, 0},
      {"longer record", true, 3, -2, 756, true, 0},
      {"shorter record", true, 4, -2, 756, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.active, true);
    panel->ShowButtons(false);
    std::vector<unsigned char> b = HandWrittenRecord(1, layout, 0);
    if (c.edit == 1) std::memcpy(b.data() + 4, "savesoundvisuaX", 16);
    if (c.edit == 2) record::PutLe32(b.data() + 24, 700);
    if (c.edit == 3) {
      b.resize(800, 0);
      record::PutLe32(b.data(), 800);
    }
    if (c.edit == 4) record::PutLe32(b.data(), 100);
    const record::Result r = panel->Load({b.data(), b.size()});
    EXPECT_EQ(r.status, c.status);
    if (c.edit != 3 && c.edit != 4) {
      EXPECT_EQ(r.consumed, c.edit ? record::DeclaredLength({b.data(), b.size()}) : c.consumed);
    }
    // (A record cut short keeps what was read before the cut: checked no further.)
    if (c.edit != 4) {
      EXPECT_FLOAT_EQ(panel->LayoutValue(PlayerPanel::kDistance), c.layoutRestored ? 40.0f : 70.0f);
    }
    if (c.layoutRestored) {
      for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(panel->LayoutValue(i), layout[i]) << i;
    } else if (c.edit != 4) {
      for (int i = 0; i < 11; ++i) EXPECT_NEAR(panel->LayoutValue(i), defaults[i], 1e-4f) << i;
    }
    EXPECT_EQ(EnabledWidgets(), c.enabledAfter);
  }
}

TEST_F(PanelFixture, StoredLayoutIsKeptOnThisScreenAndDamagedValuesBecomeUsable) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float barSize, anchorX, anchorY, distance;
  } cases[] = {
      {"saved on a larger screen", 1.0f, -40.0f, -35.0f, 70.0f},
      {"far off", 1.0f, 1e30f, -1e30f, 70.0f},
      {"not numbers", nan, nan, nan, nan},
      {"infinite", inf, -inf, inf, inf},
      {"negative distance and bar", -3.0f, -25.0f, -30.0f, -5.0f},
      {"huge bar and distance", 1e30f, -25.0f, -30.0f, 3e38f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(true, true);
    float layout[11] = {c.barSize, 1.0f, c.anchorX, c.anchorY, c.distance, 1.0f, 0.045f, 1.0f, 0.0f, 0.0f, 0.0f};
    const std::vector<unsigned char> b = HandWrittenRecord(1, layout, 0);
    panel->Load({b.data(), b.size()});
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(std::isfinite(panel->LayoutValue(i))) << i;
    EXPECT_GE(panel->LayoutValue(PlayerPanel::kDistance), 10.0f);
    EXPECT_GT(panel->LayoutValue(PlayerPanel::kBarSize), 0.0f);
    EXPECT_LE(std::fabs(panel->LayoutValue(PlayerPanel::kAnchorX)), panel->ExtentA());
    EXPECT_LE(std::fabs(panel->LayoutValue(PlayerPanel::kAnchorY)), std::fabs(panel->ExtentB()));
    // The hot spot's pixel arithmetic runs on usable values (sanitizer builds check it).
    for (int y = 0; y < 768; y += 48)
      for (int x = 0; x < 1024; x += 64) EXPECT_GE(panel->SlotAt(x, y), 0);
  }
}

TEST_F(PanelFixture, TheShippedDefaultRecordLoadsAndIsWrittenBackUnchanged) {
  rcdata::Resource state;
  ASSERT_TRUE(rcdata::Find("3dari.ini", &state));
  const std::vector<unsigned char> file(state.data, state.data + state.size);
  static const char kTag[] = "savesoundvisual";
  const auto at = std::search(file.begin(), file.end(), kTag, kTag + sizeof kTag);
  ASSERT_NE(at, file.end());
  const size_t start = size_t(at - file.begin()) - 4;
  ASSERT_EQ(record::Le32(file.data() + start), 756u);
  const std::vector<unsigned char> stored(file.begin() + std::ptrdiff_t(start),
                                          file.begin() + std::ptrdiff_t(start + 756));
  // Without a player the panel takes the stored flag (0) and the default layout, and writes
  // the record back byte for byte.
  Make(false, true);
  const record::Result r = panel->Load({stored.data(), stored.size()});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.consumed, 756u);
  EXPECT_FALSE(panel->ButtonsShown());
  EXPECT_EQ(EnabledWidgets(), 0);
  // The anchor is kept on this screen (the default -30 lies below a 1024 x 768 one).
  EXPECT_NEAR(panel->LayoutValue(PlayerPanel::kAnchorY), -19.7462f, 1e-4f);
  record::Writer w;
  panel->Save(w);
  std::vector<unsigned char> expected = stored;
  PutFloat(expected, 20 + 56 + 4 * PlayerPanel::kAnchorY, panel->LayoutValue(PlayerPanel::kAnchorY));
  EXPECT_EQ(std::vector<unsigned char>(w.Data(), w.Data() + w.Size()), expected);
}

TEST(AudioFileRequest, AsksForMpegAudioOrAllFilesSeveralAtOnce) {
  const os::OpenFileRequest r = music::AudioFileRequest();
  EXPECT_EQ(r.title, "Open Audio File");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].description, "MPEG Audio Streams (.mp1, .mp2, .mp3, .mpp)");
  EXPECT_EQ(r.filters[0].patterns, "*.mp1;*.mp2;*.mp3;*.mpp");
  EXPECT_EQ(r.filters[1].description, "All Files (*.*)");
  EXPECT_EQ(r.filters[1].patterns, "*.*");
  EXPECT_EQ(r.selectedFilter, 0);
  EXPECT_EQ(r.defaultExtension, "MP*");
  // The music folder, else home (the rules are the settings page's test's).
  EXPECT_EQ(r.initialFolder, music::AudioChooserFolder());
  EXPECT_TRUE(r.multipleSelection);
}

}  // namespace
