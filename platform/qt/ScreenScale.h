#pragma once
// Qt places windows in logical pixels; the program speaks device pixels throughout, so the back
// buffer is the window's real pixels and the pointer lands on the pixel drawn under it. A
// screen's device rectangle is its logical one with every edge times its ratio (exact for one
// ratio on all screens, as QT_SCALE_FACTOR gives); a point or rectangle is converted with the
// ratio of the screen it lies on. No Qt here, so the arithmetic is checked on its own.
#include <vector>

#include "platform/os/WindowSystem.h"

namespace platform {

struct ScreenScale {
  os::Rect logical;
  double ratio = 1.0;
};

// A logical length in device pixels, rounded to the nearest.
int ToDevicePixels(int logical, double ratio);
int ToLogicalPixels(int device, double ratio);
os::Rect DeviceRectOf(const ScreenScale& screen);

// The screen a logical (or device) point lies on, else the nearest; null without screens.
const ScreenScale* ScreenAtLogical(const std::vector<ScreenScale>& screens, os::Point p);
const ScreenScale* ScreenAtDevice(const std::vector<ScreenScale>& screens, os::Point p);

// Virtual-desktop coordinates both ways. Rectangles go by the screen under their centre.
os::Point ToDevice(const std::vector<ScreenScale>& screens, os::Point logical);
os::Point ToLogical(const std::vector<ScreenScale>& screens, os::Point device);
os::Rect ToDevice(const std::vector<ScreenScale>& screens, const os::Rect& logical);
os::Rect ToLogical(const std::vector<ScreenScale>& screens, const os::Rect& device);

}  // namespace platform
