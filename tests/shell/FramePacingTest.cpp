// What counts as "something changes": the pacing decision for every kind of pass the frame
// loop makes.
#include <gtest/gtest.h>

#include <vector>

#include "shell/FramePacing.h"

namespace shell {
namespace {

TEST(FramePacing, DecidesEachKindOfPass) {
  // Last frame drawn at 10.0; the next refresh is due at 10.016.
  const auto base = [] {
    // The base pass falls between two refreshes: now is 10.005, 11 ms before the next is due. The
    // last input is 8 seconds old and no change is scheduled, so unaltered it gives no reason to
    // draw.
    PacingInput in;
    in.now = 10.005;
    in.refreshDue = 10.016;
    in.lastInput = 2.0;
    in.changeDue = kNever;
    return in;
  };
  struct Case {
    const char* what;
    PacingInput in;
    bool draw;
    double wakeAt;
  };
  std::vector<Case> cases;
  // Each case alters a fresh base, so nothing carries over from the one before. In the rows that
  // draw, wakeAt equals that row's now.
  auto add = [&](const char* what, auto change, bool draw, double wakeAt) {
    PacingInput in = base();
    change(in);
    cases.push_back({what, in, draw, wakeAt});
  };
  add(
      "a still picture waits for input", [](PacingInput&) {}, false, kNever);
  add(
      "a still picture waits for its next change", [](PacingInput& in) { in.changeDue = 11.0; }, false, 11.0);
  add(
      "and draws when it is due", [](PacingInput& in) { in.now = in.changeDue = 11.0; }, true, 11.0);
  // The change fell due at 10.0, before now, yet the wake time is the later of the two deadlines,
  // 10.016.
  add(
      "a change already due still waits for the refresh", [](PacingInput& in) { in.changeDue = 10.0; }, false, 10.016);
  add(
      "moving pictures draw at each refresh",
      [](PacingInput& in) {
        in.changeDue = 10.0;
        in.now = 10.016;
      },
      true, 10.016);
  add(
      "input waits only for the refresh", [](PacingInput& in) { in.lastInput = 10.001; }, false, 10.016);
  add(
      "and keeps frames coming for a moment",
      [](PacingInput& in) {
        // This input is 0.42 s old at 10.02 and still draws; the 0.62 s in the next case does not.
        // The settling time has to stay between those two ages.
        in.lastInput = 9.6;
        in.now = 10.02;
      },
      true, 10.02);
  add(
      "then the picture is still again",
      [](PacingInput& in) {
        in.lastInput = 9.4;
        in.now = 10.02;
      },
      false, kNever);
  add(
      "the screensaver's flight never idles", [](PacingInput& in) { in.continuous = true; }, false, 10.016);
  add(
      "nor when its refresh is due",
      [](PacingInput& in) {
        in.continuous = true;
        in.now = 10.017;
      },
      true, 10.017);
  add(
      "the first frame comes at once",
      [](PacingInput& in) {
        // An invalid picture has to draw even though changeDue is still kNever.
        in.invalid = true;
        in.refreshDue = 0;
      },
      true, 10.005);
  // Without pacing, neither the refresh 11 ms away nor the missing change holds the frame back.
  add(
      "unpaced loops draw at once", [](PacingInput& in) { in.paced = false; }, true, 10.005);
  for (const Case& c : cases) {
    const PacingDecision d = DecideFrame(c.in);
    EXPECT_EQ(d.draw, c.draw) << c.what;
    EXPECT_DOUBLE_EQ(d.wakeAt, c.wakeAt) << c.what;
  }
}

TEST(FramePacing, RefreshIntervalFollowsTheDisplayAndDefaultsTo60Hz) {
  // A little under the period, so a driver that waits for the display is never held back.
  EXPECT_NEAR(RefreshInterval(60), 1.0 / 60, 0.001);
  EXPECT_LT(RefreshInterval(60), 1.0 / 60);
  EXPECT_NEAR(RefreshInterval(144), 1.0 / 144, 0.001);
  // Zero and negative rates must give a usable interval, so both fall back to the 60 Hz value.
  EXPECT_DOUBLE_EQ(RefreshInterval(0), RefreshInterval(60));
  EXPECT_DOUBLE_EQ(RefreshInterval(-5), RefreshInterval(60));
}

}  // namespace
}  // namespace shell
