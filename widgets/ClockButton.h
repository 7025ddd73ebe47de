#pragma once
// A text widget that shows the local date and time while Latched (every left click flips it)
// and the text it is given otherwise (the frame statistics).
#include <functional>

#include "platform/os/System.h"
#include "widgets/CButton.h"

class ClockButton : public CButton {
 public:
  // Fills in the local time; tests pass their own.
  using TimeSource = std::function<void(os::SystemTime*)>;

  explicit ClockButton(CButtons* manager, TimeSource clock = os::GetLocalTime);

  // While latched, lays out the time as "h:m:s Day,y-m-d" at most once per second (0 when the
  // second has not changed); otherwise lays out `text`.
  int SetText(const char* text, uint32_t options) override;
  // While latched, the seconds until the shown second is over (0 when it already is);
  // otherwise ScenePart::kStill: the text it is given changes only when it is given another.
  float SecondsUntilChange() const;

 private:
  TimeSource clock_;
  int lastSecond_ = -1;  // -1: the time is not on show
};
