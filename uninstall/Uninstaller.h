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
  std::vector<std::string> kept;  // the user's files left in place on purpose, one line each
  std::string script;             // the self-delete script, empty when none was made
  bool scriptStarted = false;
};

// modulePath: the running program. waitFor: the process the script waits for before deleting
// the program (the uninstaller's own process in the program).
UninstallReport RunUninstall(const install::UserPlaces& places, const std::string& modulePath, pid_t waitFor);

// Step 4's companion to the screensaver copy: xscreensaver's programs list (places.xscreensaverConfig)
// without the installer's entry for the copy. Returns whether the list was changed.
bool UnregisterScreensaver(const install::UserPlaces& places, std::vector<std::string>* failures);
// The list text without the entry for `command`: undoes the installer's insertion exactly when
// the file still has it as written, otherwise drops the one list line running `command`.
std::string WithoutScreensaverEntry(const std::string& config, const std::string& command);

// The finish message: "Uninstall finished !", then what was kept and what failed.
std::string FinishText(const UninstallReport& report);

// The script's text: waits for `waitFor` to end (at most waitSeconds), deletes `program`
// (trying for at most removeSeconds), removes those of `folders` that are empty by then (in
// the order given), then itself. It never runs for longer than both bounds.
std::string SelfDeleteScriptText(const std::string& program, pid_t waitFor,
                                 const std::vector<std::string>& folders = {}, int waitSeconds = 120,
                                 int removeSeconds = 10);
// Quotes a path for /bin/sh.
std::string ShellQuote(const std::string& text);

}  // namespace uninstall
