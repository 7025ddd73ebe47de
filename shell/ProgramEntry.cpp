#include "shell/ProgramEntry.h"

#include "platform/base/StartupDirectory.h"
#include "platform/os/System.h"
#include "shell/EarthApp.h"
#include "shell/ModeParser.h"

namespace shell {
namespace {

void RecordStartupPaths() {
  base::SetStartupDirectory(os::GetCurrentDirectory());
  const std::string module = os::ModulePath();
  const size_t cut = module.find_last_of("/\\");
  base::SetModuleDirectory(cut == std::string::npos ? std::string() : module.substr(0, cut));
}

}  // namespace

int ProgramMain(const std::string& programPath, const std::string& arguments, EntryPlatform platform) {
  RecordStartupPaths();

  const EntryAction action = ScanEntryArguments(arguments);
  if (action == EntryAction::Exit) return 0;

  std::unique_ptr<os::WindowSystem> windows = platform.createWindowSystem ? platform.createWindowSystem() : nullptr;
  if (!windows) return 0;

  if (action == EntryAction::Uninstall) {
    if (platform.hooks.uninstallDialog) platform.hooks.uninstallDialog(*windows);
    return 0;
  }
  // A second viewer brings the first to the front instead of running beside it (both would
  // play the music and write the same state file).
  if (platform.claimViewer && ParseMode(FullCommandLine(programPath, arguments)).mode == RunMode::Viewer &&
      !platform.claimViewer())
    return 0;

  const bool graphicsLibrary =
      platform.libraryAvailable ? platform.libraryAvailable("D3D8.DLL") : os::LibraryAvailable("D3D8.DLL");
  if (!graphicsLibrary) {
    windows->MessageBox(0, kNoGraphicsText, "dx", os::MB_OK);
    return 0;
  }

  ShellPlatform shellPlatform;
  shellPlatform.windows = windows.get();
  shellPlatform.createGraphics = platform.createGraphics;
  shellPlatform.hostWindow = HostWindowFromArguments(arguments, platform.hostWindowEnv);
  shellPlatform.hooks = std::move(platform.hooks);
  {
    CEarthApp app(std::move(shellPlatform));
    if (platform.automationFrames > 0) app.SetAutomation(platform.automationFrames, platform.screenshotPath);
    if (platform.initialView) app.SetInitialView(*platform.initialView);
    app.SetTerrainEngine(platform.terrainEngine);
    app.SetPacing(platform.pacing);
    const HResult hr = app.Create(FullCommandLine(programPath, arguments));
    if (gfx::Failed(hr)) {
      char text[400];
      app.ErrorText(hr, text, sizeof text);
      windows->MessageBox(0, text, app.Title(), os::MB_OK | os::MB_ICONERROR);
      return 0;
    }
    app.Run();
  }
  return 0;
}

}  // namespace shell
