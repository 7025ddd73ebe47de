#pragma once
// The installer's engine: the directory rule, the install steps in their order and the build
// mode. Headless: the dialogs call into it (setup/SetupDialogs.h). Steps that fail are
// skipped and listed in the report; the dialog shows them instead of the finish dialog.
#include <string>
#include <vector>

#include "setup/AppendedArchive.h"
#include "uninstall/InstallLayout.h"

namespace setup {

// Step 2: appends "/Veldaris" unless the last component already is the product name (any case).
std::string ApplyProductDirectory(const std::string& chosen);
// The directory the dialog proposes: "installdir" when recorded, else the data folder's
// Tolvane/Veldaris; empty without a home folder.
std::string ProposedDirectory(const install::UserPlaces& places);
// "~" and "~/..." typed by the user, in the home folder (unchanged without one).
std::string ExpandHome(const std::string& typed, const std::string& home);
// Why a directory may not be installed into (empty when it may): no home folder, relative
// paths, "." or ".." components, control characters, "/" and the folders directly in it, the
// home folder and the system's folders.
std::string RefusalReason(const std::string& dir, const std::string& home);

struct InstallChoice {
  std::string directory;  // as typed; the product rule is applied by Install
  bool startMenu = true;
  bool desktop = true;
  bool screensaver = true;
};

struct InstallReport {
  std::string installDir;
  std::vector<std::string> failures;  // one line per skipped step
  bool refused = false;               // the directory was refused: nothing was written
  std::string screensaverFile;        // written copy, or empty
};

// Steps 1-8 (and the archive extraction) with the archive carried by `installerPath`.
InstallReport Install(const InstallChoice& choice, const install::UserPlaces& places, const std::string& installerPath);

// Step 10: offers the screensaver copy to xscreensaver (its programs list in
// places.xscreensaverConfig) when the program `xscreensaver` is on PATH. Returns whether the
// list was changed.
bool RegisterScreensaver(const install::UserPlaces& places, const std::string& screensaverFile,
                         std::vector<std::string>* failures);
// The programs-list text with the entry for `command` first (unchanged when present).
std::string WithScreensaverEntry(const std::string& config, const std::string& command);

// The text of a menu/desktop entry for one link.
std::string DesktopEntryText(const install::LinkPlace& link);
// Quotes one Exec argument by the desktop entry rules (before the file's own escaping).
std::string QuoteExecArgument(const std::string& argument);

// Build mode: the argument text ends with "pack" ("p" lower-case, the rest in any case).
bool SelectsBuildMode(const std::string& arguments);
// Builds "test.exe" in `programDir` from the image of `programPath` and the tree of the one
// subdirectory of `programDir` (an archive with no entries unless there is exactly one).
bool BuildInstaller(const std::string& programPath, const std::string& programDir, std::vector<std::string>* failures);

}  // namespace setup
