#include "uninstall/Uninstaller.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/os/Registry.h"

namespace uninstall {
namespace {

using install::kExecutableName;

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Removes a file (or a link, never what it points at); a missing file is no failure.
void RemoveFile(const std::string& path, std::vector<std::string>* failures) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    failures->push_back("not removed (a folder): " + path);
    return;
  }
  if (unlink(path.c_str()) != 0) failures->push_back(Errno("cannot remove " + path));
}

// Step 4.1: the files the installer created directly in the folder, except the program.
void RemoveInstalledFiles(int dirFd, const install::Manifest& manifest, std::vector<std::string>* failures) {
  const int listFd = dup(dirFd);
  DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
  if (!dir) {
    if (listFd >= 0) close(listFd);
    failures->push_back(Errno("cannot list the installation folder"));
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) names.push_back(e->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    if (name == kExecutableName || !manifest.HasFile(name)) continue;
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlinkat(dirFd, name.c_str(), 0) != 0) failures->push_back(Errno("cannot remove " + name));
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A settings file left with nothing in it.
void RemoveIfBlank(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 4096) return;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || text.find_first_not_of(" \t\r\n") != std::string::npos) return;
  unlink(path.c_str());
}

bool StartDetached(const std::string& script) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // A grandchild in its own session, so the script outlives the program and never becomes
    // its zombie.
    setsid();
    if (fork() != 0) _exit(0);
    setpriority(PRIO_PROCESS, 0, 19);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    if (chdir("/") != 0) _exit(1);
    execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the "programs:" resource starts (at the beginning of a line), or npos.
size_t FindProgramsList(const std::string& config) {
  for (size_t pos = 0; (pos = config.find("programs:", pos)) != std::string::npos; pos += 9) {
    if (pos == 0 || config[pos - 1] == '\n') return pos;
  }
  return std::string::npos;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The command of one programs-list line as xscreensaver writes it: an optional "-" (disabled),
// an optional quoted name, the command, then the "\n\" continuation.
std::string ListLineCommand(std::string line) {
  line = Trimmed(line);
  if (line.size() >= 1 && line.back() == '\\') line = Trimmed(line.substr(0, line.size() - 1));
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\\n") == 0) line = Trimmed(line.substr(0, line.size() - 2));
  if (!line.empty() && line[0] == '-') line = Trimmed(line.substr(1));
  const std::string name = std::string("\"") + install::kProductName + "\"";
  if (line.rfind(name, 0) == 0) line = Trimmed(line.substr(name.size()));
  return line;
}

}  // namespace

std::string WithoutScreensaverEntry(const std::string& config, const std::string& command) {
  const size_t list = FindProgramsList(config);
  if (list == std::string::npos) return config;
  const size_t after = list + 9;
  const std::string inserted = "\t\\\n" + install::ScreensaverListLine(command);
  if (config.compare(after, inserted.size(), inserted) == 0) {
    std::string out = config.substr(0, after) + config.substr(after + inserted.size());
    // A list the installer appended holds nothing now: it goes too.
    if (out.size() == after + 1 && out[after] == '\n') out.erase(list);
    return out;
  }
  // Rewritten since: the list runs while its lines end in a backslash.
  size_t start = config.find('\n', list);
  while (start != std::string::npos && start > 0 && config[start - 1] == '\\') {
    const size_t lineStart = start + 1;
    size_t end = config.find('\n', lineStart);
    const size_t lineEnd = end == std::string::npos ? config.size() : end;
    if (ListLineCommand(config.substr(lineStart, lineEnd - lineStart)) == command)
      return config.substr(0, lineStart) + (end == std::string::npos ? std::string() : config.substr(end + 1));
    start = end;
  }
  return config;
}

