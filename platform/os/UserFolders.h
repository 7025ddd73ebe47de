#pragma once
// The user's folders by the XDG base-directory and user-dirs rules. Each function takes the
// environment lookup so tests can answer from a table; the defaults read the process
// environment.
#include <functional>
#include <string>

namespace os {

using EnvLookup = std::function<const char*(const char*)>;
EnvLookup ProcessEnvironment();

// $HOME (empty when unset).
std::string HomeFolder(const EnvLookup& env = ProcessEnvironment());
// $XDG_DATA_HOME when absolute, else $HOME/.local/share.
std::string UserDataFolder(const EnvLookup& env = ProcessEnvironment());
// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
std::string UserConfigFolder(const EnvLookup& env = ProcessEnvironment());
// The data folder + "/applications": where per-user menu entries live.
std::string UserApplicationsFolder(const EnvLookup& env = ProcessEnvironment());
// XDG_DESKTOP_DIR from the config folder's user-dirs.dirs ("$HOME/..." or an absolute path),
// else $HOME/Desktop.
std::string UserDesktopFolder(const EnvLookup& env = ProcessEnvironment());
// XDG_MUSIC_DIR the same way, else $HOME/Music (which need not exist).
std::string UserMusicFolder(const EnvLookup& env = ProcessEnvironment());
// $TMPDIR when it is an absolute folder other than "/", else "/tmp".
std::string UserTempFolder(const EnvLookup& env = ProcessEnvironment());

// The file that marks a folder as a system package's installation; it holds the package name.
inline constexpr const char* kPackagedMarker = "packaged";
// The package name when `folder` is a packaged installation, else empty.
std::string PackageOf(const std::string& folder);

// Where the program keeps one of its own files. Normally `name` itself, relative to the
// startup folder, which is current when the file is used. When that folder is a packaged
// installation or cannot be written, the user's folder instead: settings under
// $XDG_CONFIG_HOME/veldaris, the scene state under $XDG_STATE_HOME (else ~/.local/state)
// /veldaris; the folder is made when `create`. Empty when there is no such folder either.
enum class UserFile { kSettings, kState };
std::string UserFilePath(const std::string& startupFolder, const std::string& name, UserFile kind, bool create,
                         const EnvLookup& env = ProcessEnvironment());

}  // namespace os
