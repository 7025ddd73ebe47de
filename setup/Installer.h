#pragma once
// The installer's engine: the directory rule, the install steps in their order and the build
// mode. Headless: the dialogs call into it (setup/SetupDialogs.h). Steps that fail are
// skipped, as the finish dialog reports success in every case; each failure is listed in the
// report so the program can print it.
#include <string>
#include <vector>

#include "setup/AppendedArchive.h"
#include "uninstall/InstallLayout.h"

namespace setup {

// Step 2: appends "/Veldaris" unless the last component already is the product name (any case).
std::string ApplyProductDirectory(const std::string& chosen);
// The directory the dialog proposes: "installdir" when recorded, else the data folder's
// Tolvane/Veldaris.
std::string ProposedDirectory(const install::UserPlaces& places);
// Why a directory may not be installed into (empty when it may): relative paths, "." or ".."
// components, control characters, "/", the home folder and the system's folders.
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
