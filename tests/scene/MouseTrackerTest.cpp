#include <gtest/gtest.h>

#include "scene/FrameClock.h"
#include "scene/MouseTracker.h"

namespace {

os::LParam Pos(int x, int y) { return os::LParam((uint32_t(y) << 16) | uint32_t(x)); }

TEST(MouseTracker, DragBitsFollowButtonMessagesAndNonZeroMoves) {
  CMouseTracker t;
  t.Update(os::DecodeInput(os::WM_MOUSEMOVE, 0, Pos(10, 20)));
  EXPECT_EQ(t.dx, 10);
  t.Update(os::DecodeInput(os::WM_LBUTTONDOWN, os::MK_LBUTTON, Pos(10, 20)));
  EXPECT_EQ(t.flags, CMouseTracker::kLeftDown);
  t.Update(os::DecodeInput(os::WM_MOUSEMOVE, os::MK_LBUTTON, Pos(10, 20)));  // same place: not a drag yet
  EXPECT_EQ(t.flags, CMouseTracker::kLeftDown);
  t.Update(os::DecodeInput(os::WM_MOUSEMOVE, 0, Pos(7, 25)));  // the key state of the move is not consulted
  EXPECT_EQ(t.dx, -3);
  EXPECT_EQ(t.dy, 5);
  EXPECT_EQ(t.flags, CMouseTracker::kLeftDown | CMouseTracker::kDraggedLeft);
  t.Update(os::DecodeInput(os::WM_RBUTTONDOWN, 0, 0));
  t.Update(os::DecodeInput(os::WM_MOUSEMOVE, 0, Pos(8, 25)));
  EXPECT_EQ(t.flags, 0x17u);
  t.Update(os::DecodeInput(os::WM_LBUTTONDBLCLK, 0, 0));
  EXPECT_EQ(t.flags, 0x17u);
  t.Update(os::DecodeInput(os::WM_LBUTTONUP, 0, 0));
  EXPECT_EQ(t.flags, CMouseTracker::kRightDown | CMouseTracker::kDraggedRight);
  t.Update(os::DecodeInput(os::WM_RBUTTONUP, 0, 0));
  EXPECT_EQ(t.flags, 0u);
  EXPECT_EQ(t.x, 8u);
  EXPECT_EQ(t.y, 25u);
}

// Positions stay the unsigned 16-bit halves of lParam; a move is the signed step between two of
// them, also when a captured drag crosses the window's left or top edge.
TEST(MouseTracker, PositionsAreUnsignedHalvesAndMovesSignedSteps) {
  const struct {
    int fromX, fromY, toX, toY;
    uint32_t x, y;
    int dx, dy;
  } cases[] = {
      {10, 20, 7, 25, 7, 25, -3, 5},           {10, 20, -200, 20, 0xFF38, 20, -210, 0},  // past the left edge
      {5, 5, 5, -1, 5, 0xFFFF, 0, -6},                                                   // past the top edge
      {-200, -1, 40, 30, 40, 30, 240, 31},                                               // and back in
      {0, 0, 0x7FFF, 0, 0x7FFF, 0, 0x7FFF, 0},                                           // the largest step right
  };
  for (const auto& c : cases) {
    CMouseTracker t;
    t.Update(os::DecodeInput(os::WM_MOUSEMOVE, 0, Pos(c.fromX & 0xFFFF, c.fromY & 0xFFFF)));
    t.Update(os::DecodeInput(os::WM_MOUSEMOVE, 0, Pos(c.toX & 0xFFFF, c.toY & 0xFFFF)));
    EXPECT_EQ(t.x, c.x) << c.toX;
    EXPECT_EQ(t.y, c.y) << c.toY;
    EXPECT_EQ(t.dx, c.dx) << c.fromX << " -> " << c.toX;
    EXPECT_EQ(t.dy, c.dy) << c.fromY << " -> " << c.toY;
  }
}

uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }

TEST(FrameClock, FrameSecondsAndOncePerSecondRate) {
  g_now = 5000;
  CFrameClock clock(&FakeNow);
  g_now = 5020;
  EXPECT_FLOAT_EQ(clock.Tick(), 0.020f);
  EXPECT_NEAR(clock.FramesPerSecond(), 1000.0f / 5020.0f, 1e-6);  // the first tick always updates
  for (int i = 0; i < 50; ++i) {
    g_now += 20;
    clock.Tick();
  }
  // The 50th frame comes 1000 ms after the last update: 50 frames per second.
  EXPECT_FLOAT_EQ(clock.FramesPerSecond(), 50.0f);
  g_now += 500;
  EXPECT_FLOAT_EQ(clock.Tick(), 0.5f);
  EXPECT_FLOAT_EQ(clock.FramesPerSecond(), 50.0f);
  g_now = 0xFFFFFFF0u;  // the millisecond clock wraps
  clock.Tick();
  g_now = 0x10;
  EXPECT_FLOAT_EQ(clock.Tick(), 0.032f);
}

}  // namespace
