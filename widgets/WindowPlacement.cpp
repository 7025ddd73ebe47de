/*
 * Searches for a window position in pixels and returns it in camera units. At each depth
 * PlaceWindow projects the window's size, tries a 25 by 25 grid of corners and scores each by its
 * worst overlap. Its toUnits is the inverse of RectOf's corner projection.
 */
#include "widgets/WindowPlacement.h"

#include <algorithm>

namespace widgets {

float OverlapArea(const PixelRect& a, const PixelRect& b) {
  const float w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const float h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0f;
}

PixelRect ViewMetrics::RectOf(float x, float y, float z, float w, float h) const {
  // At z = 10 and 0.001 units per pixel, a pixel spans 0.01 units, so x = -1 lies 100 pixels left
  // of the centre. A depth of zero or less gives an empty rectangle, which PlaceWindow skips as an
  // obstacle.
  const float scale = z > 0 && unitsPerPixel > 0 ? 1.0f / (z * unitsPerPixel) : 0.0f;
  PixelRect r;
  r.left = width / 2 + x * scale;
  r.right = r.left + w * scale;
  r.top = height / 2 - y * scale;
  r.bottom = r.top + h * scale;
  return r;
}

WindowSpot PlaceWindow(const ViewMetrics& view, float w, float h, float minDepth, float maxDepth,
                       const std::vector<PixelRect>& obstacles, float layoutMargin) {
  const float margin = view.Pixels(layoutMargin);
  if (view.width <= 2 * margin || view.height <= 2 * margin || view.unitsPerPixel <= 0 || w <= 0 || h <= 0) return {};
  const float usableW = view.width - 2 * margin, usableH = view.height - 2 * margin;
  // The depth at which the window just fits the view.
  const float fit = std::max(w / (usableW * view.unitsPerPixel), h / (usableH * view.unitsPerPixel));
  // fit overrides even maxDepth: a window too large for the range goes farther away, so it still
  // lies wholly in view.
  const float nearest = std::max(fit, minDepth), farthest = std::max(maxDepth, nearest);
  auto toUnits = [&](float left, float top, float z) {
    const float upp = view.unitsPerPixel * z;
    return WindowSpot{(left - view.width / 2) * upp, (view.height / 2 - top) * upp, z, true};
  };
  constexpr int kSteps = 24;
  // Windows keep clear of what is shown, up to a sliver (a frame line, a label's corner).
  constexpr float kClear = 0.02f;
  // When nothing is clear: the spot covering the least, judged by its worst overlap.
  WindowSpot best = toUnits(margin, margin, nearest);
  best.clear = false;
  // An overlap share is at most 1, so the first spot that is not clear replaces this start value.
  float bestWorst = 2.0f;
  // From 10 to 12 this tries 10, 10.6, 11.24 and 11.91; maxDepth itself is tried only when a step
  // lands on it.
  for (float z = nearest; z <= farthest * 1.0001f; z *= 1.06f) {
    const float pw = w / (z * view.unitsPerPixel), ph = h / (z * view.unitsPerPixel);
    const float spanX = std::max(usableW - pw, 0.0f), spanY = std::max(usableH - ph, 0.0f);
    for (int i = 0; i <= kSteps; ++i) {
      const float left = margin + spanX * float(i) / kSteps;
      for (int j = 0; j <= kSteps; ++j) {
        const float top = margin + spanY * float(j) / kSteps;
        const PixelRect r{left, top, left + pw, top + ph};
        float worst = 0;
        // Dividing by the smaller area makes a 10 x 10 label wholly under a 500 x 400 window score
        // 1, not 0.0005.
        for (const PixelRect& o : obstacles)
          if (o.Area() > 0) worst = std::max(worst, OverlapArea(r, o) / std::min(r.Area(), o.Area()));
        if (worst < kClear) return toUnits(left, top, z);
        if (worst < bestWorst) {
          bestWorst = worst;
          best = toUnits(left, top, z);
          best.clear = false;
        }
      }
    }
  }
  return best;
}

}  // namespace widgets
