#pragma once
// What the installer puts where and what the uninstaller takes away again: the product's
// names, the registry keys, the user's folders on Linux and the installed-files manifest.
// The installer (setup/) and the uninstall mode share this one description.
#include <string>
#include <vector>

#include "platform/os/UserFolders.h"

namespace install {

inline constexpr const char* kProductName = "Veldaris";
inline constexpr const char* kMakerName = "Tolvane";
inline constexpr const char* kDisplayName = "Veldaris v1.2";
// The Linux forms of "%s.exe" and "%s.scr": the program as built, and its screensaver copy.
inline constexpr const char* kExecutableName = "veldaris";
inline constexpr const char* kScreensaverFileName = "veldaris.scr";
// Menu and desktop entries take the place of shell links.
inline constexpr const char* kLinkExtension = ".desktop";
// Kept in the installation folder: the files and folders this installer created there.
inline constexpr const char* kManifestName = ".installed-files";

std::string ProductKey();    // "Software\Tolvane\Veldaris" under the current user
std::string UninstallKey();  // the software list's entry under the local machine

// The user's folders the installer writes into.
struct UserPlaces {
  std::string home;
  std::string data;                // the user's data folder (the default installation goes in it)
  std::string programs;            // the applications folder (the product's submenu folder goes in it)
  std::string desktop;             // the desktop folder
  std::string screensavers;        // per-user folder for screensaver programs
  std::string temp;                // where the uninstaller's self-delete script is made
  std::string xscreensaverConfig;  // ~/.xscreensaver
  // The registry's files (the Qt settings store) and their folder: removed by the uninstaller
  // once nothing is left in them.
  std::vector<std::string> registryFiles;
  std::string registryFolder;
};
UserPlaces UserPlacesFrom(const os::EnvLookup& env = os::ProcessEnvironment());

// programs + "/" + product name: the submenu folder.
std::string ProgramsSubfolder(const UserPlaces& places);

// The screensaver copy in xscreensaver's programs list: its command, and the line the installer
// adds for it (the uninstaller removes that line again).
std::string ScreensaverCommand(const std::string& screensaverFile);
// Reads the xscreensaver configuration. Unreadable (a folder, no permission, a read error) is
// told apart from missing: such a file is never replaced.
enum class ConfigRead { kMissing, kRead, kUnreadable };
ConfigRead ReadXscreensaverConfig(const std::string& path, std::string* text);
// Replaces the xscreensaver configuration with `text`. A link is followed: the file it names is
// replaced, through a temporary beside that file with its permissions, so a failed write keeps
// the old file and the link stays a link. Failures are noted.
bool ReplaceXscreensaverConfig(const std::string& path, const std::string& text, std::vector<std::string>* failures);
std::string ScreensaverListLine(const std::string& command);

// One menu or desktop entry of the installer.
struct LinkPlace {
  std::string path;        // the entry file
  std::string target;      // program or document
  std::string arguments;   // " /t", " /c", " /uninstall" or empty
  std::string workingDir;  // empty for the read-me document
  std::string description;
  std::string name;  // shown in menus
};
// The links of the installer, in its order, for the chosen options. The link in the
// installation folder and the submenu folder exist whatever the options say.
std::vector<LinkPlace> InstallerLinks(const UserPlaces& places, const std::string& installDir, bool startMenu,
                                      bool desktop);
// Every link file the uninstaller removes (all options on).
std::vector<std::string> UninstallerLinkFiles(const UserPlaces& places);

// Manifest: plain file names created directly in the installation folder and absolute
// folders the installer created (one per line, "file " or "dir " first).
struct Manifest {
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  bool HasFile(const std::string& name) const;
  bool HasDir(const std::string& path) const;
  void AddFile(const std::string& name);
  void AddDir(const std::string& path);
};
Manifest ReadManifest(const std::string& installDir);
bool WriteManifest(const std::string& installDir, const Manifest& manifest);

// "a/b/" -> "a/b"; "/" stays.
std::string WithoutTrailingSlash(std::string path);
// The path with its last component removed ("/a/b" -> "/a", "/a" -> "/").
std::string ParentFolder(const std::string& path);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

}  // namespace install
