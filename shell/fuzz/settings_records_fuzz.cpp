// The settings file from arbitrary bytes, with its two records read by the real classes: the
// globe settings with their themes and names, and the music settings with their lists. Both ways
// the program reads them: the settings sheet's container (then the sheet's theme operations), and
// the scene's container of stored records that the globe and player read at start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "globe/GlobeSettingsSource.h"
#include "globe/settings/ConfigGlobe.h"
#include "music/config/MusicConfig.h"
#include "platform/base/Random.h"
#include "resources/Settings.h"

namespace {

struct Sheet {
  globe::ConfigGlobe* globe;
  music::MusicConfigPart* music;
  CSettings settings;
  Sheet() : Sheet(std::make_unique<globe::ConfigGlobe>(), std::make_unique<music::MusicConfigPart>()) {}

 private:
  Sheet(std::unique_ptr<globe::ConfigGlobe> g, std::unique_ptr<music::MusicConfigPart> m)
      : globe(g.get()), music(m.get()), settings(std::move(g), std::move(m)) {}
};

void CheckThemes(const globe::ConfigGlobe& config) {
  // Theme 0 always exists and every named theme has its name.
  if (config.ThemeCount() < 1 || config.ThemeCount() > globe::ConfigGlobe::kMaxThemes) __builtin_trap();
  if (config.ThemeNames().size() + 1 != size_t(config.ThemeCount())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As the scene reads it at start.
  {
    CSettings stored;
    stored.LoadBytes(data, size);
    const globe::GlobeConfig globeConfig = globe::CurrentGlobeConfig(&stored);
    (void)globeConfig;
    music::MusicConfig musicConfig;
    if (stored.Music()) music::ReadMusicConfig(*stored.Music(), &musicConfig);
    (void)musicConfig.SelectedDirectories();
  }

  // As the settings sheet reads, edits and writes it.
  base::SeedRandom(1);
  Sheet sheet;
  sheet.settings.LoadBytes(data, size);
  CheckThemes(*sheet.globe);
  (void)sheet.music->Config().SelectedDirectories();
  const std::vector<unsigned char> saved = sheet.settings.SaveBytes();
  if (!saved.empty()) {
    // What the sheet writes it reads back to the same bytes.
    base::SeedRandom(1);
    Sheet again;
    again.settings.LoadBytes(saved.data(), saved.size());
    CheckThemes(*again.globe);
    base::SeedRandom(1);
    if (again.settings.SaveBytes() != saved) __builtin_trap();
  }
  // The theme operations on whatever was read.
  globe::ConfigGlobe& themes = *sheet.globe;
  const int count = themes.ThemeCount();
  themes.SelectTheme(count - 1);
  themes.SelectTheme(0);
  themes.SaveAs("");
  themes.SelectTheme(size > 0 ? data[0] % (count + 2) : 1);
  themes.DeleteCurrent();
  themes.LoadRandomTheme();
  CheckThemes(themes);
  CSettings reread;
  const std::vector<unsigned char> edited = sheet.settings.SaveBytes();
  reread.LoadBytes(edited.data(), edited.size());
  return 0;
}
