#pragma once
// The installer's dialogs: "setup" (directory, Browse, the three options, Install / CANCEL) and
// the finish dialog, over the engine of setup/Installer.h.
#include <string>
#include <vector>

#include "platform/dialog/Dialog.h"
#include "uninstall/InstallLayout.h"

namespace setup {

// Runs the setup dialog until it closes; returns 1 when it installed, 2 for CANCEL. Failures of
// the install steps are added to *failures.
intptr_t RunSetupDialog(dialog::DialogHost& host, const install::UserPlaces& places, const std::string& installerPath,
                        std::vector<std::string>* failures);

}  // namespace setup
