#pragma once
// The shipped start view: over the North Atlantic, looking at the Earth's centre, north up.
// The default scene state carries it, and the Home key flies back to it.

namespace camera {

constexpr float kStartEye[3] = {155.195f, 85.368f, 62.344f};
constexpr float kStartUp[3] = {-0.4218f, 0.8907f, -0.1695f};

}  // namespace camera
