#include "scene/Perspective.h"

#include <algorithm>
#include <cmath>

namespace scene {

float HalfWidthTangent(int width, int height) {
  const int shorter = std::min(width, height);
  return shorter > 0 ? float(width / 2) / float(shorter) : 0.0f;
}

float FieldOfView(int width, int height) { return 2.0f * std::atan(HalfWidthTangent(width, height)); }

Matrix4 Perspective(const gfx::Rect& whole, const gfx::Rect& shown, float zNear, float zFar) {
  const float w = float(whole.right - whole.left), h = float(whole.bottom - whole.top);
  const float m = std::max(std::min(w, h), 1.0f);
  const float cx = (whole.left + whole.right) * 0.5f;
  const float cy = (whole.top + whole.bottom) * 0.5f;
  // tan(pi / 4) as the projection has always computed it (just below 1).
  const float half = std::tan(0.78539f) * zNear;
  return MatrixPerspectiveOffCenterLH(half * (shown.left - cx) / m, half * (shown.right - cx) / m,
                                      half * (shown.top - cy) / m, half * (shown.bottom - cy) / m, zNear, zFar);
}

}  // namespace scene
