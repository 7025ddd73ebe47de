/*
 * Checks how the player command buttons, the spectrum frame and the clock button react to left
 * clicks, without a real player. A recording player is handed to the scene, and the button tests
 * either call OnLeftUp directly or send mouse input through the scene, then compare the recorded
 * names and the button's state bits. The clock tests feed chosen times to the clock and compare
 * its text vertices with those of a plain button given the expected string. For the clock, a click
 * changes the latched state, and the next SetText call then makes the new text visible.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/panel/PlayerCommandButton.h"
#include "music/panel/SpectrumFrame.h"
#include "scene/MusicCommands.h"
#include "tests/widgets/ToolBarTestSupport.h"
#include "widgets/ClockButton.h"

namespace {

using toolbartest::Scene;

// Records each command by name in call order, so that one comparison catches missing, extra and
// repeated calls alike.
class FakeMusic : public MusicCommands {
 public:
  void Previous() override { calls.push_back("Previous"); }
  void Play() override { calls.push_back("Play"); }
  void Pause() override { calls.push_back("Pause"); }
  void Stop() override { calls.push_back("Stop"); }
  void Next() override { calls.push_back("Next"); }
  void OpenFiles(os::WindowHandle window) override {
    calls.push_back("OpenFiles");
    openOwner = window;
  }
  std::vector<std::string> calls;
  os::WindowHandle openOwner = 0;
};

// Shared by the tests that call OnLeftUp directly, without routing the release through the
// manager.
const os::InputMessage kLeftUp = os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Left, 5, 5);

// The caller owns the result. The manager passed here is just the constructor argument; a button
// that should get routed input must still be given to Add.
template <class Button>
std::unique_ptr<Button> MakeButton(CButtons* manager, int id) {
  auto b = std::make_unique<Button>(manager);
  b->Create(2, 0.6f, 0.6f, 0, 1, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  b->SetId(id);
  return b;
}

TEST(PlayerCommandButton, EachIdSendsItsCommandWithoutFlippingLatched) {
  struct Case {
    int id;
    const char* command;  // null: nothing is sent
  };
  // 511 and 518 lie just outside the command range 512 to 517, and 11 lies far from it, so both
  // edges are covered.
  const Case cases[] = {
      {511, nullptr}, {512, "Previous"},  {513, "Play"},  {514, "Pause"}, {515, "Stop"},
      {516, "Next"},  {517, "OpenFiles"}, {518, nullptr}, {11, nullptr},
  };
  FakeMusic music;
  Scene scene(&music);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    music.calls.clear();
    music.openOwner = 0;
    auto button = MakeButton<PlayerCommandButton>(scene.manager.get(), c.id);
    // Starts from the opposite of the expected end state: held and dragged set, animation off. The
    // checks below can then pass only if OnLeftUp changes them.
    button->SetBits(kLeftHeld | kLeftDragged);
    button->SetAnimating(false);
    // The result is 1 when a command was sent and 0 otherwise, yet the press bits are cleared in
    // both cases.
    EXPECT_EQ(button->OnLeftUp(scene.mainWindow, kLeftUp), c.command ? 1 : 0);
    EXPECT_EQ(music.calls, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
    // The window given to OnLeftUp has to arrive as the owner passed to OpenFiles.
    if (c.id == PlayerCommandButton::kOpenFiles) {
      EXPECT_EQ(music.openOwner, scene.mainWindow);
    }
    EXPECT_FALSE(button->Has(kLatched));
    EXPECT_FALSE(button->State() & (kLeftHeld | kLeftDragged));
    EXPECT_TRUE(button->Animating());
  }
}

// Uses an id that does have a command, so the 0 result comes from the null player and not from the
// id.
TEST(PlayerCommandButton, WithoutAPlayerAClickOnlyEndsThePress) {
  Scene scene(nullptr);
  auto button = MakeButton<PlayerCommandButton>(scene.manager.get(), PlayerCommandButton::kPlay);
  button->SetBits(kLeftHeld | kLeftDragged);
  EXPECT_EQ(button->OnLeftUp(scene.mainWindow, kLeftUp), 0);
  EXPECT_FALSE(button->State() & (kLeftHeld | kLeftDragged | kLatched));
}

// A click routed through the manager reaches the player once; the spectrum frames share the
// behaviour and, having no command, send nothing (and keep no held look).
TEST(PlayerCommandButton, RoutedClicksOnButtonsAndSpectrumFrames) {
  FakeMusic music;
  Scene scene(&music);
  auto next = MakeButton<PlayerCommandButton>(scene.manager.get(), PlayerCommandButton::kNext);
  next->PlaceAt(-2, 1, 10);
  auto frame = MakeButton<SpectrumFrame>(scene.manager.get(), SpectrumFrame::kSpectrumId);
  frame->PlaceAt(2, 1, 10);
  // Taken before the moves below, which leave the unique_ptrs empty. The loop relies on the
  // manager keeping both buttons alive.
  CButton* nextPtr = next.get();
  CButton* framePtr = frame.get();
  ASSERT_GE(scene.manager->Add(std::move(next)), 0);
  ASSERT_GE(scene.manager->Add(std::move(frame)), 0);

  for (CButton* b : {nextPtr, framePtr}) {
    int px, py;
    // Aims 0.3 inside the button from its X and Y, half of the 0.6 values given to Create, and
    // converts that point to window pixels.
    scene.PixelOf(b->X() + 0.3f, b->Y() - 0.3f, b->Z(), &px, &py);
    scene.Send(os::MouseMoveInput(px, py));
    scene.Send(os::MouseButtonInput(os::InputKind::ButtonDown, os::MouseButton::Left, px, py, os::MK_LBUTTON));
    // The button mask is 0 here, while the press carries MK_LBUTTON: at release the left button is
    // no longer down.
    scene.Send(os::MouseButtonInput(os::InputKind::ButtonUp, os::MouseButton::Left, px, py, 0));
    EXPECT_FALSE(b->State() & (kLeftHeld | kLatched)) << b->Id();
  }
  // Checked after both clicks, so a single "Next" shows that the first was sent once and that the
  // frame added nothing.
  EXPECT_EQ(music.calls, std::vector<std::string>{"Next"});
}

// ---- The clock. ----

struct FakeClock {
  os::SystemTime now{};
  int reads = 0;
  // The returned function holds a pointer to this object, so the FakeClock must outlive any clock
  // that uses it.
  ClockButton::TimeSource Source() {
    return [this](os::SystemTime* out) {
      ++reads;
      *out = now;
    };
  }
  void Set(int year, int month, int day, int weekday, int hour, int minute, int second, int ms = 0) {
    // SystemTime takes the weekday before the day, unlike the parameter order of Set.
    now = {uint16_t(year), uint16_t(month),  uint16_t(weekday), uint16_t(day),
           uint16_t(hour), uint16_t(minute), uint16_t(second),  uint16_t(ms)};
  }
};

// Member order matters: scene and fake are declared first because the clock's constructor
// arguments use them, and they are destroyed last.
class ClockTest : public ::testing::Test {
 protected:
  ClockTest() : clock(scene.manager.get(), fake.Source()), reference(scene.manager.get()) {
    clock.Create(1, 4.0f, 0.3f, 0.001f, 40, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
    // The arguments must equal the clock's, since Shows compares vertices byte by byte and any
    // difference in layout or colour would fail.
    reference.Create(1, 4.0f, 0.3f, 0.001f, 40, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  }
  // The clock's text quads are those a plain widget lays out for `text`.
  ::testing::AssertionResult Shows(const std::string& text) {
    reference.SetText(text.c_str(), 0);
    // Each character takes four vertices. Comparing the counts first also keeps memcmp within both
    // arrays.
    if (clock.TextVertexCount() != reference.TextVertexCount())
      return ::testing::AssertionFailure() << "shows " << clock.TextVertexCount() / 4 << " characters, expected "
                                           << text.size() << " of \"" << text << "\"";
    if (std::memcmp(clock.TextVertices(), reference.TextVertices(),
                    sizeof(WidgetVertex) * size_t(clock.TextVertexCount())) != 0)
      return ::testing::AssertionFailure() << "characters differ from \"" << text << "\"";
    return ::testing::AssertionSuccess();
  }
  void LeftClick() { clock.OnLeftUp(scene.mainWindow, kLeftUp); }

  Scene scene;
  FakeClock fake;
  ClockButton clock;
  CButton reference;
};

// SetText returns 1 when the shown text was laid out anew and 0 when it was left alone; the steps
// depend on each other's state.
TEST_F(ClockTest, ShowsTheGivenTextUntilClickedThenTheTimeOncePerSecond) {
  fake.Set(2024, 1, 3, 3, 9, 5, 7);
  EXPECT_EQ(clock.SetText("60.0 fps", 0), 1);
  EXPECT_TRUE(Shows("60.0 fps"));
  // While not latched, the clock shows the given text and does not even read the time.
  EXPECT_EQ(fake.reads, 0);

  LeftClick();
  ASSERT_TRUE(clock.Has(kLatched));
  EXPECT_EQ(clock.SetText("60.0 fps", 0), 1);
  EXPECT_TRUE(Shows("9:5:7 Wed,2024-1-3"));

  // Same second (later in it): nothing changes.
  fake.Set(2024, 1, 3, 3, 9, 5, 7, 900);
  // The given text differs from the last call, but a latched clock ignores it; 900 ms later within
  // the same second is no change.
  EXPECT_EQ(clock.SetText("61.0 fps", 0), 0);
  EXPECT_TRUE(Shows("9:5:7 Wed,2024-1-3"));

  fake.Set(2024, 1, 3, 3, 9, 5, 8);
  EXPECT_EQ(clock.SetText("61.0 fps", 0), 1);
  EXPECT_TRUE(Shows("9:5:8 Wed,2024-1-3"));

  // Clicked again: the frame statistics come back, and the time at once on the next click.
  LeftClick();
  EXPECT_EQ(clock.SetText("59.5 fps", 0), 1);
  EXPECT_TRUE(Shows("59.5 fps"));
  LeftClick();
  // The time is still 9:5:8, as last shown before the two clicks, so comparing seconds alone would
  // wrongly leave "59.5 fps" in place.
  EXPECT_EQ(clock.SetText("59.5 fps", 0), 1);
  EXPECT_TRUE(Shows("9:5:8 Wed,2024-1-3"));
}

TEST_F(ClockTest, FormatHasNoLeadingZerosAndNamesEveryWeekday) {
  struct Case {
    int year, month, day, weekday, hour, minute, second;
    const char* shown;
  };
  // Weekdays run from 0 for Sunday to 6 for Saturday. Each case has a different second from the
  // one before it, so each SetText call must report a change.
  const Case cases[] = {
      {2000, 1, 2, 0, 0, 0, 0, "0:0:0 Sun,2000-1-2"},           {2001, 10, 1, 1, 1, 2, 3, "1:2:3 Mon,2001-10-1"},
      {1999, 12, 28, 2, 10, 59, 1, "10:59:1 Tue,1999-12-28"},   {2024, 1, 3, 3, 9, 5, 2, "9:5:2 Wed,2024-1-3"},
      {2024, 2, 29, 4, 23, 0, 59, "23:0:59 Thu,2024-2-29"},     {2030, 5, 31, 5, 12, 30, 45, "12:30:45 Fri,2030-5-31"},
      {1999, 12, 31, 6, 23, 59, 58, "23:59:58 Sat,1999-12-31"},
  };
  // One click latches the clock for all the cases; a click inside the loop would switch it back
  // every other time.
  LeftClick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    fake.Set(c.year, c.month, c.day, c.weekday, c.hour, c.minute, c.second);
    EXPECT_EQ(clock.SetText("", 0), 1);
    EXPECT_TRUE(Shows(c.shown));
  }
}

// By default the clock reads the system's local time, which a fixed test time pins.
TEST(ClockButton, DefaultSourceIsTheSystemsLocalTime) {
  const char* old = std::getenv("VELDARIS_FIXED_TIME");
  // Copied because the setenv call below may invalidate the pointer from getenv. Afterwards old
  // serves just to tell whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("VELDARIS_FIXED_TIME", "2024-01-03T09:05:07", 1);
  Scene scene;
  ClockButton clock(scene.manager.get());
  CButton reference(scene.manager.get());
  clock.Create(1, 4.0f, 0.3f, 0.001f, 40, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  reference.Create(1, 4.0f, 0.3f, 0.001f, 40, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  // Sets the latched bit directly, which brings up the time without a click.
  clock.SetBits(kLatched);
  EXPECT_EQ(clock.SetText("x", 0), 1);
  reference.SetText("9:5:7 Wed,2024-1-3", 0);
  ASSERT_EQ(clock.TextVertexCount(), reference.TextVertexCount());
  EXPECT_EQ(std::memcmp(clock.TextVertices(), reference.TextVertices(),
                        sizeof(WidgetVertex) * size_t(clock.TextVertexCount())),
            0);
  // A variable that was unset is removed again, not left as an empty string.
  if (old)
    setenv("VELDARIS_FIXED_TIME", saved.c_str(), 1);
  else
    unsetenv("VELDARIS_FIXED_TIME");
}

}  // namespace
