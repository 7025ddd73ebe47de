#pragma once
// A camera placement asked for from outside the program (automation, reproducible screenshots
// and benchmarks): above a point of the Earth at an altitude, tilted towards the horizon.
#include <optional>

struct ViewPlacement {
  float longitudeDeg = 0;  // east-positive
  float latitudeDeg = 0;
  float altitudeKm = 0;  // above the surface sphere
  float tiltDeg = 0;     // 0 looks straight down; towards 90 looks at the horizon
  float headingDeg = 0;  // direction of the tilt: 0 north, 90 east
};

// "lon,lat,altitudeKm[,tilt[,heading]]" in degrees and km; nothing for text that is not five or
// fewer finite numbers in range (|lon| <= 180, |lat| <= 90, 0 < altitude <= 1e6, 0 <= tilt < 90).
std::optional<ViewPlacement> ParseViewPlacement(const char* text);
