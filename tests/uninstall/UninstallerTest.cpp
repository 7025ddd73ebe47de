// Uninstalling what the installer engine installed into a private home: keys, entries,
// installed files and the screensaver copy go; the user's own files and folders stay; the
// script removes the program once its process has ended.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "setup/Installer.h"
#include "tests/setup/SetupFixture.h"
#include "uninstall/Uninstaller.h"

namespace uninstall {
namespace {

using namespace setuptest;
using os::RootKey;

class UninstallerTest : public HomeFixture {
 protected:
  void InstallAll() {
    const fs::path tree = MakeTree();
    WriteText(tree / "VELDARIS", "same name, other case");
    const auto report = setup::Install(setup::InstallChoice{InstallDir()}, places_, MakeInstaller(tree).string());
    ASSERT_TRUE(report.failures.empty()) << report.failures.front();
  }
  // A process that outlives the uninstaller for a moment, standing in for the program.
  pid_t StartStandIn() {
    const pid_t pid = fork();
    if (pid == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      _exit(0);
    }
    return pid;
  }
  static bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 200; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(UninstallerTest, RemovesWhatWasInstalledAndLeavesTheRest) {
  InstallAll();
  const fs::path dir = InstallDir();
  WriteText(dir / "maps" / "mine.txt", "user data in a subfolder");
  WriteText(dir / "notes.txt", "a file the installer did not make");
  fs::create_symlink(root_ / "elsewhere", dir / "link");
  WriteText(root_ / "elsewhere", "not ours");
  os::RegSetString(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris\\Mp3player", "x", "y");
  os::RegSetString(RootKey::CurrentUser, "Software\\Tolvane\\Other", "x", "y");

  const pid_t standIn = StartStandIn();
  const UninstallReport report = RunUninstall(places_, (dir / "veldaris").string(), standIn);
  EXPECT_EQ(report.installDir, InstallDir());
  EXPECT_TRUE(report.failures.empty()) << report.failures.front();

  EXPECT_FALSE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris"));
  EXPECT_FALSE(os::Registry().KeyExists(RootKey::LocalMachine,
                                        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veldaris"));
  EXPECT_TRUE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Other"));
  EXPECT_FALSE(fs::exists(home_ / ".local/share/applications/Veldaris"));
  EXPECT_FALSE(fs::exists(home_ / "Desktop/Veldaris.desktop"));
  EXPECT_FALSE(fs::exists(home_ / ".local/share/screensavers/veldaris.scr"));
  for (const char* gone :
       {"pack.dat", "Veldaris.ini", "readme.htm", "VELDARIS", "Veldaris.desktop", ".installed-files"})
    EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  EXPECT_TRUE(fs::exists(dir / "veldaris")) << "the program goes only after it has ended";
  EXPECT_EQ(ReadText(dir / "maps" / "extra.bin"), "nested");
  EXPECT_EQ(ReadText(dir / "maps" / "mine.txt"), "user data in a subfolder");
  EXPECT_EQ(ReadText(dir / "notes.txt"), "a file the installer did not make");
  EXPECT_EQ(ReadText(root_ / "elsewhere"), "not ours");

  // The script: unique, private, in the temporary folder, gone with the program.
  ASSERT_TRUE(report.scriptStarted);
  EXPECT_EQ(fs::path(report.script).parent_path(), root_ / "tmp");
  EXPECT_EQ(fs::path(report.script).filename().string().rfind("veldaris-uninstall-", 0), 0u);
  struct stat st {};
  if (stat(report.script.c_str(), &st) == 0) {
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  int status = 0;
  waitpid(standIn, &status, 0);
  EXPECT_TRUE(Eventually([&] { return !fs::exists(dir / "veldaris") && !fs::exists(report.script); }));
}

TEST_F(UninstallerTest, SecondRunIsHarmlessAndCancelLikeOtherRunsKeepFiles) {
  InstallAll();
  const fs::path dir = InstallDir();
  // Run from somewhere else: keys and entries go, the installed files stay, and a program the
  // installer did not put there is never deleted.
  const fs::path other = root_ / "build" / "veldaris";
  WriteText(other, "a developer's build");
  UninstallReport first = RunUninstall(places_, other.string(), getpid());
  EXPECT_EQ(first.installDir, InstallDir());
  EXPECT_FALSE(first.scriptStarted);
  EXPECT_TRUE(first.script.empty());
  EXPECT_TRUE(fs::exists(dir / "pack.dat"));
  EXPECT_TRUE(fs::exists(home_ / ".local/share/screensavers/veldaris.scr"));
  EXPECT_FALSE(fs::exists(home_ / "Desktop/Veldaris.desktop"));

  UninstallReport second = RunUninstall(places_, (dir / "veldaris").string(), getpid());
  EXPECT_TRUE(second.installDir.empty());
  EXPECT_FALSE(second.scriptStarted);
  EXPECT_TRUE(fs::exists(dir / "pack.dat"));
  EXPECT_TRUE(fs::exists(dir / "veldaris"));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
}

TEST_F(UninstallerTest, ManifestNamesOutsideTheFolderAreIgnored) {
  InstallAll();
  const fs::path dir = InstallDir();
  WriteText(root_ / "victim", "keep");
  std::ofstream(dir / ".installed-files", std::ios::app) << "file ../../../victim\nfile /victim\ndir /\n";
  RunUninstall(places_, (dir / "veldaris").string(), getpid());
  EXPECT_EQ(ReadText(root_ / "victim"), "keep");
  EXPECT_FALSE(fs::exists(dir / "pack.dat"));
}

TEST_F(UninstallerTest, TakesBackOnlyTheScreensaverListLineTheInstallerAdded) {
  // The installer registers with xscreensaver only when the program is there to read the list.
  const fs::path bin = root_ / "bin";
  WriteText(bin / "xscreensaver", "#!/bin/sh\n");
  fs::permissions(bin / "xscreensaver", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  const std::string original =
      "mode: one\nprograms:\t\\\n  \"Other\"  other -root \\n\\\n- \"Off\" off -root \\n\\\n\nlock: False\n";
  WriteText(home_ / ".xscreensaver", original);
  InstallAll();
  std::vector<std::string> failures;
  const std::string copy = (home_ / ".local/share/screensavers/veldaris.scr").string();
  const bool registered = setup::RegisterScreensaver(places_, copy, &failures);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(registered);
  ASSERT_NE(ReadText(home_ / ".xscreensaver").find("'" + copy + "' -root"), std::string::npos);

  // Run from elsewhere the copy stays, and so does its line.
  RunUninstall(places_, (root_ / "elsewhere" / "veldaris").string(), getpid());
  EXPECT_NE(ReadText(home_ / ".xscreensaver").find("'" + copy + "' -root"), std::string::npos);
  InstallAll();
  RunUninstall(places_, (fs::path(InstallDir()) / "veldaris").string(), getpid());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(ReadText(home_ / ".xscreensaver"), original);
  EXPECT_FALSE(fs::exists(home_ / ".xscreensaver.veldaris-new"));
}

TEST(ScreensaverList, UninstallRemovesOnlyTheProgramsOwnLine) {
  const std::string cmd = "'/s/veldaris.scr' -root";
  // Undoing the insertion gives back the file the installer found.
  for (const char* before :
       {"", "lock: False\n", "programs:\t\\\n  a -root \\n\\\n\nx: 1\n", "a: 1\nprograms:\n  b -root \\n\\\n"}) {
    const std::string installed = setup::WithScreensaverEntry(before, cmd);
    ASSERT_NE(installed, before);
    EXPECT_EQ(WithoutScreensaverEntry(installed, cmd), before) << installed;
  }
  // As xscreensaver writes the list again: the line goes, whether enabled or not, the rest stays.
  const struct {
    const char* config;
    const char* expected;
  } cases[] = {
      {"programs:\t\\\n  a -root \\n\\\n  \"Veldaris\" '/s/veldaris.scr' -root \\n\\\n  b -root \\n\\\n\n",
       "programs:\t\\\n  a -root \\n\\\n  b -root \\n\\\n\n"},
      {"programs:\t\\\n-\t\"Veldaris\"\t'/s/veldaris.scr' -root\t\\n\\\n  b -root\n", "programs:\t\\\n  b -root\n"},
      // Other commands, or ours outside the list, are not the installer's line.
      {"programs:\t\\\n  \"Veldaris\" '/s/veldaris.scr' -root -fast \\n\\\n  b \\n\\\n\n", nullptr},
      {"programs:\t\\\n  b -root \\n\\\n\nnote: '/s/veldaris.scr' -root\n", nullptr},
      {"other: '/s/veldaris.scr' -root\n", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutScreensaverEntry(c.config, cmd), c.expected ? c.expected : c.config) << c.config;
}

TEST_F(UninstallerTest, TheFolderIsMatchedByIdentityNotBySpelling) {
  InstallAll();
  const fs::path dir = InstallDir();
  // A folder whose name differs only in case is another folder: nothing of the installation
  // goes, and its program is not ours to delete.
  const fs::path twin = dir.parent_path() / "VELDARIS";
  WriteText(twin / "veldaris", "someone else's program");
  UninstallReport other = RunUninstall(places_, (twin / "veldaris").string(), getpid());
  EXPECT_TRUE(other.script.empty());
  EXPECT_TRUE(fs::exists(dir / "pack.dat"));
  EXPECT_EQ(ReadText(twin / "veldaris"), "someone else's program");

  // The same folder reached through a link is the installation; the script takes the
  // installed program by its own name.
  InstallAll();
  fs::create_directory_symlink(dir, root_ / "linked");
  const pid_t standIn = StartStandIn();
  UninstallReport linked = RunUninstall(places_, (root_ / "linked" / "veldaris").string(), standIn);
  waitpid(standIn, nullptr, 0);
  EXPECT_FALSE(fs::exists(dir / "pack.dat"));
  ASSERT_TRUE(linked.scriptStarted) << (linked.failures.empty() ? "" : linked.failures.front());
  EXPECT_TRUE(Eventually([&] { return !fs::exists(dir / "veldaris") && !fs::exists(linked.script); }));
  EXPECT_TRUE(fs::is_symlink(root_ / "linked"));
}

TEST_F(UninstallerTest, TakesBackTheEmptyFoldersAndStoresItMadeAndKeepsTheSavedView) {
  // Fresh home: the installer makes the data, menu and screensaver folders. The registry store
  // is there too, left empty by the uninstall (the test's registry lives in memory).
  InstallAll();
  const fs::path dir = InstallDir();
  fs::remove_all(dir / "maps");  // nested files stay by rule; here there are none
  WriteText(home_ / ".config/Tolvane/Veldaris.conf", "\n");
  WriteText(home_ / ".config/Tolvane/VeldarisMachine.conf", "");
  pid_t standIn = StartStandIn();
  UninstallReport report = RunUninstall(places_, (dir / "veldaris").string(), standIn);
  waitpid(standIn, nullptr, 0);
  EXPECT_TRUE(report.failures.empty()) << report.failures.front();
  EXPECT_EQ(FinishText(report), "Uninstall finished !");
  ASSERT_TRUE(report.scriptStarted);
  EXPECT_TRUE(Eventually([&] { return !fs::exists(home_ / ".local") && !fs::exists(report.script); }));
  EXPECT_FALSE(fs::exists(home_ / ".config/Tolvane"));
  EXPECT_TRUE(fs::exists(home_ / "Desktop"));

  // The user's saved view stays, and the finish text says where; so do the folders holding it
  // or the archive's nested file, and another program's store beside ours.
  InstallAll();
  WriteText(dir / "3dari.ini", "the user's view");
  WriteText(home_ / ".config/Tolvane/Other.conf", "[a]\nb=1\n");
  standIn = StartStandIn();
  report = RunUninstall(places_, (dir / "veldaris").string(), standIn);
  waitpid(standIn, nullptr, 0);
  ASSERT_TRUE(report.scriptStarted);
  EXPECT_TRUE(Eventually([&] { return !fs::exists(dir / "veldaris") && !fs::exists(report.script); }));
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(home_ / ".local"))
    left.push_back(fs::relative(entry.path(), home_ / ".local/share").string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".", "Tolvane", "Tolvane/Veldaris", "Tolvane/Veldaris/3dari.ini",
                                            "Tolvane/Veldaris/maps", "Tolvane/Veldaris/maps/extra.bin"}));
  EXPECT_EQ(ReadText(dir / "3dari.ini"), "the user's view");
  EXPECT_EQ(ReadText(home_ / ".config/Tolvane/Other.conf"), "[a]\nb=1\n");
  const std::string finish = FinishText(report);
  EXPECT_EQ(finish.rfind("Uninstall finished !\n", 0), 0u) << finish;
  EXPECT_NE(finish.find((dir / "3dari.ini").string()), std::string::npos) << finish;
}

TEST_F(UninstallerTest, ScreensaverListThroughALinkAndUnreadableLists) {
  const std::string copy = (home_ / ".local/share/screensavers/veldaris.scr").string();
  const std::string withLine =
      setup::WithScreensaverEntry("programs:\t\\\n  a -root \\n\\\n\n", install::ScreensaverCommand(copy));
  // A list kept elsewhere and linked: the file it names changes, the link stays a link.
  WriteText(root_ / "dotfiles" / "xscreensaver", withLine);
  fs::permissions(root_ / "dotfiles" / "xscreensaver", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(root_ / "dotfiles" / "xscreensaver", home_ / ".xscreensaver");
  std::vector<std::string> failures;
  EXPECT_TRUE(UnregisterScreensaver(places_, &failures));
  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_TRUE(fs::is_symlink(home_ / ".xscreensaver"));
  EXPECT_EQ(ReadText(root_ / "dotfiles" / "xscreensaver"), "programs:\t\\\n  a -root \\n\\\n\n");
  EXPECT_EQ(fs::status(root_ / "dotfiles" / "xscreensaver").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "dotfiles"), fs::directory_iterator()), 1);

  // A list that cannot be read is left as it is, and the user is told.
  fs::remove(home_ / ".xscreensaver");
  fs::create_directory(home_ / ".xscreensaver");
  failures.clear();
  EXPECT_FALSE(UnregisterScreensaver(places_, &failures));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("left alone"), std::string::npos) << failures[0];
  EXPECT_TRUE(fs::is_directory(home_ / ".xscreensaver"));
  if (geteuid() != 0) {  // root reads any file
    fs::remove(home_ / ".xscreensaver");
    WriteText(home_ / ".xscreensaver", withLine);
    fs::permissions(home_ / ".xscreensaver", fs::perms::none);
    failures.clear();
    EXPECT_FALSE(UnregisterScreensaver(places_, &failures));
    EXPECT_EQ(failures.size(), 1u);
    fs::permissions(home_ / ".xscreensaver", fs::perms::owner_all);
    EXPECT_EQ(ReadText(home_ / ".xscreensaver"), withLine);
  }
}

TEST(SelfDeleteScript, QuotesThePathAndGivesUpAfterItsBound) {
  EXPECT_EQ(ShellQuote("/a/it's here"), "'/a/it'\\''s here'");
  // A "program" nobody can remove (a folder with something in it), waited for on behalf of a
  // process that does not end: the script still ends, and takes itself away.
  const fs::path root = fs::temp_directory_path() / ("veldaris-script-" + std::to_string(getpid()));
  fs::remove_all(root);
  WriteText(root / "it's a folder" / "inside", "x");
  const fs::path script = root / "script.sh";
  WriteText(script, SelfDeleteScriptText((root / "it's a folder").string(), getpid(), {}, 1, 1));
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "the script was still running after 10 s";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_FALSE(fs::exists(script));
  EXPECT_EQ(ReadText(root / "it's a folder" / "inside"), "x");
  fs::remove_all(root);
}

}  // namespace
}  // namespace uninstall
