#pragma once
// When the frame loop draws: at the display's pace while anything moves, and an idle picture
// only when it would change. The loop asks before every frame; the answer depends on nothing
// but what it is given, so it is tested as a table.
#include <limits>

namespace shell {

// Input keeps frames at the display's pace for this long after it arrives, so what it started
// (a glow, a camera glide) gets its frames even before the scene reports it.
inline constexpr double kInputSettleSeconds = 0.5;
// Refresh rate assumed when the window system does not tell.
inline constexpr double kDefaultRefreshHz = 60.0;
inline constexpr double kNever = std::numeric_limits<double>::infinity();

struct PacingInput {
  // False: every pass draws at once (frame-rate benchmarks, automation).
  bool paced = true;
  // The picture always moves (the screensaver's flight).
  bool continuous = false;
  // Nothing has been drawn since the window appeared, was resized or asked to be painted.
  bool invalid = false;
  // Seconds on the frame loop's clock.
  double now = 0;
  // The earliest start of the next frame at the display's pace.
  double refreshDue = 0;
  // When input last arrived.
  double lastInput = -kNever;
  // When the picture last drawn changes by itself: <= the time it was drawn while something
  // moves, kNever when only input changes it.
  double changeDue = 0;
};

struct PacingDecision {
  bool draw = false;
  // Without a frame: wait for input until then.
  double wakeAt = kNever;
};

PacingDecision DecideFrame(const PacingInput& in);

// Seconds from one frame's start to the earliest start of the next at `refreshHz` (the default
// rate when 0 or unknown). A little under the refresh period: a driver that waits for the
// display itself then never has a frame held back by the loop as well.
double RefreshInterval(double refreshHz);

}  // namespace shell
