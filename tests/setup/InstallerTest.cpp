// The installer's engine in a private home: the directory rule and refusals, the installed
// tree, registry values, menu/desktop entries, the screensaver copy, hostile archives and the
// build mode.
#include <sys/stat.h>

#include <cstdlib>

#include "SetupFixture.h"
#include "platform/os/UserFolders.h"
#include "setup/AppendedArchive.h"
#include "setup/Installer.h"

namespace setup {
namespace {

using namespace setuptest;
using os::RootKey;

// The last path component is compared as a whole and without regard to case, so a name that merely
// begins with the product name still gets it appended. A trailing slash is dropped, and the root
// yields a single leading slash.
TEST(SetupRules, ProductDirectoryIsAppendedUnlessLast) {
  const struct {
    const char* chosen;
    const char* installed;
  } cases[] = {
      {"/d/Games", "/d/Games/Veldaris"},
      {"/d/Games/Veldaris", "/d/Games/Veldaris"},
      {"/d/games/VELDARIS/", "/d/games/VELDARIS"},
      {"/d/VeldarisX", "/d/VeldarisX/Veldaris"},
      {"/", "/Veldaris"},
      {"/d/Veldaris/x", "/d/Veldaris/x/Veldaris"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyProductDirectory(c.chosen), c.installed) << c.chosen;
}

// An empty reason means the folder is accepted. System names count only at the top of the path, so
// a "usr" folder inside the home is fine, while a folder directly below the root is refused even
// with an unknown name. Parent steps and line breaks are refused wherever the path would lead.
TEST(SetupRules, RefusesHomeRootSystemAndRelativeDirectories) {
  const struct {
    const char* dir;
    bool refused;
  } cases[] = {
      {"/home/u", true},
      {"/home/u/", true},
      {"/", true},
      {"/Veldaris", true},
      {"/usr", true},
      {"/usr/local/Veldaris", true},
      {"/etc/Veldaris", true},
      {"games/Veldaris", true},
      {"/home/u/../Veldaris", true},
      {"/home/u/a\nb", true},
      {"/home/u/Veldaris", false},
      {"/home/u/usr/Veldaris", false},
      {"/mnt/games/Veldaris", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!RefusalReason(c.dir, "/home/u").empty(), c.refused) << c.dir;
  // Without a home folder nothing is accepted.
  EXPECT_FALSE(RefusalReason("/mnt/games/Veldaris", "").empty());
  // A trailing slash on the home folder is dropped. Only a lone "~" or a leading "~/" is expanded;
  // another user's "~other" and an empty home leave the text as it was.
  EXPECT_EQ(ExpandHome("~", "/home/u/"), "/home/u");
  EXPECT_EQ(ExpandHome("~/Games", "/home/u"), "/home/u/Games");
  EXPECT_EQ(ExpandHome("~other/Games", "/home/u"), "~other/Games");
  EXPECT_EQ(ExpandHome("~/Games", ""), "~/Games");
}

// The last four characters decide: "x backpack" matches, while a trailing space or an extra letter
// does not. The first letter must be a small p, but the other three may be capitals.
TEST(SetupRules, BuildModeWordEndsTheArguments) {
  const struct {
    const char* arguments;
    bool build;
  } cases[] = {{"pack", true},   {"pACK", true},   {"x backpack", true}, {"Pack", false},
               {"pack ", false}, {"packs", false}, {"", false},          {"ack", false}};
  for (const auto& c : cases) EXPECT_EQ(SelectsBuildMode(c.arguments), c.build) << c.arguments;
}

TEST(SetupRules, ExecArgumentsAreQuotedWhenNeeded) {
  // An argument without special characters stays bare. A space, a dollar sign or a quote puts it
  // in double quotes, and the latter two also get a backslash.
  EXPECT_EQ(QuoteExecArgument("/t"), "/t");
  EXPECT_EQ(QuoteExecArgument("/home/u/My Games/veldaris"), "\"/home/u/My Games/veldaris\"");
  EXPECT_EQ(QuoteExecArgument("/a/$x\"y"), "\"/a/\\$x\\\"y\"");
  // The desktop file's own escaping doubles the backslashes and the field codes' percent.
  install::LinkPlace link{"/x/a.desktop", "/a/b c%/veldaris", " /t", "/a/b c%", "start Veldaris", "Veldaris"};
  // The percent sign is doubled only in Exec, where a single one would start a field code; Path
  // keeps it single. The switch stays outside the quotes, otherwise it would become part of the
  // program's file name.
  const std::string text = DesktopEntryText(link);
  EXPECT_NE(text.find("Exec=\"/a/b c%%/veldaris\" /t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/a/b c%\n"), std::string::npos) << text;
}

TEST(SetupRules, ScreensaverEntryGoesFirstInTheProgramsList) {
  const std::string cmd = "'/s/veldaris.scr' -root";
  const std::string existing = "mode: random\nprograms:\t\\\n  \"A\" a -root \\n\\\n  b -root \\n\\\n\nlock: False\n";
  // The new entry goes in directly after the list's key, ahead of the existing ones, and the lines
  // before and after the list are kept.
  const std::string updated = WithScreensaverEntry(existing, cmd);
  EXPECT_EQ(updated,
            "mode: random\nprograms:\t\\\n  \"Veldaris\"  '/s/veldaris.scr' -root \\n\\\n\t\\\n  \"A\" a -root "
            "\\n\\\n  b -root \\n\\\n\nlock: False\n");
  EXPECT_EQ(WithScreensaverEntry(updated, cmd), updated) << "registered twice";
  // An empty file gets a whole list of its own, ended by a blank line.
  EXPECT_EQ(WithScreensaverEntry("", cmd), "programs:\t\\\n  \"Veldaris\"  '/s/veldaris.scr' -root \\n\\\n\n");
  // A key that merely ends in "programs:" is not the list.
  EXPECT_EQ(WithScreensaverEntry("myprograms: 1", cmd).rfind("myprograms: 1\nprograms:", 0), 0u);
}

// Uses the private home as it is; unlike the dialog tests it needs no display.
class InstallerTest : public HomeFixture {};

TEST_F(InstallerTest, InstallsTheTreeRegistryEntriesAndScreensaver) {
  const fs::path tree = MakeTree();
  const fs::path installer = MakeInstaller(tree);
  // Nothing is recorded in the registry yet, so this checks the default proposal. The same call
  // near the end of the test finds the recorded folder instead.
  EXPECT_EQ(ProposedDirectory(places_), InstallDir());
  InstallChoice choice;
  choice.directory = home_.string() + "/.local/share/Tolvane";  // the rule adds the product name
  const InstallReport report = Install(choice, places_, installer.string());
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(report.failures.empty()) << report.failures.front();
  ASSERT_EQ(report.installDir, InstallDir());
  const fs::path dir = report.installDir;

  for (const char* file : {"veldaris", "pack.dat", "Veldaris.ini", "readme.htm", "maps/extra.bin"})
    EXPECT_EQ(ReadText(dir / file), ReadText(tree / file)) << file;
  EXPECT_EQ(fs::status(dir / "veldaris").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  std::string text;
  EXPECT_TRUE(os::RegQueryString(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "installdir", &text));
  EXPECT_EQ(text, InstallDir());
  std::vector<uint8_t> version;
  EXPECT_TRUE(os::RegQueryBinary(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "version", &version));
  EXPECT_EQ(version, (std::vector<uint8_t>{0x12, 0, 0, 0}));
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veldaris";
  EXPECT_TRUE(os::RegQueryString(RootKey::LocalMachine, uninstall, "DisplayName", &text));
  EXPECT_EQ(text, "Veldaris v1.2");
  EXPECT_TRUE(os::RegQueryString(RootKey::LocalMachine, uninstall, "UninstallString", &text));
  // The quotes enclose only the program path, which keeps a path with spaces apart from the
  // switch.
  EXPECT_EQ(text, "\"" + InstallDir() + "/veldaris\" /uninstall");

  const fs::path menu = home_ / ".local/share/applications/Veldaris";
  const struct {
    fs::path file;
    const char* exec;  // null: the read-me link
  } entries[] = {{dir / "Veldaris.desktop", " /t"},           {menu / "Veldaris.desktop", " /t"},
                 {menu / "settings.desktop", " /c"},          {menu / "uninstall Veldaris.desktop", " /uninstall"},
                 {home_ / "Desktop/Veldaris.desktop", " /t"}, {menu / "Read Me.desktop", nullptr}};
  for (const auto& e : entries) {
    const std::string entry = ReadText(e.file);
    if (e.exec) {
      // The line breaks in the search text pin the whole line: another key that ends in "Exec="
      // does not match, nor does a line with further arguments.
      EXPECT_NE(entry.find("\nExec=" + InstallDir() + "/veldaris" + e.exec + "\n"), std::string::npos) << entry;
      EXPECT_NE(entry.find("\nPath=" + InstallDir() + "\n"), std::string::npos) << entry;
    } else {
      EXPECT_NE(entry.find("\nURL=file://" + InstallDir() + "/readme.htm\n"), std::string::npos) << entry;
    }
    // The validator is optional; where the shell cannot find it, this check is left out.
    if (std::system("command -v desktop-file-validate >/dev/null") == 0) {
      // Hints and warnings count too: the validator prints nothing for a clean entry.
      const std::string validate = "desktop-file-validate '" + e.file.string() + "' 2>&1";
      std::FILE* out = popen(validate.c_str(), "r");
      std::string said;
      char buffer[256];
      while (out && std::fgets(buffer, sizeof buffer, out)) said += buffer;
      // A pipe that could not be opened counts as -1 and so fails the check instead of passing
      // with empty output.
      EXPECT_EQ(out ? pclose(out) : -1, 0) << e.file;
      EXPECT_EQ(said, "");
    }
  }

  ASSERT_EQ(report.screensaverFile, (home_ / ".local/share/screensavers/veldaris.scr").string());
  // The screensaver is a byte-for-byte copy of the program itself.
  EXPECT_EQ(ReadText(report.screensaverFile), ReadText(tree / "veldaris"));

  // A second run proposes the recorded folder, and re-installing overwrites every file.
  EXPECT_EQ(ProposedDirectory(places_), InstallDir());
  WriteText(dir / "Veldaris.ini", "changed by the user");
  EXPECT_TRUE(Install(choice, places_, installer.string()).failures.empty());
  EXPECT_EQ(ReadText(dir / "Veldaris.ini"), "settings");
}

TEST_F(InstallerTest, AllOptionsOffStillMakesTheBaseEntryAndTheMenuFolder) {
  // The three flags switch off the optional parts together. The entry in the program folder and
  // the empty menu folder depend on none of them.
  InstallChoice choice{InstallDir(), false, false, false};
  const InstallReport report = Install(choice, places_, MakeInstaller(MakeTree()).string());
  EXPECT_TRUE(report.failures.empty());
  EXPECT_TRUE(fs::exists(fs::path(InstallDir()) / "Veldaris.desktop"));
  const fs::path menu = home_ / ".local/share/applications/Veldaris";
  EXPECT_TRUE(fs::is_directory(menu));
  EXPECT_TRUE(fs::is_empty(menu));
  EXPECT_FALSE(fs::exists(home_ / "Desktop/Veldaris.desktop"));
  EXPECT_TRUE(report.screensaverFile.empty());
  EXPECT_FALSE(fs::exists(home_ / ".local/share/screensavers"));
}

TEST_F(InstallerTest, RefusedDirectoryChangesNothing) {
  InstallChoice choice{home_.string() + "/../home/Veldaris"};
  const InstallReport report = Install(choice, places_, MakeInstaller(MakeTree()).string());
  // A refusal is reported once and leaves installDir empty. It comes before any write, so neither
  // the registry key nor the folder tree appears.
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_TRUE(report.installDir.empty());
  EXPECT_FALSE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris"));
  EXPECT_FALSE(fs::exists(home_ / ".local"));
}

TEST_F(InstallerTest, StateFilesStayInAnInstallationAndGoToTheUsersFoldersForAPackage) {
  const fs::path installed = root_ / "installed";
  const fs::path packaged = root_ / "usr-lib-veldaris";
  WriteText(installed / "veldaris", "program");
  WriteText(packaged / "packaged", "veldaris\n");
  // Looks into env_ at each call, so the changes made to the map further down take effect without
  // a new lambda. The pointer stays good only while that map entry is unchanged.
  const auto env = [this](const char* name) -> const char* {
    auto it = env_.find(name);
    return it == env_.end() ? nullptr : it->second.c_str();
  };
  using os::UserFile;
  // A folder the user owns (home-folder install, build tree): the startup folder, as before.
  EXPECT_EQ(os::UserFilePath(installed.string(), "3dari.ini", UserFile::kState, true, env), "3dari.ini");
  EXPECT_EQ(os::PackageOf(installed.string()), "");
  // A package: the XDG folders, made private on first write.
  EXPECT_EQ(os::PackageOf(packaged.string()), "veldaris");
  // The fourth argument says whether the caller is about to write. With false the path is only
  // worked out and no folder is made; the call with true below creates it.
  EXPECT_EQ(os::UserFilePath(packaged.string(), "3dari.ini", UserFile::kState, false, env),
            (home_ / ".local/state/veldaris/3dari.ini").string());
  EXPECT_FALSE(fs::exists(home_ / ".local/state"));
  EXPECT_EQ(os::UserFilePath(packaged.string(), "3dari.ini", UserFile::kState, true, env),
            (home_ / ".local/state/veldaris/3dari.ini").string());
  // Masking with all keeps just the nine permission bits, which must be exactly read, write and
  // enter for the owner.
  EXPECT_EQ(fs::status(home_ / ".local/state/veldaris").permissions() & fs::perms::all, fs::perms::owner_all);
  // Settings follow the configuration folder and saved state follows the state folder, so the two
  // files end up in different trees.
  env_["XDG_CONFIG_HOME"] = (root_ / "config").string();
  env_["XDG_STATE_HOME"] = (root_ / "state").string();
  EXPECT_EQ(os::UserFilePath(packaged.string(), "Veldaris.ini", UserFile::kSettings, false, env),
            (root_ / "config/veldaris/Veldaris.ini").string());
  EXPECT_EQ(os::UserFilePath(packaged.string(), "3dari.ini", UserFile::kState, false, env),
            (root_ / "state/veldaris/3dari.ini").string());
  // A marker that names no package is no package; a folder nobody may write is treated as one.
  WriteText(installed / "packaged", "../../etc\n");
  // Text with slashes and dots is rejected as a package name, so the marker cannot steer the path
  // built from it to another folder.
  EXPECT_EQ(os::PackageOf(installed.string()), "");
  EXPECT_EQ(os::UserFilePath((root_ / "missing").string(), "3dari.ini", UserFile::kState, false, env),
            (root_ / "state/veldaris/3dari.ini").string());
  // Without a home folder there is nowhere to keep them.
  env_ = {};
  // An empty path tells the caller that there is no place for the file.
  EXPECT_EQ(os::UserFilePath(packaged.string(), "3dari.ini", UserFile::kState, true, env), "");
}

TEST_F(InstallerTest, NoArchiveStillWritesKeysAndEntries) {
  const fs::path plain = root_ / "plain";
  WriteText(plain, "no archive here");
  const InstallReport report = Install(InstallChoice{InstallDir()}, places_, plain.string());
  // The missing archive is the first failure reported, yet the run goes on to the desktop entry.
  // No program was unpacked, so there is no screensaver copy either.
  ASSERT_FALSE(report.failures.empty());
  EXPECT_NE(report.failures[0].find("no archive"), std::string::npos);
  EXPECT_TRUE(fs::exists(fs::path(InstallDir()) / "Veldaris.desktop"));
  EXPECT_TRUE(report.screensaverFile.empty());
}

// An archive written entry by entry, so it can hold what no packing tool would write.
struct RawEntry {
  std::string name;
  bool directory = false;
  // Both are positions in the entry table. Zero ends a chain, which works because slot 0 holds the
  // root folder and is nobody's sibling or child.
  uint32_t next = 0, firstChild = 0;
  std::string data;
};
// Writes the header, then the entry table, then all file contents in one block. Names and links
// are stored unchecked, which the hostile archive below relies on.
fs::path WriteRawArchive(const fs::path& file, const std::vector<RawEntry>& entries) {
  std::string data;
  // The vector starts zeroed, so header bytes not set below are zero.
  std::vector<unsigned char> bytes(pack::kHeaderSize + entries.size() * pack::kEntrySize);
  pack::EncodeSignature(bytes.data());
  pack::StoreLe32(bytes.data() + 32, uint32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    pack::Entry e;
    // Cuts a name that is too long for the fixed field and keeps its closing zero.
    std::snprintf(e.name, sizeof e.name, "%s", entries[i].name.c_str());
    e.isDirectory = entries[i].directory;
    e.next = entries[i].next;
    e.firstChild = entries[i].firstChild;
    if (!entries[i].directory) {
      // The offset counts from the start of the content block and is taken before the entry's own
      // bytes are added. In the archive below the four one-byte files before "good" take 0 to 3,
      // so "good" starts at 4 with size 4 and "loop" at 8.
      e.offsetOrCount1 = uint32_t(data.size());
      e.sizeOrCount2 = uint32_t(entries[i].data.size());
      data += entries[i].data;
    }
    pack::EncodeEntry(e, bytes.data() + pack::kHeaderSize + i * pack::kEntrySize);
  }
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out << data;
  return file;
}

TEST_F(InstallerTest, HostileArchiveWritesNothingOutsideTheTarget) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  // A link planted where the archive has a folder must not be followed.
  fs::create_directories(InstallDir());
  // With a link in place of the folder, unpacking "maps/through-link" by plain path would write
  // into `outside`.
  fs::create_directory_symlink(outside, fs::path(InstallDir()) / "maps");
  // The top-level chain runs 1, 3, 4, 5, 7, 8 and then back to 7, with 2 and 6 as children of the
  // two bad folders. "good" stands behind all the refused entries, so finding it unpacked proves
  // that they were skipped one by one, and the test can only end if the loop is noticed.
  const fs::path archive =
      WriteRawArchive(root_ / "hostile", {
                                             {"Veldaris", true, 0, 1, ""},
                                             {"..", true, 3, 2, ""},              // 1
                                             {"escaped", false, 0, 0, "x"},       // 2 (inside "..")
                                             {"/abs", false, 4, 0, "x"},          // 3
                                             {"a\\..\\b", false, 5, 0, "x"},      // 4
                                             {"maps", true, 7, 6, ""},            // 5: the planted link
                                             {"through-link", false, 0, 0, "x"},  // 6
                                             {"good", false, 8, 0, "kept"},       // 7
                                             {"loop", false, 7, 0, "x"},          // 8: its next points back
                                         });
  const InstallReport report = Install(InstallChoice{InstallDir(), false, false, false}, places_, archive.string());
  EXPECT_GE(report.failures.size(), 4u);
  EXPECT_EQ(ReadText(fs::path(InstallDir()) / "good"), "kept");
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(fs::path(InstallDir()).parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists("/abs"));
  // The walk does not enter linked folders by default, but `outside` lies below root_ and is
  // visited directly. A backslash in a name would show that the fourth entry had been written as a
  // plain file.
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name != "escaped" && name != "through-link" && name.find('\\') == std::string::npos) << entry.path();
  }
}

TEST_F(InstallerTest, BuildModePacksTheOneSubdirectory) {
  const fs::path program = "/proc/self/exe";  // a real program image: holds the signature itself
  // Just one visible subdirectory gives a filled archive. With two or none the build still
  // succeeds, but the archive is empty.
  for (int subdirs : {1, 2, 0}) {
    const fs::path dir = root_ / ("build" + std::to_string(subdirs));
    // Present in all three cases to show that hidden folders are not counted; otherwise the first
    // case would have two candidates.
    fs::create_directories(dir / ".hidden");
    if (subdirs >= 1) WriteText(dir / "Veldaris" / "veldaris", "the program");
    if (subdirs >= 2) fs::create_directories(dir / "Other");
    std::vector<std::string> failures;
    EXPECT_TRUE(BuildInstaller(program.string(), dir.string(), &failures));
    EXPECT_FALSE(fs::exists(dir / "test.pck"));
    ASSERT_TRUE(fs::exists(dir / "test.exe"));
    EXPECT_EQ(fs::status(dir / "test.exe").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // The size covers the program image alone, so it stays equal although the built file has an
    // archive behind it.
    EXPECT_EQ(ProgramImageSize((dir / "test.exe").string()), ProgramImageSize(program.string()));
    AppendedArchive archive;
    ASSERT_TRUE(archive.Open((dir / "test.exe").string())) << subdirs;
    if (subdirs == 1) {
      // The folder itself takes the first entry and its one file the second.
      ASSERT_EQ(archive.EntryCount(), 2u);
      EXPECT_EQ(archive.EntryAt(0).Name(), "Veldaris");
      EXPECT_EQ(archive.EntryAt(1).Name(), "veldaris");
      unsigned char buffer[32] = {};
      // The request is for 32 bytes, but the file holds only the 11 of "the program", so the read
      // stops there.
      EXPECT_EQ(archive.ReadData(1, 0, buffer, sizeof buffer), 11u);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 11), "the program");
    } else {
      EXPECT_EQ(archive.EntryCount(), 0u) << subdirs;
    }
  }
}

}  // namespace
}  // namespace setup
