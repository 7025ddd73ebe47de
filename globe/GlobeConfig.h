#pragma once
// What the globe reads from the globe settings when it is built.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace globe {

struct GlobeConfig {
  uint32_t flags = 1;  // bit 0 shade land, bit 1 shade ocean
  // COLORREF (red in the low byte): land 9000, 5000, 3000, 2000, 1000, 500, 200, 0, -100,
  // -500 m; water 0, -50, -200, -1000, -2000, -4000, -7000, -11000 m.
  std::array<uint32_t, 18> colours{};
  int landOpacity = 255;
  int oceanOpacity = 255;
  uint32_t lineColour = 0xFFFFFF;
  int lineOpacity = 0;
  int amplify = 100;
  int nearKm = 8000;
  int farKm = 25600;
  int cameraMode = 1;
  int speed = 10;

  // A natural-looking theme for when no settings file supplies one.
  static GlobeConfig Defaults();
  // From a stored "saveconfigglobe" record (length, tag, then the 156-byte main record of
  // settings/GlobeSettingsRecord.h); none when the tag, the lengths or the record size word do
  // not fit.
  static std::optional<GlobeConfig> FromSettingsRecord(const uint8_t* data, size_t size);
};

}  // namespace globe
