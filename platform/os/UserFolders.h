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

}  // namespace os
