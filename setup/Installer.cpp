/*
 * Installs the program from the archive behind the installer's image, and can also build such an
 * installer. Install settles and checks the folder, then writes the registry values, extracts the
 * archive, adds the optional screensaver file and the desktop entries, and saves the manifest
 * last, because the earlier steps add to it. Only a refused folder ends it early; other failures
 * are gathered as text while the work goes on. RegisterScreensaver is a separate step that needs
 * the path of a written screensaver file. BuildInstaller packs a subfolder and joins the result to
 * a copy of the program image.
 */
#include "setup/Installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/Registry.h"
#include "resources/PackWriter.h"

namespace setup {
namespace {

namespace fs = std::filesystem;
using install::EqualIgnoringCase;

constexpr size_t kCopyPiece = 262144;

std::string LastComponent(const std::string& path) {
  const std::string p = install::WithoutTrailingSlash(path);
  const size_t cut = p.find_last_of('/');
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// An archive name must be one plain path component, since it is joined to the folder being filled;
// a separator or ".." would lead out of that folder.
bool SafeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// Creates (or truncates) a regular file in `dirFd` without following a link at its name; a
// file with other hard links is replaced rather than overwritten, so its twins stay intact.
int CreateFileAt(int dirFd, const std::string& name, mode_t mode) {
  struct stat st {};
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
    unlinkat(dirFd, name.c_str(), 0);
  const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  // The mode given to openat is trimmed by the umask and ignored for a file that already exists,
  // so it is set again here.
  if (fd >= 0) fchmod(fd, mode);
  return fd;
}

// One write may take fewer bytes than asked, so the loop moves on by what was taken. A result of 0
// counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

bool CopyEntryTo(const AppendedArchive& archive, uint32_t index, int fd) {
  std::vector<unsigned char> piece(kCopyPiece);
  const uint64_t size = archive.EntryAt(index).sizeOrCount2;
  for (uint64_t done = 0; done < size;) {
    const size_t got = archive.ReadData(index, done, piece.data(), piece.size());
    // No data before the stated size is reached means the archive is cut short. An entry of size 0
    // never gets here and succeeds.
    if (got == 0 || !WriteAll(fd, piece.data(), got)) return false;
    done += got;
  }
  return true;
}

mode_t FileMode(const std::string& name) { return name == install::kExecutableName ? 0755 : 0644; }

// Unpacks the archive's tree: Contents walks one folder's chain of siblings and Directory enters a
// subfolder and calls Contents again. Files and folders are made relative to the open descriptor
// of their parent; the path strings serve only the manifest and the messages. One descriptor stays
// open for each level of nesting.
struct Extraction {
  const AppendedArchive& archive;
  install::Manifest* manifest;  // top-level files and new folders are recorded here
  std::string installDir;
  std::vector<std::string>* failures;

  // The contents of directory entry `index` into the open folder `dirFd` (path `dirPath`).
  void Contents(uint32_t index, int dirFd, const std::string& dirPath, bool topLevel) {
    const uint32_t count = archive.EntryCount();
    // In pre-order the first child directly follows its folder. For an empty folder that would be
    // a sibling, so Directory checks firstChild before it calls Contents.
    uint32_t child = index + 1;
    // In pre-order every next sibling lies further on, which also ends a looping chain.
    for (uint32_t previous = index; child != 0 && child < count && child > previous;
         previous = child, child = archive.EntryAt(child).next) {
      const pack::Entry& e = archive.EntryAt(child);
      const std::string name = e.Name();
      const std::string path = dirPath + "/" + name;
      if (!SafeName(name)) {
        failures->push_back("refused archive name \"" + name + "\" in " + dirPath);
        continue;
      }
      if (e.isDirectory) {
        Directory(child, dirFd, path);
        continue;
      }
      const int fd = CreateFileAt(dirFd, name, FileMode(name));
      if (fd < 0) {
        failures->push_back(Errno("cannot create " + path));
        continue;
      }
      // Recorded before the copy, so a file that is only partly written is in the manifest too.
      // Files in subfolders are not recorded; their folders are, when newly made.
      if (topLevel) manifest->AddFile(name);
      if (!CopyEntryTo(archive, child, fd)) failures->push_back("cannot write all of " + path);
      close(fd);
    }
  }

  void Directory(uint32_t index, int parentFd, const std::string& path) {
    const std::string name = LastComponent(path);
    if (mkdirat(parentFd, name.c_str(), 0755) == 0) {
      // Only a folder made here is recorded. One that was there before is filled but stays out of
      // the manifest.
      manifest->AddDir(path);
    } else if (errno != EEXIST) {
      failures->push_back(Errno("cannot create " + path));
      return;
    }
    if (archive.EntryAt(index).firstChild == 0) return;
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      failures->push_back(Errno("cannot enter " + path));
      return;
    }
    Contents(index, fd, path, false);
    close(fd);
  }
};

// Creates the missing components of an absolute path, recording each new folder so the
// uninstaller can take back what is still empty.
bool CreateDirectoryPath(const std::string& dir, install::Manifest* manifest, std::vector<std::string>* failures) {
  std::string prefix;
  // Starts behind the leading slash so that the first prefix is not empty: "/a/b" gives "/a" and
  // then "/a/b".
  size_t pos = 1;
  bool creating = false;
  while (pos <= dir.size()) {
    size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    prefix = dir.substr(0, next);
    pos = next + 1;
    // Below a missing component nothing can exist, so once one has to be made the check is skipped
    // for the rest.
    if (!creating) {
      struct stat st {};
      if (stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      creating = true;
    }
    if (mkdir(prefix.c_str(), 0755) != 0) {
      failures->push_back(Errno("cannot create " + prefix));
      return false;
    }
    manifest->AddDir(prefix);
  }
  return true;
}

// Escapes a string value of a desktop entry.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string FileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The path needs a folder part before its last slash, because the folder is opened first and the
// file is created relative to it.
bool WriteTextFile(const std::string& path, const std::string& text, std::vector<std::string>* failures) {
  const size_t cut = path.find_last_of('/');
  const int dirFd = open(path.substr(0, cut).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    failures->push_back(Errno("cannot open the folder of " + path));
    return false;
  }
  const int fd = CreateFileAt(dirFd, path.substr(cut + 1), 0644);
  close(dirFd);
  if (fd < 0 || !WriteAll(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
    failures->push_back(Errno("cannot write " + path));
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry, which a shell takes as the current folder, is skipped.
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

// Appends the product folder unless the choice already ends in it, in any letter case, so applying
// this twice adds it once. The root folder is turned into an empty string to avoid a double slash.
std::string ApplyProductDirectory(const std::string& chosen) {
  const std::string dir = install::WithoutTrailingSlash(chosen);
  if (EqualIgnoringCase(LastComponent(dir), install::kProductName)) return dir;
  return (dir == "/" ? std::string() : dir) + "/" + install::kProductName;
}

// A folder recorded by an earlier installation wins over the default. The result is empty when
// there is neither a record nor both a home and a data folder.
std::string ProposedDirectory(const install::UserPlaces& places) {
  std::string recorded;
  if (os::RegQueryString(os::RootKey::CurrentUser, install::ProductKey(), "installdir", &recorded) && !recorded.empty())
    return recorded;
  if (places.home.empty() || places.data.empty()) return {};
  return places.data + "/" + install::kMakerName + "/" + install::kProductName;
}

std::string ExpandHome(const std::string& typed, const std::string& home) {
  // Only "~" alone or "~/" is expanded: with home "/home/u", "~/x" becomes "/home/u/x", while
  // "~other/x" is returned as typed.
  if (home.empty() || typed.empty() || typed[0] != '~' || (typed.size() > 1 && typed[1] != '/')) return typed;
  return install::WithoutTrailingSlash(home) + typed.substr(1);
}

// Returns an empty string when the folder is acceptable, otherwise the reason as text for the
// message.
std::string RefusalReason(const std::string& chosen, const std::string& home) {
  if (home.empty()) return "no home folder (HOME is not set)";
  const std::string dir = install::WithoutTrailingSlash(chosen);
  if (dir.empty() || dir[0] != '/') return "not an absolute path";
  for (unsigned char c : dir) {
    if (c < 0x20 || c == 0x7F) return "control characters in the path";
  }
  std::stringstream parts(dir);
  std::string part;
  while (std::getline(parts, part, '/')) {
    // The tests below compare text only, so "/home/../usr" would pass them if such parts were let
    // through.
    if (part == "." || part == "..") return "\".\" or \"..\" in the path";
  }
  if (dir == "/") return "the root folder";
  // "/" chosen becomes "/Veldaris": nothing is installed straight into the root folder.
  if (dir.find('/', 1) == std::string::npos) return "a folder in the root folder";
  if (!home.empty() && dir == install::WithoutTrailingSlash(home)) return "the home folder";
  static const char* const kSystem[] = {"/bin",  "/boot", "/dev",  "/etc", "/lib", "/lib32", "/lib64", "/libx32",
                                        "/proc", "/run",  "/sbin", "/sys", "/usr", "/var",   "/opt",   "/srv"};
  for (const char* system : kSystem) {
    const std::string s = system;
    // The added slash limits the match to whole components: "/usr/local" is refused,
    // "/usrdata/app" is not.
    if (dir == s || dir.rfind(s + "/", 0) == 0) return "a system folder";
  }
  return {};
}

InstallReport Install(const InstallChoice& choice, const install::UserPlaces& places,
                      const std::string& installerPath) {
  InstallReport report;
  std::vector<std::string>& failures = report.failures;
  // The home folder is expanded and the product folder added before the check, so the check sees
  // the final path. Choosing "~" therefore passes the test for the home folder.
  const std::string dir = ApplyProductDirectory(ExpandHome(choice.directory, places.home));
  if (const std::string why = RefusalReason(dir, places.home); !why.empty()) {
    failures.push_back("cannot install into " + dir + ": " + why);
    report.refused = true;
    return report;
  }
  report.installDir = dir;

  // Starts from the manifest already in the folder. Folders that exist by now are not recorded
  // again, so a fresh list would lose those an earlier installation made.
  install::Manifest manifest = install::ReadManifest(dir);
  CreateDirectoryPath(dir, &manifest, &failures);

  const std::string productKey = install::ProductKey();
  if (!os::RegSetString(os::RootKey::CurrentUser, productKey, "installdir", dir) ||
      !os::RegSetBinary(os::RootKey::CurrentUser, productKey, "version", {0x12, 0, 0, 0}))
    failures.push_back("cannot write the registry key " + productKey);
  const std::string uninstallKey = install::UninstallKey();
  if (!os::RegSetString(os::RootKey::LocalMachine, uninstallKey, "DisplayName", install::kDisplayName) ||
      !os::RegSetString(os::RootKey::LocalMachine, uninstallKey, "UninstallString",
                        "\"" + dir + "/" + install::kExecutableName + "\" /uninstall"))
    failures.push_back("cannot write the registry key " + uninstallKey);

  AppendedArchive archive;
  const bool haveArchive = archive.Open(installerPath) && archive.EntryCount() > 0;
  if (!haveArchive) failures.push_back("no archive found in " + installerPath);

  // The archive's root folder is the installation folder itself, entered without following a
  // link planted at its name.
  const std::string parent = install::ParentFolder(dir);
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int installFd =
      parentFd < 0 ? -1 : openat(parentFd, LastComponent(dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parentFd >= 0) close(parentFd);
  if (installFd < 0) {
    failures.push_back(Errno("cannot enter " + dir));
  } else {
    if (haveArchive) {
      Extraction extraction{archive, &manifest, dir, &failures};
      // Entry 0 is the archive's root; its children go straight into the installation folder and
      // its own name is not used.
      extraction.Contents(0, installFd, dir, true);
    }
    manifest.AddFile(install::kManifestName);
  }

  if (choice.screensaver && haveArchive) {
    // Entry 0 is the root folder and can't be the program, so 0 also stands for "not found" and
    // ends the search at the first match.
    uint32_t found = 0;
    for (uint32_t i = 1; i < archive.EntryCount() && !found; ++i) {
      const pack::Entry& e = archive.EntryAt(i);
      if (!e.isDirectory && EqualIgnoringCase(e.Name(), install::kExecutableName)) found = i;
    }
    CreateDirectoryPath(places.screensavers, &manifest, &failures);
    const int dirFd = open(places.screensavers.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int fd = found && dirFd >= 0 ? CreateFileAt(dirFd, install::kScreensaverFileName, 0755) : -1;
    if (fd >= 0 && CopyEntryTo(archive, found, fd)) {
      // Set only after the whole file was copied. An empty path makes RegisterScreensaver return
      // without touching any configuration.
      report.screensaverFile = places.screensavers + "/" + install::kScreensaverFileName;
    } else {
      failures.push_back("cannot write the screensaver file in " + places.screensavers);
    }
    if (fd >= 0) close(fd);
    if (dirFd >= 0) close(dirFd);
  }

  CreateDirectoryPath(install::ProgramsSubfolder(places), &manifest, &failures);
  // A home without a desktop folder gets one when a desktop entry is asked for.
  if (choice.desktop) CreateDirectoryPath(places.desktop, &manifest, &failures);
  for (const install::LinkPlace& link : install::InstallerLinks(places, dir, choice.startMenu, choice.desktop)) {
    // The manifest holds bare file names of the installation folder, so a link written anywhere
    // else is not added.
    if (WriteTextFile(link.path, DesktopEntryText(link), &failures) && install::ParentFolder(link.path) == dir)
      manifest.AddFile(LastComponent(link.path));
  }

  if (installFd >= 0) {
    if (!install::WriteManifest(dir, manifest)) failures.push_back(Errno("cannot write the manifest in " + dir));
    close(installFd);
  }
  return report;
}

std::string QuoteExecArgument(const std::string& argument) {
  static const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";
  if (!argument.empty() && argument.find_first_of(kReserved) == std::string::npos) return argument;
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string DesktopEntryText(const install::LinkPlace& link) {
  std::string text = "[Desktop Entry]\n";
  // The working directory decides the kind of entry: with one it starts a program, without one it
  // is a link to a file URL.
  const bool program = !link.workingDir.empty();
  if (program) {
    std::string exec = QuoteExecArgument(link.target);
    // The arguments are split at white space and quoted one by one, so a single argument can't
    // contain a space.
    std::stringstream args(link.arguments);
    std::string arg;
    while (args >> arg) exec += " " + QuoteExecArgument(arg);
    std::string escapedPercent;
    // A single % starts a field code in an Exec line, so a literal one has to be doubled.
    for (char c : exec) escapedPercent += c == '%' ? std::string("%%") : std::string(1, c);
    text += "Type=Application\n";
    text += "Name=" + EscapeValue(link.name) + "\n";
    if (link.description != link.name) text += "Comment=" + EscapeValue(link.description) + "\n";
    // This is a second layer over the quoting: the value is unescaped as a string before its
    // quotes are read, so \$ has to be stored as \\$.
    text += "Exec=" + EscapeValue(escapedPercent) + "\n";
    text += "Path=" + EscapeValue(link.workingDir) + "\n";
    text += "Terminal=false\n";
    text += "Categories=Education;Geography;\n";
  } else {
    text += "Type=Link\n";
    text += "Name=" + EscapeValue(link.name) + "\n";
    if (link.description != link.name) text += "Comment=" + EscapeValue(link.description) + "\n";
    text += "URL=" + FileUrl(link.target) + "\n";
  }
  return text;
}

// Returns the text unchanged when the command already occurs in it; RegisterScreensaver compares
// the two texts to see whether there is anything to write.
std::string WithScreensaverEntry(const std::string& config, const std::string& command) {
  if (config.find(command) != std::string::npos) return config;
  const std::string entry = install::ScreensaverListLine(command);
  size_t pos = 0;
  while ((pos = config.find("programs:", pos)) != std::string::npos) {
    // Only a key at the start of a line counts, so "# programs:" is passed over. The 9 is the
    // length of "programs:".
    if (pos == 0 || config[pos - 1] == '\n') break;
    pos += 9;
  }
  if (pos == std::string::npos) {
    std::string out = config;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + "programs:\t\\\n" + entry + "\n";
  }
  const size_t after = pos + 9;
  // The new entry goes first and the old value follows untouched. The backslash before the line
  // break continues the value on the next line.
  return config.substr(0, after) + "\t\\\n" + entry + config.substr(after);
}

// The result is true only when the configuration was replaced. False also covers having nothing to
// do, so the failures list tells whether something went wrong.
bool RegisterScreensaver(const install::UserPlaces& places, const std::string& screensaverFile,
                         std::vector<std::string>* failures) {
  if (screensaverFile.empty() || places.xscreensaverConfig.empty() || !OnPath("xscreensaver")) return false;
  std::string config;
  if (install::ReadXscreensaverConfig(places.xscreensaverConfig, &config) == install::ConfigRead::kUnreadable) {
    failures->push_back("left alone: " + places.xscreensaverConfig +
                        " cannot be read; add the screensaver in xscreensaver's settings");
    return false;
  }
  const std::string updated = WithScreensaverEntry(config, install::ScreensaverCommand(screensaverFile));
  if (updated == config) return false;
  return install::ReplaceXscreensaverConfig(places.xscreensaverConfig, updated, failures);
}

bool SelectsBuildMode(const std::string& arguments) {
  const size_t n = arguments.size();
  // The arguments must end in a lower-case p followed by "ack" in any letter case: "pACK" matches,
  // "Pack" does not.
  return n >= 4 && arguments[n - 4] == 'p' && EqualIgnoringCase(arguments.substr(n - 3), "ack");
}

bool BuildInstaller(const std::string& programPath, const std::string& programDir, std::vector<std::string>* failures) {
  std::vector<fs::path> subdirs;
  std::error_code ec;
  for (fs::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.' && it->is_directory(ec)) subdirs.push_back(it->path());
  }
  const std::string pck = programDir + "/test.pck";
  const std::string exe = programDir + "/test.exe";
  std::FILE* out = std::fopen(pck.c_str(), "wb");
  if (!out) {
    failures->push_back(Errno("cannot create " + pck));
    return false;
  }
  bool ok = true;
  // Only a single visible subfolder leaves no doubt about what to pack; with none or several, an
  // archive without entries is written instead.
  if (subdirs.size() == 1) {
    std::string error;
    ok = pack::WriteArchive(subdirs[0].string(), out, nullptr, &error);
    if (!ok) failures->push_back(error);
  } else {
    // The entry count at offset 32 stays zero. Open accepts such a header, and Install then
    // reports that no archive was found.
    unsigned char header[pack::kHeaderSize] = {};
    pack::EncodeSignature(header);
    pack::StoreLe32(header + 28, uint32_t(pack::kHeaderSize));
    ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  }
  // Closing flushes buffered data, so its result counts as well. It stands first so that the file
  // is closed even after a failure, and before the archive is opened again for reading.
  ok = std::fclose(out) == 0 && ok;

  // The new installer: this program's image (without any archive it carries) + the archive.
  const uint64_t image = ProgramImageSize(programPath);
  const int in = open(programPath.c_str(), O_RDONLY | O_CLOEXEC);
  const int archiveIn = open(pck.c_str(), O_RDONLY | O_CLOEXEC);
  const int dst = open(exe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (in < 0 || archiveIn < 0 || dst < 0) {
    failures->push_back(Errno("cannot make " + exe));
    ok = false;
  } else {
    std::vector<unsigned char> piece(kCopyPiece);
    // A size of 0 means the program is not an ELF file of the expected kind; it is then copied up
    // to its end.
    uint64_t left = image ? image : UINT64_MAX;
    ssize_t n;
    // The smaller of the two sizes stops the copy exactly at the image's end: an image of 300000
    // bytes is read as 262144 and then 37856.
    while (left > 0 && (n = read(in, piece.data(), size_t(std::min<uint64_t>(left, piece.size())))) > 0) {
      ok = WriteAll(dst, piece.data(), size_t(n)) && ok;
      left -= uint64_t(n);
    }
    while ((n = read(archiveIn, piece.data(), piece.size())) > 0) ok = WriteAll(dst, piece.data(), size_t(n)) && ok;
    fchmod(dst, 0755);
    if (!ok) failures->push_back("cannot write all of " + exe);
  }
  if (in >= 0) close(in);
  if (archiveIn >= 0) close(archiveIn);
  if (dst >= 0) close(dst);
  std::remove(pck.c_str());
  return ok;
}

}  // namespace setup
