#pragma once
// The application clock: reset, start, stop, single-step and read absolute, application and
// elapsed time in seconds. One process-wide instance serves the frame loop.
#include <functional>

namespace shell {

enum class TimerCommand : int {
  Reset = 0,
  Start = 1,
  Stop = 2,
  Advance = 3,
  GetAbsoluteTime = 4,
  GetAppTime = 5,
  GetElapsedTime = 6,
};

class AppTimer {
 public:
  // clock returns seconds from any fixed origin; the default uses the performance counter,
  // counted from the timer's construction so float results keep their precision.
  explicit AppTimer(std::function<double()> clock = {});
  float operator()(TimerCommand command);
  // The clock's own seconds in full precision, as the absolute time (the frame loop's pace).
  double Now() const { return clock_(); }

 private:
  std::function<double()> clock_;
  double base_ = 0;
  bool stopped_ = false;
  double stop_ = 0;
  double lastElapsed_ = 0;
};

// The process-wide timer.
AppTimer& ProcessTimer();
inline float RunAppTimer(TimerCommand command) { return ProcessTimer()(command); }

}  // namespace shell
