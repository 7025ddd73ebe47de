#pragma once
// Entry points the shell calls into parts of the program that are built elsewhere (dialogs,
// the uninstaller, the error-box painter). The program entry is given them with its platform
// and hands them to the application object; an unset hook means the feature is absent and the
// shell carries on as when a system library is missing.
#include <functional>
#include <string>

#include "platform/gfx/GfxTypes.h"

namespace os {
class WindowSystem;
}

namespace shell {

class CSaverShell;

// One monitor's share of the error display, in the window's own coordinates.
struct ErrorBoxPaint {
  gfx::Rect screen;  // the monitor's screen area (painted black outside the box)
  gfx::Rect box;     // the message box (window colour, black frame)
  std::string text;  // word-wrapped and centred in the box
};

struct ShellHooks {
  // The uninstall dialog, opened by a lower-case 'u' in the arguments.
  std::function<void(os::WindowSystem&)> uninstallDialog;
  // The settings property sheet of Config mode (loads the settings file, shows the globe and
  // music pages, writes the file on OK).
  std::function<void(os::WindowSystem&)> settingsSheet;
  // The modal "Display Settings" dialog: edits the shell's adapter records in memory.
  std::function<void(CSaverShell&, gfx::WindowHandle owner)> displaySettingsDialog;
  // The screensaver password changer; only consulted when the system has one.
  std::function<void(gfx::WindowHandle parent)> changePassword;
  // The screensaver password verifier: non-zero when the password was accepted.
  std::function<int(gfx::WindowHandle owner)> verifyPassword;
  // Paints the error box into a window with the platform's 2D drawing.
  std::function<void(gfx::WindowHandle window, const ErrorBoxPaint& paint)> paintErrorBox;
};

}  // namespace shell
