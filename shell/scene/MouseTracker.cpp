#include "shell/scene/MouseTracker.h"

void CMouseTracker::Update(uint32_t message, os::WParam, os::LParam lParam) {
  switch (message) {
    case os::WM_MOUSEMOVE: {
      uint32_t newX = uint32_t(lParam) & 0xFFFF;
      uint32_t newY = (uint32_t(lParam) >> 16) & 0xFFFF;
      dx = int32_t(newX) - int32_t(x);
      dy = int32_t(newY) - int32_t(y);
      x = newX;
      y = newY;
      if ((dx != 0 || dy != 0) && (flags & (kLeftDown | kRightDown))) {
        if (flags & kLeftDown) flags |= kDraggedLeft;
        if (flags & kRightDown) flags |= kDraggedRight;
      }
      break;
    }
    case os::WM_LBUTTONDOWN:
      flags |= kLeftDown;
      break;
    case os::WM_LBUTTONUP:
      flags &= ~(kDraggedLeft | kLeftDown);
      break;
    case os::WM_RBUTTONDOWN:
      flags |= kRightDown;
      break;
    case os::WM_RBUTTONUP:
      flags &= ~(kDraggedRight | kRightDown);
      break;
    default:
      break;
  }
}

CMouseTracker& MouseTracker() {
  static CMouseTracker tracker;
  return tracker;
}
