#pragma once
// The uninstall dialog (175): asks, runs the uninstall steps on "Uninstall" and reports
// "Uninstall finished !" with what it kept and what failed; Cancel changes nothing.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/dialog/Dialog.h"
#include "uninstall/InstallLayout.h"

namespace uninstall {

// The message for a program installed as a system package (os::PackageOf): how to remove it.
std::string PackagedRemovalText(const std::string& package);

// In a packaged installation only tells how to remove the package (returns 0). Otherwise
// returns the dialog's result: 1 after uninstalling, 0 for Cancel. The steps' failures are
// added to *failures.
intptr_t RunUninstallDialog(dialog::DialogHost& host, const install::UserPlaces& places, const std::string& modulePath,
                            pid_t waitFor, std::vector<std::string>* failures);

}  // namespace uninstall
