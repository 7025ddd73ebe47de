#include "shell/FramePacing.h"

#include <algorithm>
#include <cmath>

namespace shell {

PacingDecision DecideFrame(const PacingInput& in) {
  if (!in.paced) return {true, in.now};
  const bool moving = in.continuous || in.invalid || in.now - in.lastInput < kInputSettleSeconds;
  const double due = moving ? in.refreshDue : std::max(in.refreshDue, in.changeDue);
  if (in.now >= due) return {true, in.now};
  return {false, due};
}

double RefreshInterval(double refreshHz) {
  const double hz = std::isfinite(refreshHz) && refreshHz >= 1.0 ? refreshHz : kDefaultRefreshHz;
  // Half a millisecond covers the rounding of the rate the window system reports.
  return std::max(1.0 / hz - 0.0005, 0.0);
}

}  // namespace shell
