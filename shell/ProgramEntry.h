#pragma once
// The program's entry: the early argument scan, the graphics probe, then one run mode of the
// application object. Always returns exit code 0.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/GfxDevice.h"
#include "platform/os/WindowSystem.h"
#include "scene/ViewPlacement.h"
#include "shell/ShellHooks.h"

namespace shell {

struct EntryPlatform {
  // Made on first need, so the early exits open no window system at all.
  std::function<std::unique_ptr<os::WindowSystem>()> createWindowSystem;
  std::function<std::unique_ptr<gfx::System>()> createGraphics;
  // Probes a system library by name; unset means os::LibraryAvailable.
  std::function<bool(const std::string&)> libraryAvailable;
  // Handed to the application object; the uninstall dialog is opened from here.
  ShellHooks hooks;
  // Value of XSCREENSAVER_WINDOW, or null.
  const char* hostWindowEnv = nullptr;
  // Viewer mode, once the window system runs: false when a viewer already runs on this display
  // (it was brought to the front and this start ends). Unset: no check.
  std::function<bool()> claimViewer;
  // Automation: frames to draw before closing (0 = run normally) and the screenshot path.
  int automationFrames = 0;
  std::string screenshotPath;
  // Automation: where the camera starts (VELDARIS_VIEW).
  std::optional<ViewPlacement> initialView;
  // The globe's surface from the terrain engine; VELDARIS_TERRAIN=0 draws the sphere patches
  // (for comparisons).
  bool terrainEngine = true;
  // Frames paced to the display, an idle picture drawn only when it changes; VELDARIS_PACING=0
  // draws as fast as it can (frame-rate benchmarks).
  bool pacing = true;
};

inline constexpr const char* kNoGraphicsText =
    "At least DirectX 8.0 is required to run this program,please install the latest DirectX,you can get it free "
    "from most download sites";

// arguments: the command line without the program name; programPath: the executable.
int ProgramMain(const std::string& programPath, const std::string& arguments, EntryPlatform platform);

}  // namespace shell
