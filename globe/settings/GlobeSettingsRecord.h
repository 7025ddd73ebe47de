#pragma once
// The stored layout of the globe settings record ("saveconfigglobe"), the one description both
// its editor (ConfigGlobe, the settings sheet) and its reader at globe start (GlobeConfig) use.
#include <cstddef>
#include <cstdint>

#include "platform/base/Random.h"

namespace globe {

struct GlobeSettingsRecord {
  static constexpr const char* kTag = "saveconfigglobe";
  // The main record and every theme's record.
  static constexpr uint32_t kRecordSize = 156;
  // A theme is bytes kThemeBegin..kThemeEnd-1 of a record.
  static constexpr size_t kThemeBegin = 12;
  static constexpr size_t kThemeEnd = 140;

  // Offsets of the record's 32-bit little-endian fields.
  enum Field : size_t {
    kRecordSizeField = 4,
    kState = 8,
    kReservedSwitch = 12,
    kFlags = 16,
    kColours = 20,  // 18 COLORREFs
    kLandOpacity = 92,
    kOceanOpacity = 96,
    kConstantOne = 100,
    kLineColour = 104,
    kLineOpacity = 108,
    kAmplify = 112,
    kNear = 124,
    kFar = 128,
    kCameraMode = 132,
    kSpeed = 136,
    kThemeCount = 140,
    kCurrentTheme = 144,
  };
  static constexpr int kMaxThemes = 100;

  // Theme 0 is "random": the theme 1..count-1 it stands for this time (count >= 2).
  static int PickRandomTheme(int count) { return ((base::NextRandom() * (count - 1)) >> 15) + 1; }
};

}  // namespace globe
