#include "scene/MouseTracker.h"

void CMouseTracker::Update(const os::InputMessage& in) {
  if (in.IsMouse()) ++inputs;
  switch (in.kind) {
    case os::InputKind::MouseMove: {
      // The position is kept as the unsigned 16-bit halves: left of or above the window it wraps.
      // The step is taken modulo 2^16 and read signed, so a drag across the edge moves by what
      // the pointer moved instead of jumping by 65536.
      const uint32_t newX = static_cast<uint16_t>(in.x);
      const uint32_t newY = static_cast<uint16_t>(in.y);
      dx = static_cast<int16_t>(static_cast<uint16_t>(newX - x));
      dy = static_cast<int16_t>(static_cast<uint16_t>(newY - y));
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
