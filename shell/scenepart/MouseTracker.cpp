#include "shell/scenepart/MouseTracker.h"

#include "platform/os/InputMessages.h"

void CMouseTracker::Update(uint32_t message, os::WParam wParam, os::LParam lParam) {
  const os::InputMessage in = os::DecodeInput(message, wParam, lParam);
  switch (in.kind) {
    case os::InputKind::MouseMove: {
      // The position is kept as the unsigned 16-bit halves: left of or above the window it wraps.
      const uint32_t newX = static_cast<uint16_t>(in.x);
      const uint32_t newY = static_cast<uint16_t>(in.y);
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
    case os::InputKind::ButtonDown:
      if (in.button == os::MouseButton::Left) flags |= kLeftDown;
      if (in.button == os::MouseButton::Right) flags |= kRightDown;
      break;
    case os::InputKind::ButtonUp:
      if (in.button == os::MouseButton::Left) flags &= ~(kDraggedLeft | kLeftDown);
      if (in.button == os::MouseButton::Right) flags &= ~(kDraggedRight | kRightDown);
      break;
    default:
      break;
  }
}

CMouseTracker& MouseTracker() {
  static CMouseTracker tracker;
  return tracker;
}
