#pragma once
// Where the audio choosers ("Open Files", "Add Files", "Add Directory") open.
#include <string>

#include "platform/os/UserFolders.h"

namespace music {

// The user's XDG music folder when it exists, else the home folder (empty without either:
// the chooser's own choice).
std::string AudioChooserFolder(const os::EnvLookup& env = os::ProcessEnvironment());

}  // namespace music
