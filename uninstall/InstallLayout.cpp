#include "uninstall/InstallLayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace install {

std::string ProductKey() { return std::string("Software\\") + kMakerName + "\\" + kProductName; }

std::string UninstallKey() {
  return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + kProductName;
}

UserPlaces UserPlacesFrom(const os::EnvLookup& env) {
  UserPlaces places;
  places.home = os::HomeFolder(env);
  places.programs = os::UserApplicationsFolder(env);
  places.desktop = os::UserDesktopFolder(env);
  const std::string data = os::UserDataFolder(env);
  places.data = data;
  places.screensavers = data.empty() ? std::string() : data + "/screensavers";
  places.temp = os::UserTempFolder(env);
  places.xscreensaverConfig = places.home.empty() ? std::string() : places.home + "/.xscreensaver";
  // Where platform/qt/SettingsRegistry keeps the registry.
  const std::string config = os::UserConfigFolder(env);
  if (!config.empty()) {
    places.registryFolder = config + "/" + kMakerName;
    places.registryFiles = {places.registryFolder + "/" + kProductName + ".conf",
                            places.registryFolder + "/" + kProductName + "Machine.conf"};
  }
  return places;
}

std::string ProgramsSubfolder(const UserPlaces& places) { return places.programs + "/" + kProductName; }

std::string ScreensaverCommand(const std::string& screensaverFile) {
  std::string quoted = "'";
  for (char c : screensaverFile) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "' -root";
}

std::string ScreensaverListLine(const std::string& command) {
  return std::string("  \"") + kProductName + "\"  " + command + " \\n\\\n";
}

std::vector<LinkPlace> InstallerLinks(const UserPlaces& places, const std::string& installDir, bool startMenu,
                                      bool desktop) {
  const std::string product = kProductName;
  const std::string exe = installDir + "/" + kExecutableName;
  const std::string sub = ProgramsSubfolder(places);
  auto start = [&](const std::string& folder) {
    return LinkPlace{folder + "/" + product + kLinkExtension, exe, " /t", installDir, "start " + product, product};
  };
  std::vector<LinkPlace> links;
  links.push_back(start(installDir));
  if (startMenu) {
    links.push_back(start(sub));
    links.push_back({sub + "/settings" + kLinkExtension, exe, " /c", installDir, "configure " + product, "settings"});
    links.push_back({sub + "/uninstall " + product + kLinkExtension, exe, " /uninstall", installDir,
                     "uninstall " + product, "uninstall " + product});
    links.push_back({sub + "/Read Me" + kLinkExtension, installDir + "/readme.htm", "", "", "Read Me", "Read Me"});
  }
  if (desktop) links.push_back(start(places.desktop));
  return links;
}

std::vector<std::string> UninstallerLinkFiles(const UserPlaces& places) {
  const std::string product = kProductName;
  const std::string sub = ProgramsSubfolder(places);
  return {places.desktop + "/" + product + kLinkExtension, sub + "/" + product + kLinkExtension,
          sub + "/settings" + kLinkExtension, sub + "/uninstall " + product + kLinkExtension,
          sub + "/Read Me" + kLinkExtension};
}

bool Manifest::HasFile(const std::string& name) const {
  return std::find(files.begin(), files.end(), name) != files.end();
}
bool Manifest::HasDir(const std::string& path) const { return std::find(dirs.begin(), dirs.end(), path) != dirs.end(); }
void Manifest::AddFile(const std::string& name) {
  if (!HasFile(name)) files.push_back(name);
}
void Manifest::AddDir(const std::string& path) {
  if (!HasDir(path)) dirs.push_back(path);
}

Manifest ReadManifest(const std::string& installDir) {
  Manifest manifest;
  // The manifest decides what gets deleted: a link planted in its place is not read.
  const int fd = open((installDir + "/" + kManifestName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return manifest;
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20)) text.append(buffer, size_t(n));
  close(fd);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("file ", 0) == 0) {
      const std::string name = line.substr(5);
      // Only plain names directly in the folder.
      if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos) manifest.AddFile(name);
    } else if (line.rfind("dir ", 0) == 0) {
      const std::string dir = line.substr(4);
      if (!dir.empty() && dir[0] == '/' && dir.find("/../") == std::string::npos) manifest.AddDir(dir);
    }
  }
  return manifest;
}

bool WriteManifest(const std::string& installDir, const Manifest& manifest) {
  std::string text;
  for (const auto& f : manifest.files) text += "file " + f + "\n";
  for (const auto& d : manifest.dirs) text += "dir " + d + "\n";
  const int fd =
      open((installDir + "/" + kManifestName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  return close(fd) == 0 && ok;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentFolder(const std::string& path) {
  const std::string p = WithoutTrailingSlash(path);
  const size_t cut = p.find_last_of('/');
  if (cut == std::string::npos) return std::string();
  return cut == 0 ? std::string("/") : p.substr(0, cut);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

ConfigRead ReadXscreensaverConfig(const std::string& path, std::string* text) {
  text->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ConfigRead::kMissing : ConfigRead::kUnreadable;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ConfigRead::kUnreadable;
  }
  char buffer[8192];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, size_t(n));
  close(fd);
  return n == 0 ? ConfigRead::kRead : ConfigRead::kUnreadable;
}

bool ReplaceXscreensaverConfig(const std::string& path, const std::string& text, std::vector<std::string>* failures) {
  std::string target = path;
  mode_t mode = 0644;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char* real = realpath(path.c_str(), nullptr);
      if (!real) {
        failures->push_back("left alone: " + path + " is a link to nothing (" + std::strerror(errno) + ")");
        return false;
      }
      target = real;
      std::free(real);
      if (stat(target.c_str(), &st) != 0) st = {};
    }
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  }
  std::string temp = target + ".veldaris-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    failures->push_back("cannot write beside " + target + ": " + std::strerror(errno));
    return false;
  }
  const bool written =
      write(fd, text.data(), text.size()) == ssize_t(text.size()) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (close(fd) != 0 || !written || std::rename(temp.c_str(), target.c_str()) != 0) {
    failures->push_back("cannot replace " + target + ": " + std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace install
