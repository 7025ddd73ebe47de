#include "globe/surface/SurfaceColourTable.h"

#include <algorithm>

namespace globe {
namespace {

constexpr int kLandStops[11] = {-500, -100, 0, 200, 500, 1000, 2000, 3000, 5000, 9000, 20000};
constexpr int kWaterStops[9] = {-11000, -7000, -4000, -2000, -1000, -200, -50, 0, 20000};

struct Rgb {
  float c[3];
};

Rgb Fractions(uint32_t colorref) {
  return {{float(colorref & 0xFF) / 255.0f, float((colorref >> 8) & 0xFF) / 255.0f,
           float((colorref >> 16) & 0xFF) / 255.0f}};
}

// j is the first stop index >= 1 with v <= stops[j]; values at or below stops[1] use the
// first segment (extrapolated below stops[0]).
SurfaceColour Ramp(int v, const int* stops, int count, const Rgb* colours, uint8_t opacity) {
  int j = 1;
  if (v > stops[1])
    while (j < count - 1 && v > stops[j]) ++j;
  const float t = float(v - stops[j - 1]) / float(stops[j] - stops[j - 1]);
  uint8_t out[3];
  for (int ch = 0; ch < 3; ++ch) {
    const float a = colours[j - 1].c[ch], b = colours[j].c[ch];
    const int value = static_cast<int>((a + t * (b - a)) * 255.5f);
    out[ch] = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
  return {opacity, out[0], out[1], out[2]};
}

}  // namespace

void SurfaceColourTable::Build(const std::array<uint32_t, 18>& colours, int landOpacity, int oceanOpacity,
                               uint32_t flags) {
  flags_ = flags & (kShadeLand | kShadeOcean);
  const uint8_t land = static_cast<uint8_t>(std::clamp(landOpacity, 0, 255));
  const uint8_t ocean = static_cast<uint8_t>(std::clamp(oceanOpacity, 0, 255));
  // Stop k of the land ramp is theme colour 9 - k, of the water ramp 17 - k; the top stops
  // (20000 m) hold the highest theme colour of their ramp.
  Rgb landColours[11], waterColours[9];
  for (int k = 0; k < 10; ++k) landColours[k] = Fractions(colours[9 - k]);
  landColours[10] = landColours[9];
  for (int k = 0; k < 8; ++k) waterColours[k] = Fractions(colours[17 - k]);
  waterColours[8] = waterColours[7];

  entries_.assign(kEntries, {});
  for (int v = -16384; v <= 16383; ++v) {
    const int i = v + 16384;
    const SurfaceColour l = Ramp(v, kLandStops, 11, landColours, land);
    entries_[0 * 32768 + i] = l;
    entries_[1 * 32768 + i] = {ocean, 80, 160, 239};
    entries_[2 * 32768 + i] = l;
    entries_[3 * 32768 + i] = Ramp(v, kWaterStops, 9, waterColours, ocean);
  }
}

}  // namespace globe
