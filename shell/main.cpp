// The executable: wires the Qt window system, the OpenGL device and the settings-file registry
// into the program entry.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dialog/HeadlessDialogHost.h"
#include "platform/os/System.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/ViewerInstance.h"
#include "platform/qt/dialogs/QtDialogHost.h"
#include "resources-data/dialogs/InstallDialogs.h"
#include "shell/ModeParser.h"
#include "shell/ProgramEntry.h"
#include "shell/settings/DialogSeams.h"
#include "uninstall/UninstallDialog.h"

namespace {

// VELDARIS_FRAMES: a positive frame count, anything else means "run normally".
int AutomationFrames() {
  const char* text = std::getenv("VELDARIS_FRAMES");
  if (!text || !*text) return 0;
  char* end = nullptr;
  const long frames = std::strtol(text, &end, 10);
  if (*end != '\0' || frames <= 0 || frames > 1000000) return 0;
  return static_cast<int>(frames);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arguments = shell::JoinArguments(argc, argv);
  os::SetRegistryBackend(CreateSettingsRegistry());

  shell::EntryPlatform platform;
  const char* pacing = std::getenv("VELDARIS_PACING");
  platform.pacing = !(pacing && std::string(pacing) == "0");
  os::WindowSystem* windows = nullptr;
  platform.createWindowSystem = [&]() -> std::unique_ptr<os::WindowSystem> {
    auto created = CreateQtWindowSystem(argc, argv, platform.pacing);
    windows = created.get();
    return created;
  };
  platform.createGraphics = [&]() -> std::unique_ptr<gfx::System> {
    return windows ? CreateGlSystem(*windows) : nullptr;
  };
  platform.hooks.paintErrorBox = [&](gfx::WindowHandle window, const shell::ErrorBoxPaint& paint) {
    if (windows) PaintErrorBox(*windows, window, paint.screen, paint.box, paint.text);
  };
  // Made with the first dialog, once the window system has started Qt.
  std::unique_ptr<dialog::DialogHost> dialogs;
  auto dialogHost = [&]() -> dialog::DialogHost& {
    if (!dialogs) dialogs = platform::CreateQtDialogHost();
    return *dialogs;
  };
  shell::FillDialogSeams(platform.hooks, dialogHost);
  platform.hooks.uninstallDialog = [&](os::WindowSystem&) {
    // VELDARIS_NO_DIALOGS answers "Uninstall" (and the message box) without showing anything.
    const char* noDialogs = std::getenv("VELDARIS_NO_DIALOGS");
    dialog::HeadlessDialogHost headless;
    headless.ScriptDialog(dialog::resources::kUninstall,
                          [](dialog::HeadlessDialog& d) { d.Click(dialog::resources::uninstall_dialog::kUninstall); });
    std::vector<std::string> failures;
    uninstall::RunUninstallDialog(noDialogs && *noDialogs && *noDialogs != '0' ? headless : dialogHost(),
                                  install::UserPlacesFrom(), os::ModulePath(), getpid(), &failures);
    // The dialog reports success whatever happened; what failed goes to stderr.
    for (const std::string& failure : failures) std::fprintf(stderr, "uninstall: %s\n", failure.c_str());
  };
  platform.claimViewer = [] { return platform::ClaimViewerInstance(); };
  platform.hostWindowEnv = std::getenv("XSCREENSAVER_WINDOW");
  platform.automationFrames = AutomationFrames();
  if (const char* shot = std::getenv("VELDARIS_SCREENSHOT")) platform.screenshotPath = shot;
  platform.initialView = ParseViewPlacement(std::getenv("VELDARIS_VIEW"));
  if (const char* terrain = std::getenv("VELDARIS_TERRAIN")) platform.terrainEngine = std::string(terrain) != "0";

  return shell::ProgramMain(os::ModulePath(), arguments, std::move(platform));
}
