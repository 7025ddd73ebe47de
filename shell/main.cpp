// The executable: wires the Qt window system, the OpenGL device and the settings-file registry
// into the program entry.
#include <cstdlib>
#include <string>

#include "platform/os/System.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/dialogs/QtDialogHost.h"
#include "shell/ModeParser.h"
#include "shell/ProgramEntry.h"
#include "shell/settings/DialogSeams.h"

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
  os::WindowSystem* windows = nullptr;
  platform.createWindowSystem = [&]() -> std::unique_ptr<os::WindowSystem> {
    auto created = CreateQtWindowSystem(argc, argv);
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
  platform.hostWindowEnv = std::getenv("XSCREENSAVER_WINDOW");
  platform.automationFrames = AutomationFrames();
  if (const char* shot = std::getenv("VELDARIS_SCREENSHOT")) platform.screenshotPath = shot;
  platform.initialView = ParseViewPlacement(std::getenv("VELDARIS_VIEW"));

  return shell::ProgramMain(os::ModulePath(), arguments, std::move(platform));
}
