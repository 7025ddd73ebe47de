/*
 * Switches a text widget between given text and the clock. SetText keeps the second it laid out in
 * lastSecond_; SecondsUntilChange compares the clock with it, so it returns 0 until SetText has
 * caught up.
 */
#include "widgets/ClockButton.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "scene/ScenePart.h"

namespace {
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
}

ClockButton::ClockButton(CButtons* manager, TimeSource clock) : CButton(manager), clock_(std::move(clock)) {}

int ClockButton::SetText(const char* text, uint32_t options) {
  if (!(state_ & kLatched) || !clock_) {
    // Forget the shown second, so the time appears at once when latched again.
    lastSecond_ = -1;
    return CButton::SetText(text, options);
  }
  os::SystemTime t;
  clock_(&t);
  if (int(t.second) == lastSecond_) return 0;
  lastSecond_ = t.second;
  char line[64];
  std::snprintf(line, sizeof line, "%d:%d:%d %s,%d-%d-%d", t.hour, t.minute, t.second,
                t.dayOfWeek < 7 ? kWeekdays[t.dayOfWeek] : "", t.year, t.month, t.day);
  return CButton::SetText(line, options);
}

float ClockButton::SecondsUntilChange() const {
  if (!(state_ & kLatched) || !clock_) return ScenePart::kStill;
  os::SystemTime t;
  clock_(&t);
  if (int(t.second) != lastSecond_) return 0.0f;
  // At 250 ms this gives 0.75 s; capping at 999 keeps the wait at 1 ms or more.
  return float(1000 - std::min<int>(t.milliseconds, 999)) * 0.001f;
}
