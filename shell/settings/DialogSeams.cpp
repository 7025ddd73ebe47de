#include "shell/settings/DialogSeams.h"

#include "shell/EarthApp.h"
#include "shell/settings/DisplaySettingsDialog.h"
#include "shell/settings/SettingsSheet.h"

namespace shell {

void FillDialogSeams(ShellHooks& hooks, std::function<dialog::DialogHost&()> host) {
  hooks.settingsSheet = [host](os::WindowSystem& windows) {
    // The globe page's button goes through the application, which owns the adapter records.
    RunSettingsSheet(host(), windows, [](dialog::WindowHandle owner) { SaverSettingsCommand(owner, 0); });
  };
  hooks.displaySettingsDialog = [host](CSaverShell& saver, gfx::WindowHandle owner) {
    ShowDisplaySettings(host(), saver, owner);
  };
}

}  // namespace shell
