#include "platform/os/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace os {
namespace {

std::string Absolute(const EnvLookup& env, const char* name) {
  const char* value = env(name);
  if (!value || value[0] != '/') return {};
  return value;
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" (shell syntax, but only
// "$HOME/" prefixes and absolute paths are defined by the format).
bool ParseUserDirLine(const std::string& line, const std::string& name, const std::string& home, std::string* out) {
  const std::string key = name + "=";
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return false;
  std::string value = line.substr(start + key.size());
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
  value = value.substr(1, value.size() - 2);
  if (value.rfind("$HOME", 0) == 0) {
    if (home.empty()) return false;
    const std::string rest = value.substr(5);
    if (!rest.empty() && rest[0] != '/') return false;
    *out = home + rest;
    return true;
  }
  if (value.empty() || value[0] != '/') return false;
  *out = value;
  return true;
}

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::string HomeFolder(const EnvLookup& env) { return Absolute(env, "HOME"); }

std::string UserDataFolder(const EnvLookup& env) {
  std::string dir = Absolute(env, "XDG_DATA_HOME");
  if (!dir.empty()) return dir;
  const std::string home = HomeFolder(env);
  return home.empty() ? std::string() : home + "/.local/share";
}

std::string UserConfigFolder(const EnvLookup& env) {
  std::string dir = Absolute(env, "XDG_CONFIG_HOME");
  if (!dir.empty()) return dir;
  const std::string home = HomeFolder(env);
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserApplicationsFolder(const EnvLookup& env) {
  const std::string data = UserDataFolder(env);
  return data.empty() ? std::string() : data + "/applications";
}

namespace {

// The folder user-dirs.dirs names for `name` (the last line wins), else $HOME/fallback.
std::string UserDirFolder(const EnvLookup& env, const std::string& name, const char* fallback) {
  const std::string home = HomeFolder(env);
  const std::string config = UserConfigFolder(env);
  std::string folder;
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line, found;
    while (std::getline(in, line)) {
      if (ParseUserDirLine(line, name, home, &found)) folder = found;
    }
  }
  if (!folder.empty()) return folder;
  return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace

std::string UserDesktopFolder(const EnvLookup& env) { return UserDirFolder(env, "XDG_DESKTOP_DIR", "Desktop"); }

std::string UserMusicFolder(const EnvLookup& env) { return UserDirFolder(env, "XDG_MUSIC_DIR", "Music"); }

std::string UserTempFolder(const EnvLookup& env) {
  std::string dir = Absolute(env, "TMPDIR");
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir.empty() || dir == "/" ? std::string("/tmp") : dir;
}

std::string PackageOf(const std::string& folder) {
  std::ifstream in((folder.empty() ? std::string(".") : folder) + "/" + kPackagedMarker);
  std::string name;
  if (!std::getline(in, name) || name.empty() || name.size() > 64) return {};
  for (char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
    if (!allowed) return {};
  }
  return name;
}

std::string UserFilePath(const std::string& startupFolder, const std::string& name, UserFile kind, bool create,
                         const EnvLookup& env) {
  const std::string folder = startupFolder.empty() ? std::string(".") : startupFolder;
  if (PackageOf(folder).empty() && access(folder.c_str(), W_OK) == 0) return name;
  std::string base;
  if (kind == UserFile::kSettings) {
    base = UserConfigFolder(env);
  } else {
    base = Absolute(env, "XDG_STATE_HOME");
    const std::string home = HomeFolder(env);
    if (base.empty() && !home.empty()) base = home + "/.local/state";
  }
  if (base.empty()) return {};
  const std::string dir = base + "/veldaris";
  if (create) {
    // Every missing level, private to the user as the XDG rules ask.
    for (size_t pos = 1; pos != std::string::npos;) {
      pos = dir.find('/', pos + 1);
      mkdir(dir.substr(0, pos).c_str(), 0700);
    }
  }
  return dir + "/" + name;
}

}  // namespace os
