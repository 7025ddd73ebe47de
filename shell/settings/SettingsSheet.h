#pragma once
// The settings property sheet of Config mode: its own settings container loaded from the
// settings file, the globe page and the music page, and the file written on OK only.
#include <functional>

#include "platform/dialog/Dialog.h"
#include "platform/os/WindowSystem.h"

namespace shell {

// Product name in the caption format "%s Settings".
inline constexpr const char* kSettingsSheetCaption = "Veldaris Settings";

// Shows the sheet; returns its result (positive: OK, the file was written). displaySettings is
// the globe page's "Display Settings for scrsaver" button.
int RunSettingsSheet(dialog::DialogHost& host, os::WindowSystem& windows,
                     std::function<void(dialog::WindowHandle owner)> displaySettings);

}  // namespace shell
