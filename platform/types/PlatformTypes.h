#pragma once
// Handles and rectangles shared by the window layer (os) and the graphics layer (gfx), so that
// neither has to depend on the other for them.
#include <cstdint>

namespace platform_types {

// Opaque handles of the window layer.
using WindowHandle = uintptr_t;
using MonitorHandle = uintptr_t;

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace platform_types

namespace gfx {
using platform_types::MonitorHandle;
using platform_types::Rect;
using platform_types::WindowHandle;
}  // namespace gfx

namespace os {
using platform_types::MonitorHandle;
using platform_types::Rect;
using platform_types::WindowHandle;
}  // namespace os
