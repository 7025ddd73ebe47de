#include "shell/settings/SettingsSheet.h"

#include <memory>

#include "globe/settings/ConfigGlobe.h"
#include "globe/settings/ConfigGlobePage.h"
#include "music/config/MusicConfig.h"
#include "music/config/MusicConfigPage.h"
#include "resources-data/DefaultResources.h"
#include "resources-data/dialogs/DialogResources.h"
#include "resources/Settings.h"

namespace shell {

int RunSettingsSheet(dialog::DialogHost& host, os::WindowSystem& windows,
                     std::function<void(dialog::WindowHandle)> displaySettings) {
  // Separate from the scene's container: in Config mode no scene exists.
  auto globePart = std::make_unique<globe::ConfigGlobe>();
  auto musicPart = std::make_unique<music::MusicConfigPart>();
  globe::ConfigGlobe& globeConfig = *globePart;
  music::MusicConfig& musicConfig = musicPart->Config();
  CSettings settings(std::move(globePart), std::move(musicPart));
  // The compiled-in defaults first: a damaged file then leaves them in place of what it lacks.
  rcdata::Resource defaults;
  if (rcdata::Find(CSettings::kFileName, &defaults)) settings.LoadBytes(defaults.data, defaults.size);
  settings.Load();

  globe::ConfigGlobePage globePage(globeConfig, host, std::move(displaySettings));
  music::MusicConfigPage musicPage(musicConfig, host, windows);

  dialog::PropertySheet sheet;
  sheet.caption = kSettingsSheetCaption;
  sheet.applyButton = false;
  sheet.pages = {{dialog::resources::Find(dialog::resources::kGlobePage), globePage.Procedure()},
                 {dialog::resources::Find(dialog::resources::kMusicPage), musicPage.Procedure()}};
  const int result = host.RunPropertySheet(sheet);
  if (result > 0) settings.Write();
  return result;
}

}  // namespace shell