bool UnregisterScreensaver(const install::UserPlaces& places, std::vector<std::string>* failures) {
  if (places.xscreensaverConfig.empty() || places.screensavers.empty()) return false;
  std::string config;
  switch (install::ReadXscreensaverConfig(places.xscreensaverConfig, &config)) {
    case install::ConfigRead::kMissing:
      return false;
    case install::ConfigRead::kUnreadable:
      failures->push_back("left alone: " + places.xscreensaverConfig +
                          " cannot be read; remove Veldaris from xscreensaver's list yourself");
      return false;
    case install::ConfigRead::kRead:
      break;
  }
  const std::string command = install::ScreensaverCommand(places.screensavers + "/" + install::kScreensaverFileName);
  const std::string updated = WithoutScreensaverEntry(config, command);
  if (updated == config) return false;
  return install::ReplaceXscreensaverConfig(places.xscreensaverConfig, updated, failures);
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string FinishText(const UninstallReport& report) {
  std::string text = "Uninstall finished !";
  if (!report.kept.empty() || !report.failures.empty()) text += "\n";
  for (const std::string& line : report.kept) text += "\n" + line;
  for (const std::string& line : report.failures) text += "\n" + line;
  return text;
}

std::string SelfDeleteScriptText(const std::string& program, pid_t waitFor, const std::vector<std::string>& folders,
                                 int waitSeconds, int removeSeconds) {
  const std::string quoted = ShellQuote(program);
  std::string rmdirs;
  for (const std::string& folder : folders) rmdirs += "rmdir -- " + ShellQuote(folder) + " 2>/dev/null\n";
  const std::string pid = std::to_string(waitFor);
  // Five tries a second; a program that cannot be removed is left where it is.
  return "#!/bin/sh\n"
         "n=" +
         std::to_string(std::max(0, waitSeconds) * 5) +
         "\n"
         "while [ $n -gt 0 ] && kill -0 " +
         pid +
         " 2>/dev/null; do sleep 0.2; n=$((n-1)); done\n"
         "n=" +
         std::to_string(std::max(1, removeSeconds) * 5) +
         "\n"
         "while [ $n -gt 0 ] && { [ -e " +
         quoted + " ] || [ -L " + quoted + " ]; }; do rm -f -- " + quoted +
         " 2>/dev/null || sleep 0.2; n=$((n-1)); done\n" + rmdirs +
         "rm -f -- \"$0\"\n"
         "exit\n";
}

UninstallReport RunUninstall(const install::UserPlaces& places, const std::string& modulePath, pid_t waitFor) {
  UninstallReport report;
  std::vector<std::string>& failures = report.failures;
  const std::string productKey = install::ProductKey();

  // Step 1.
  std::string installDir;
  if (os::RegQueryString(os::RootKey::CurrentUser, productKey, "installdir", &installDir) && installDir.size() < 256)
    report.installDir = installDir;
  // The same folder, not the same spelling: Linux names are case-sensitive and a folder may be
  // reached through links.
  const std::string moduleDir = install::ParentFolder(modulePath);
  const bool fromInstallation = !report.installDir.empty() && SameFile(moduleDir, installDir);
  const install::Manifest manifest = fromInstallation ? install::ReadManifest(installDir) : install::Manifest();

  // Step 2.
  for (const char* sub : {"\\S1", "\\Mp3player", ""})
    os::Registry().DeleteKey(os::RootKey::CurrentUser, productKey + sub);
  os::Registry().DeleteKey(os::RootKey::LocalMachine, install::UninstallKey());
  for (const std::string& file : places.registryFiles) RemoveIfBlank(file);
  if (!places.registryFolder.empty()) rmdir(places.registryFolder.c_str());

  // Step 3.
  for (const std::string& link : install::UninstallerLinkFiles(places)) RemoveFile(link, &failures);
  const std::string submenu = install::ProgramsSubfolder(places);
  if (rmdir(submenu.c_str()) != 0 && errno != ENOENT) failures.push_back(Errno("cannot remove " + submenu));

  // Deepest first, so a folder is empty when its turn comes.
  std::vector<std::string> made = manifest.dirs;
  std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });

  // Step 4.
  const int dirFd = fromInstallation ? open(installDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (dirFd >= 0) {
    RemoveInstalledFiles(dirFd, manifest, &failures);
    close(dirFd);
    RemoveFile(places.screensavers + "/" + install::kScreensaverFileName, &failures);
    UnregisterScreensaver(places, &failures);
    // The folders the installer made, deepest first, when nothing is left in them. The
    // installation folder itself still holds the program (and perhaps the user's files).
    for (const std::string& dir : made) rmdir(dir.c_str());
    const std::string state = install::WithoutTrailingSlash(installDir) + "/3dari.ini";
    if (access(state.c_str(), F_OK) == 0) report.kept.push_back("Kept your saved view " + state);
  } else if (fromInstallation) {
    failures.push_back(Errno("cannot enter " + installDir));
  }

  // Steps 5 and 6: only the program the installer put there is deleted, by its own name.
  const std::string program = install::WithoutTrailingSlash(installDir) + "/" + kExecutableName;
  if (!fromInstallation || !manifest.HasFile(kExecutableName) || !SameFile(modulePath, program)) {
    failures.push_back("the running program was not installed by the installer; it stays: " + modulePath);
    return report;
  }
  std::string pattern = places.temp + "/veldaris-uninstall-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    failures.push_back(Errno("cannot create the self-delete script in " + places.temp));
    return report;
  }
  // The installation folder and those above it that the installer made go once the program is
  // gone and nothing else is left in them.
  std::vector<std::string> after;
  for (const std::string& dir : made)
    if (dir == install::WithoutTrailingSlash(installDir) ||
        install::WithoutTrailingSlash(installDir).rfind(dir + "/", 0) == 0)
      after.push_back(dir);
  const std::string text = SelfDeleteScriptText(program, waitFor, after);
  const bool written = fchmod(fd, 0700) == 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (close(fd) != 0 || !written) {
    failures.push_back(Errno("cannot write " + pattern));
    unlink(pattern.c_str());
    return report;
  }
  report.script = pattern;
  report.scriptStarted = StartDetached(pattern);
  if (!report.scriptStarted) failures.push_back("cannot start " + pattern);
  return report;
}

}  // namespace uninstall
