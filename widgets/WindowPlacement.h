#pragma once
// Where a window opens: the nearest depth at which it lies wholly in view and covers little of
// what is already on screen. Works on pixel rectangles so it can be checked without a scene.
#include <vector>

namespace widgets {

struct PixelRect {
  float left = 0, top = 0, right = 0, bottom = 0;  // y grows downwards
  float Area() const { return right > left && bottom > top ? (right - left) * (bottom - top) : 0.0f; }
};

float OverlapArea(const PixelRect& a, const PixelRect& b);

// The view in device pixels, the camera-space units one pixel spans at distance 1, and the
// device pixels per layout pixel (sizes a person sees, such as margins, are layout pixels).
struct ViewMetrics {
  float width = 0, height = 0, unitsPerPixel = 0, pixelScale = 1;
  float Pixels(float layoutPixels) const { return layoutPixels * pixelScale; }
  // The rectangle of a widget whose top-left corner is at camera-space (x, y), depth z.
  PixelRect RectOf(float x, float y, float z, float w, float h) const;
};

struct WindowSpot {
  float x = 0, y = 0, z = 0;  // target top-left corner and depth
  bool clear = false;         // false: nothing fitted beside the obstacles (placed in view anyway)
};

// A w x h window (camera units) at a depth in [minDepth, maxDepth], wholly inside the view less
// `margin` layout pixels. A spot is clear when its overlap with each obstacle stays below a fiftieth
// of the smaller of the two areas. The nearest clear depth wins, then the leftmost, then the
// topmost spot.
WindowSpot PlaceWindow(const ViewMetrics& view, float w, float h, float minDepth, float maxDepth,
                       const std::vector<PixelRect>& obstacles, float margin = 8.0f);

}  // namespace widgets
