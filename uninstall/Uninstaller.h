#pragma once
// The uninstall steps, headless: registry keys, menu and desktop entries, the installed files
// and the screensaver copy, then a script that removes the running program after it has
// ended. Only what the installer recorded in its manifest is deleted.
#include <sys/types.h>

#include <string>
#include <vector>

#include "uninstall/InstallLayout.h"

namespace uninstall {

struct UninstallReport {
  std::string installDir;  // "installdir" as read, empty without the product key
  std::vector<std::string> failures;
  std::string script;  // the self-delete script, empty when none was made
  bool scriptStarted = false;
};

// modulePath: the running program. waitFor: the process the script waits for before deleting
// the program (the uninstaller's own process in the program).
UninstallReport RunUninstall(const install::UserPlaces& places, const std::string& modulePath, pid_t waitFor);

// The script's text: waits for `waitFor` to end, deletes `program`, then itself.
std::string SelfDeleteScriptText(const std::string& program, pid_t waitFor);
// Quotes a path for /bin/sh.
std::string ShellQuote(const std::string& text);

}  // namespace uninstall
