#include "globe/GlobeConfig.h"

#include <cstring>

#include "globe/settings/GlobeSettingsRecord.h"
#include "resources/Record.h"

namespace globe {
namespace {
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }
}  // namespace

GlobeConfig GlobeConfig::Defaults() {
  GlobeConfig c;
  c.flags = 3;
  c.colours = {
      Rgb(250, 250, 250), Rgb(200, 190, 180), Rgb(160, 130, 100), Rgb(170, 140, 90), Rgb(180, 160, 100),
      Rgb(150, 160, 90),  Rgb(110, 150, 80),  Rgb(70, 130, 60),   Rgb(60, 120, 60),  Rgb(50, 110, 60),
      Rgb(120, 180, 230), Rgb(90, 160, 220),  Rgb(60, 130, 210),  Rgb(40, 100, 190), Rgb(30, 80, 170),
      Rgb(20, 60, 150),   Rgb(15, 45, 120),   Rgb(10, 30, 90),
  };
  c.lineOpacity = 80;
  return c;
}

std::optional<GlobeConfig> GlobeConfig::FromSettingsRecord(const uint8_t* data, size_t size) {
  using R = GlobeSettingsRecord;
  constexpr size_t kMain = R::kRecordSize;
  record::Reader r({data, size});
  if (!r.Enter(R::kTag) || r.Length() > size) return std::nullopt;
  unsigned char main[kMain];
  if (!r.Raw(main, kMain)) return std::nullopt;
  auto word = [&](size_t at) { return base::Le32(main + at); };
  if (word(R::kRecordSizeField) != kMain) return std::nullopt;
  // Theme 0 ("random") takes one of the stored themes at every start, in the viewer and the
  // screensaver alike; a theme that is not all there leaves the main record's values.
  const int32_t themes = static_cast<int32_t>(word(R::kThemeCount));
  if (word(R::kCurrentTheme) == 0 && themes >= 2 && themes <= R::kMaxThemes) {
    const int pick = R::PickRandomTheme(themes);
    unsigned char theme[kMain];
    r.Skip(kMain * size_t(pick));
    if (r.Raw(theme, kMain)) std::memcpy(main + R::kThemeBegin, theme + R::kThemeBegin, R::kThemeEnd - R::kThemeBegin);
  }
  auto clampInt = [&](size_t at, int lo, int hi) {
    const int32_t v = static_cast<int32_t>(word(at));
    return v < lo ? lo : v > hi ? hi : v;
  };
  GlobeConfig c;
  c.flags = word(R::kFlags) & 3;
  for (int k = 0; k < 18; ++k) c.colours[k] = word(R::kColours + 4 * size_t(k)) & 0xFFFFFF;
  c.landOpacity = clampInt(R::kLandOpacity, 0, 255);
  c.oceanOpacity = clampInt(R::kOceanOpacity, 0, 255);
  c.lineColour = word(R::kLineColour) & 0xFFFFFF;
  c.lineOpacity = clampInt(R::kLineOpacity, 0, 255);
  c.amplify = clampInt(R::kAmplify, 1, 100);
  c.nearKm = clampInt(R::kNear, 0, 1000000);
  c.farKm = clampInt(R::kFar, 0, 1000000);
  c.cameraMode = clampInt(R::kCameraMode, 1, 3);
  c.speed = clampInt(R::kSpeed, 0, 100);
  return c;
}

}  // namespace globe
