#include "scene/ViewPlacement.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

std::optional<ViewPlacement> ParseViewPlacement(const char* text) {
  if (!text) return std::nullopt;
  float values[5] = {0, 0, 0, 0, 0};
  int count = 0;
  const char* p = text;
  while (true) {
    if (count == 5) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p || errno != 0 || !std::isfinite(v)) return std::nullopt;
    values[count++] = static_cast<float>(v);
    p = end;
    if (*p == '\0') break;
    if (*p != ',') return std::nullopt;
    ++p;
  }
  if (count < 3) return std::nullopt;
  ViewPlacement view{values[0], values[1], values[2], values[3], values[4]};
  if (std::fabs(view.longitudeDeg) > 180 || std::fabs(view.latitudeDeg) > 90) return std::nullopt;
  if (!(view.altitudeKm > 0 && view.altitudeKm <= 1e6f)) return std::nullopt;
  if (!(view.tiltDeg >= 0 && view.tiltDeg < 90)) return std::nullopt;
  return view;
}
