#pragma once
// Factories of the real backends: Qt windows and input, the OpenGL device, and the registry
// stored in QSettings files. Callers see only the platform interfaces.
#include <memory>
#include <string>

#include "platform/gfx/GfxDevice.h"
#include "platform/os/Registry.h"
#include "platform/os/WindowSystem.h"

namespace platform {

// Starts the Qt application (once per process) and returns its window system. Windows are
// OpenGL surfaces; a WindowDesc with embedInNative renders inside that foreign X window.
// Returns null (instead of Qt aborting the process) when the X display cannot be opened.
// syncToDisplay: windows swap once per display refresh where the driver honours it (the viewer
// and the screensaver); off, they swap at once (tests, frame-rate benchmarks).
std::unique_ptr<os::WindowSystem> CreateQtWindowSystem(int& argc, char** argv, bool syncToDisplay = false);

// The OpenGL device factory over windows of CreateQtWindowSystem. Reports no adapters when no
// OpenGL context can be made (no display).
std::unique_ptr<gfx::System> CreateGlSystem(os::WindowSystem& windows);

// HKEY_CURRENT_USER in $XDG_CONFIG_HOME/Tolvane/Veldaris.conf, HKEY_LOCAL_MACHINE in
// $XDG_CONFIG_HOME/Tolvane/VeldarisMachine.conf (a user cannot write system-wide). Every change
// is written at once and atomically (temporary file + rename).
std::unique_ptr<os::RegistryBackend> CreateSettingsRegistry();

// Paints the error box into a window of CreateQtWindowSystem with 2D drawing: the window black,
// the box (clipped to the screen area, in window coordinates) in the window colour with a black
// frame, the text word-wrapped and centred in it. Does nothing for other windows.
void PaintErrorBox(os::WindowSystem& windows, gfx::WindowHandle window, const gfx::Rect& screen, const gfx::Rect& box,
                   const std::string& text);

}  // namespace platform

// The same factories at global scope, as other code may name them either way.
using platform::CreateGlSystem;
using platform::CreateQtWindowSystem;
using platform::CreateSettingsRegistry;
using platform::PaintErrorBox;
