/*
 * Converts lengths, points and rectangles between logical and device pixels with the ratio of one
 * screen. Nearest picks that screen from the point itself or from a rectangle's centre, comparing
 * against logical rectangles on the way to device pixels and against scaled ones on the way back.
 * Each coordinate is then multiplied or divided by the ratio and rounded. With no screens the
 * ratio is 1 and coordinates pass unchanged.
 */
#include "platform/qt/ScreenScale.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

// Zero, negative, infinite and NaN ratios count as 1, so the division in ToLogicalPixels has a
// usable divisor.
double Ratio(double r) { return r > 0 && std::isfinite(r) ? r : 1.0; }

// Values beyond the int range saturate at its ends. Halves round away from zero, so 101 at ratio
// 1.5 is 151.5 and gives 152.
int Round(double v) {
  constexpr double kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  return v >= kMax ? int(kMax) : v <= kMin ? int(kMin) : int(std::lround(v));
}

// Squared distance from a point to a rectangle (0 inside).
double DistanceSquared(const os::Rect& r, os::Point p) {
  // Right and bottom are exclusive: with right at 100, x = 99 is inside and x = 100 is 1 away.
  const double dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
  const double dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

template <class RectOf>
const ScreenScale* Nearest(const std::vector<ScreenScale>& screens, os::Point p, RectOf rectOf) {
  const ScreenScale* best = nullptr;
  double bestDistance = 0;
  for (const ScreenScale& s : screens) {
    const double d = DistanceSquared(rectOf(s), p);
    // The strict comparison lets the earlier screen win a tie.
    if (!best || d < bestDistance) {
      best = &s;
      bestDistance = d;
    }
  }
  return best;
}

os::Point Centre(const os::Rect& r) {
  // The sum is taken in 64 bits because two large edges could overflow 32.
  return {int32_t((int64_t(r.left) + r.right) / 2), int32_t((int64_t(r.top) + r.bottom) / 2)};
}

}  // namespace

int ToDevicePixels(int logical, double ratio) { return Round(logical * Ratio(ratio)); }
int ToLogicalPixels(int device, double ratio) { return Round(device / Ratio(ratio)); }

os::Rect DeviceRectOf(const ScreenScale& s) {
  return {ToDevicePixels(s.logical.left, s.ratio), ToDevicePixels(s.logical.top, s.ratio),
          ToDevicePixels(s.logical.right, s.ratio), ToDevicePixels(s.logical.bottom, s.ratio)};
}

const ScreenScale* ScreenAtLogical(const std::vector<ScreenScale>& screens, os::Point p) {
  return Nearest(screens, p, [](const ScreenScale& s) { return s.logical; });
}

const ScreenScale* ScreenAtDevice(const std::vector<ScreenScale>& screens, os::Point p) {
  return Nearest(screens, p, [](const ScreenScale& s) { return DeviceRectOf(s); });
}

os::Point ToDevice(const std::vector<ScreenScale>& screens, os::Point p) {
  const ScreenScale* s = ScreenAtLogical(screens, p);
  const double r = s ? s->ratio : 1.0;
  return {ToDevicePixels(p.x, r), ToDevicePixels(p.y, r)};
}

os::Point ToLogical(const std::vector<ScreenScale>& screens, os::Point p) {
  const ScreenScale* s = ScreenAtDevice(screens, p);
  const double r = s ? s->ratio : 1.0;
  return {ToLogicalPixels(p.x, r), ToLogicalPixels(p.y, r)};
}

os::Rect ToDevice(const std::vector<ScreenScale>& screens, const os::Rect& rect) {
  const ScreenScale* s = ScreenAtLogical(screens, Centre(rect));
  const double r = s ? s->ratio : 1.0;
  return {ToDevicePixels(rect.left, r), ToDevicePixels(rect.top, r), ToDevicePixels(rect.right, r),
          ToDevicePixels(rect.bottom, r)};
}

os::Rect ToLogical(const std::vector<ScreenScale>& screens, const os::Rect& rect) {
  const ScreenScale* s = ScreenAtDevice(screens, Centre(rect));
  const double r = s ? s->ratio : 1.0;
  return {ToLogicalPixels(rect.left, r), ToLogicalPixels(rect.top, r), ToLogicalPixels(rect.right, r),
          ToLogicalPixels(rect.bottom, r)};
}

}  // namespace platform
