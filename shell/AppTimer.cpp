#include "shell/AppTimer.h"

#include "platform/os/System.h"

namespace shell {
namespace {

double PerformanceSeconds() {
  static const int64_t frequency = os::QueryPerformanceFrequency();
  if (frequency > 0) return static_cast<double>(os::QueryPerformanceCounter()) / static_cast<double>(frequency);
  return os::TimeGetTimeMs() * 0.001;
}

}  // namespace

AppTimer::AppTimer(std::function<double()> clock) {
  if (clock) {
    clock_ = std::move(clock);
  } else {
    const double origin = PerformanceSeconds();
    clock_ = [origin] { return PerformanceSeconds() - origin; };
  }
}

float AppTimer::operator()(TimerCommand command) {
  double now = clock_();
  if (stopped_ && command != TimerCommand::Start && command != TimerCommand::GetAbsoluteTime) now = stop_;

  switch (command) {
    case TimerCommand::Reset:
      base_ = now;
      lastElapsed_ = now;
      return 0;
    case TimerCommand::Start:
      if (stopped_) base_ += now - stop_;
      stopped_ = false;
      stop_ = 0;
      lastElapsed_ = now;
      return 0;
    case TimerCommand::Stop:
      stopped_ = true;
      stop_ = now;
      lastElapsed_ = now;
      return 0;
    case TimerCommand::Advance:
      // Moves only the stop time: a stopped clock steps on by 0.1 s, a running one is untouched
      // (its next stop sets the stop time afresh).
      stop_ += 0.1;
      return 0;
    case TimerCommand::GetAbsoluteTime:
      return static_cast<float>(now);
    case TimerCommand::GetAppTime:
      return static_cast<float>(now - base_);
    case TimerCommand::GetElapsedTime: {
      const double elapsed = now - lastElapsed_;
      lastElapsed_ = now;
      return static_cast<float>(elapsed);
    }
  }
  return -1;
}

AppTimer& ProcessTimer() {
  // Never destroyed: the frame loop may still ask for the time while the program ends.
  static AppTimer& timer = *new AppTimer;
  return timer;
}

}  // namespace shell
