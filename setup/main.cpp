// The installer program: build mode when the arguments end in "pack", then the setup dialog
// over the Qt dialog host (or, with VELDARIS_NO_DIALOGS, its default answers: Install with the
// proposed values, then Finish). Failed steps are shown in a message box and also printed to
// stderr.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dialog/HeadlessDialogHost.h"
#include "platform/os/System.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/dialogs/QtDialogHost.h"
#include "resources-data/dialogs/InstallDialogs.h"
#include "setup/Installer.h"
#include "setup/SetupDialogs.h"

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && *v != '0';
}

void Print(const std::vector<std::string>& failures) {
  for (const std::string& f : failures) std::fprintf(stderr, "setup: %s\n", f.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);
  const std::string self = os::ModulePath();

  if (setup::SelectsBuildMode(arguments)) {
    const std::string dir = self.substr(0, self.find_last_of('/'));
    std::vector<std::string> failures;
    const bool built = os::SetCurrentDirectory(dir) && setup::BuildInstaller(self, dir, &failures);
    Print(failures);
    // The project's build stops here instead of opening the dialog.
    if (EnvSet("VELDARIS_SETUP_BUILD_ONLY")) return built ? 0 : 1;
  }

  os::SetRegistryBackend(CreateSettingsRegistry());
  const install::UserPlaces places = install::UserPlacesFrom();
  std::unique_ptr<os::WindowSystem> windows;
  std::unique_ptr<dialog::DialogHost> host;
  if (EnvSet("VELDARIS_NO_DIALOGS")) {
    auto headless = std::make_unique<dialog::HeadlessDialogHost>();
    namespace res = dialog::resources;
    headless->ScriptDialog(res::kSetup, [](dialog::HeadlessDialog& d) { d.Click(res::setup_dialog::kInstall); });
    headless->ScriptDialog(res::kSetupFinished,
                           [](dialog::HeadlessDialog& d) { d.Click(res::setup_finished::kFinish); });
    host = std::move(headless);
  } else {
    windows = CreateQtWindowSystem(argc, argv);
    if (!windows) {
      std::fprintf(stderr, "setup: cannot open the display\n");
      return 0;
    }
    host = platform::CreateQtDialogHost();
  }
  std::vector<std::string> failures;
  setup::RunSetupDialog(*host, places, self, &failures);
  Print(failures);
  return 0;
}
