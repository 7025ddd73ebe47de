// Logical (Qt) and device pixels of the virtual desktop, both ways.
#include <gtest/gtest.h>

#include "platform/qt/ScreenScale.h"

namespace {

using platform::ScreenScale;

bool Same(const os::Rect& a, const os::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ScreenScale, OneScreenScalesEveryEdgeAndPointByItsRatio) {
  struct Case {
    double ratio;
    os::Rect logical, device;
  } cases[] = {
      {1.0, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
      {2.0, {0, 0, 640, 512}, {0, 0, 1280, 1024}},
      {1.5, {0, 0, 853, 683}, {0, 0, 1280, 1025}},  // Qt rounds the logical size; we round back
      {0.0, {0, 0, 800, 600}, {0, 0, 800, 600}},    // no ratio reported: 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    const std::vector<ScreenScale> screens{{c.logical, c.ratio}};
    EXPECT_TRUE(Same(platform::DeviceRectOf(screens[0]), c.device));
    EXPECT_TRUE(Same(platform::ToDevice(screens, c.logical), c.device));
    EXPECT_TRUE(Same(platform::ToLogical(screens, c.device), c.logical));
    // A click: the pixel under the pointer, and back to where Qt put it.
    const double r = c.ratio > 0 ? c.ratio : 1.0;
    for (os::Point p : {os::Point{0, 0}, {100, 37}, {c.logical.right - 1, c.logical.bottom - 1}}) {
      const os::Point d = platform::ToDevice(screens, p);
      EXPECT_NEAR(d.x, p.x * r, 0.5);
      EXPECT_NEAR(d.y, p.y * r, 0.5);
      EXPECT_EQ(platform::ToLogical(screens, d), p);
    }
  }
}

TEST(ScreenScale, EachScreenConvertsWithItsOwnRatio) {
  // A 1920 x 1080 screen at ratio 1 and a 3840 x 2160 screen at ratio 2 to its right.
  const std::vector<ScreenScale> screens{{{0, 0, 1920, 1080}, 1.0}, {{1920, 0, 3840, 1080}, 2.0}};
  EXPECT_TRUE(Same(platform::DeviceRectOf(screens[1]), {3840, 0, 7680, 2160}));
  EXPECT_EQ(platform::ToDevice(screens, os::Point{100, 100}), (os::Point{100, 100}));
  EXPECT_EQ(platform::ToDevice(screens, os::Point{2000, 100}), (os::Point{4000, 200}));
  EXPECT_EQ(platform::ToLogical(screens, os::Point{4000, 200}), (os::Point{2000, 100}));
  // A full-screen window on the second screen, and a point off every screen (nearest screen).
  EXPECT_TRUE(Same(platform::ToLogical(screens, os::Rect{3840, 0, 7680, 2160}), {1920, 0, 3840, 1080}));
  EXPECT_EQ(platform::ToDevice(screens, os::Point{5000, 50}), (os::Point{10000, 100}));
  // Without screens nothing is scaled; huge values do not overflow.
  EXPECT_EQ(platform::ToDevice({}, os::Point{7, 9}), (os::Point{7, 9}));
  EXPECT_EQ(platform::ToDevicePixels(2000000000, 2.0), 2147483647);
}

}  // namespace
