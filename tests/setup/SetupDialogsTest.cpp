// The setup and finish dialogs' procedures through the headless dialog host: what the setup
// dialog shows, Browse, Install reading the controls, and Cancel leaving everything as it was.
#include <algorithm>
#include <optional>

#include "SetupFixture.h"
#include "platform/dialog/HeadlessDialogHost.h"
#include "resources-data/dialogs/InstallDialogs.h"
#include "setup/SetupDialogs.h"

namespace setup {
namespace {

using namespace setuptest;
using dialog::HeadlessDialog;
using dialog::HeadlessDialogHost;
using os::RootKey;
namespace res = dialog::resources;
namespace ids = dialog::resources::setup_dialog;

class SetupDialogTest : public HomeFixture {
 protected:
  // Every path under the private root, to compare before and after.
  std::vector<std::string> Listing() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  intptr_t Run(HeadlessDialogHost& host, const fs::path& installer) {
    return RunSetupDialog(host, places_, installer.string(), &failures_);
  }
  std::vector<std::string> failures_;
};

TEST_F(SetupDialogTest, OpensWithTitleProposedDirectoryAndAllOptionsChecked) {
  const fs::path installer = MakeInstaller(MakeTree());
  for (const char* recorded : {"", "/mnt/games/Veldaris"}) {
    if (*recorded) os::RegSetString(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "installdir", recorded);
    HeadlessDialogHost host;
    bool shown = false;
    host.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
      shown = true;
      EXPECT_EQ(d.GetText(ids::kTitle, 1000), "Install Veldaris v1.2");
      EXPECT_EQ(d.GetText(ids::kDirectory, 1000), *recorded ? std::string(recorded) : InstallDir());
      EXPECT_EQ(d.TextLimit(ids::kDirectory), 256);
      for (int box : {ids::kStartMenu, ids::kDesktop, ids::kScreensaver}) EXPECT_TRUE(d.IsButtonChecked(box)) << box;
      d.Click(ids::kCancel);
    });
    EXPECT_EQ(Run(host, installer), 2);
    EXPECT_TRUE(shown);
  }
}

TEST_F(SetupDialogTest, BrowseReplacesTheDirectoryOnlyWhenAFolderIsChosen) {
  HeadlessDialogHost host;
  host.AnswerFolder(std::string("/mnt/games"));
  host.AnswerFolder(std::nullopt);
  host.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
    d.Click(ids::kBrowse);
    EXPECT_EQ(d.GetText(ids::kDirectory, 1000), "/mnt/games");
    d.Click(ids::kBrowse);  // the chooser is cancelled this time
    EXPECT_EQ(d.GetText(ids::kDirectory, 1000), "/mnt/games");
    d.Click(ids::kCancel);
  });
  EXPECT_EQ(Run(host, MakeInstaller(MakeTree())), 2);
}

TEST_F(SetupDialogTest, InstallReadsTheDirectoryAndEachOption) {
  const fs::path installer = MakeInstaller(MakeTree());
  const fs::path menuEntry = home_ / ".local/share/applications/Veldaris/settings.desktop";
  const fs::path desktopEntry = home_ / "Desktop/Veldaris.desktop";
  const fs::path copy = home_ / ".local/share/screensavers/veldaris.scr";
  // Which check box the user clears, and so which of the three things is left out.
  const struct {
    int cleared;
    bool menu, desktop, screensaver;
  } cases[] = {
      {0, true, true, true},
      {ids::kStartMenu, false, true, true},
      {ids::kDesktop, true, false, true},
      {ids::kScreensaver, true, true, false},
  };
  int run = 0;
  for (const auto& c : cases) {
    for (const fs::path& p : {menuEntry, desktopEntry, copy}) fs::remove(p);
    const fs::path chosen = root_ / ("games" + std::to_string(run++));
    HeadlessDialogHost host;
    bool finished = false;
    host.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
      d.TypeText(ids::kDirectory, chosen.string());
      if (c.cleared) d.Click(c.cleared);
      d.Click(ids::kInstall);
    });
    host.ScriptDialog(res::kSetupFinished, [&](HeadlessDialog& d) {
      // The finish dialog comes after the files are in place.
      finished = true;
      EXPECT_EQ(d.GetText(res::setup_finished::kText, 1000), "Installed successfully!");
      EXPECT_EQ(ReadText(chosen / "Veldaris" / "pack.dat"), ReadText(root_ / "tree/Veldaris/pack.dat"));
      d.Click(res::setup_finished::kFinish);
    });
    EXPECT_EQ(Run(host, installer), 1) << c.cleared;
    EXPECT_TRUE(finished);
    EXPECT_EQ(host.DialogsRun(), (std::vector<int>{res::kSetup, res::kSetupFinished}));
    std::string recorded;
    os::RegQueryString(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "installdir", &recorded);
    EXPECT_EQ(recorded, (chosen / "Veldaris").string());
    EXPECT_EQ(fs::exists(menuEntry), c.menu) << c.cleared;
    EXPECT_EQ(fs::exists(desktopEntry), c.desktop) << c.cleared;
    EXPECT_EQ(fs::exists(copy), c.screensaver) << c.cleared;
  }
  EXPECT_TRUE(failures_.empty()) << failures_.front();
}

TEST_F(SetupDialogTest, CancelChangesNothing) {
  const fs::path installer = MakeInstaller(MakeTree());
  const std::vector<std::string> before = Listing();
  HeadlessDialogHost host;
  host.AnswerFolder((root_ / "games").string());
  host.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
    d.Click(ids::kBrowse);
    d.Click(ids::kDesktop);
    d.TypeText(ids::kDirectory, (root_ / "elsewhere").string());
    d.Click(ids::kCancel);
  });
  EXPECT_EQ(Run(host, installer), 2);
  EXPECT_EQ(host.DialogsRun(), std::vector<int>{res::kSetup});
  EXPECT_EQ(Listing(), before);
  EXPECT_FALSE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane"));
  EXPECT_FALSE(os::Registry().KeyExists(RootKey::LocalMachine,
                                        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veldaris"));
  EXPECT_TRUE(failures_.empty());
}

}  // namespace
}  // namespace setup
