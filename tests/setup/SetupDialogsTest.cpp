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

// Tests share one pattern: a script acts on the dialog in place of a user, Run() returns the
// dialog's result, and the checks then look at the disk, the registry and the host's record of
// dialogs and message boxes. The fixture gives each test a fresh root folder and an in-memory
// registry.
class SetupDialogTest : public HomeFixture {
 protected:
  // Every path under the private root, to compare before and after.
  std::vector<std::string> Listing() const {
    // Directory iteration order is unspecified, so the paths are sorted to make two listings
    // comparable. Only names are compared; a changed file content would not show.
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // Passes places_ as it stands at the call, so a test that changes the environment must rebuild
  // places_ first. failures_ is not cleared between runs in one test.
  intptr_t Run(HeadlessDialogHost& host, const fs::path& installer) {
    return RunSetupDialog(host, places_, installer.string(), &failures_);
  }
  std::vector<std::string> failures_;
};

TEST_F(SetupDialogTest, OpensWithTitleProposedDirectoryAndAllOptionsChecked) {
  const fs::path installer = MakeInstaller(MakeTree());
  // The empty string stands for no recorded folder, and that pass must come first: the registry is
  // not reset between passes, so the value written in the second would hide the proposed default.
  for (const char* recorded : {"", "/mnt/games/Veldaris"}) {
    if (*recorded) os::RegSetString(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris", "installdir", recorded);
    HeadlessDialogHost host;
    // The expectations in the script count only if it runs, so this flag proves that the dialog
    // really opened.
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
  // The two answers are used in order: the first Browse gets a folder, the second gets nullopt,
  // which must leave "/mnt/games" in the field.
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
    // Zero means that no box is clicked, so all three extras are expected.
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
    // Extras from the previous pass would make the existence checks below pass or fail wrongly.
    // Removing a path that does not exist is not an error, so the first pass is fine.
    for (const fs::path& p : {menuEntry, desktopEntry, copy}) fs::remove(p);
    // A new folder for each pass, games0 to games3, so that files and the recorded path can only
    // come from the current run.
    const fs::path chosen = root_ / ("games" + std::to_string(run++));
    HeadlessDialogHost host;
    bool finished = false;
    host.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
      d.TypeText(ids::kDirectory, chosen.string());
      // The boxes start checked, so a single click clears one.
      if (c.cleared) d.Click(c.cleared);
      d.Click(ids::kInstall);
    });
    host.ScriptDialog(res::kSetupFinished, [&](HeadlessDialog& d) {
      // The finish dialog comes after the files are in place.
      finished = true;
      EXPECT_EQ(d.GetText(res::setup_finished::kText, 1000), "Installed successfully!");
      // The typed folder is the parent: typing games0 puts the files in games0/Veldaris, and that
      // longer path is also what the registry records. The 300003 bytes of pack.dat are compared
      // whole.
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
  // The streamed front() is evaluated only if the expectation fails, so it is never called on an
  // empty vector.
  EXPECT_TRUE(failures_.empty()) << failures_.front();
}

TEST_F(SetupDialogTest, ARefusedFolderOrAFailedStepIsShownAndTheDialogStaysOpen) {
  const fs::path installer = MakeInstaller(MakeTree());
  HeadlessDialogHost host;
  bool finished = false;
  // Scripts are matched by dialog, not by registration order, so the finish dialog can be scripted
  // before the setup dialog that leads to it.
  host.ScriptDialog(res::kSetupFinished, [&](HeadlessDialog& d) {
    finished = true;
    d.Click(res::setup_finished::kFinish);
  });
  host.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
    // Refused folders: the reason in a box, nothing written, the dialog still open.
    for (const char* refused : {"/", "/usr/games", "relative/path"}) {
      d.TypeText(ids::kDirectory, refused);
      d.Click(ids::kInstall);
      EXPECT_FALSE(d.Ended()) << refused;
    }
    EXPECT_FALSE(finished);
    // This has to be checked before the accepted install below, which is part of the same dialog
    // session.
    EXPECT_FALSE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane"));
    // "~" stands for the home folder.
    d.TypeText(ids::kDirectory, "~/Games");
    d.Click(ids::kInstall);
  });
  EXPECT_EQ(Run(host, installer), 1);
  EXPECT_TRUE(finished);
  // An assertion rather than an expectation, because the lines below index the boxes. Three
  // refusals give three boxes, in the order typed, and the accepted folder adds none.
  ASSERT_EQ(host.MessageBoxes().size(), 3u);
  EXPECT_NE(host.MessageBoxes()[0].text.find("a folder in the root folder"), std::string::npos)
      << host.MessageBoxes()[0].text;
  EXPECT_NE(host.MessageBoxes()[1].text.find("a system folder"), std::string::npos) << host.MessageBoxes()[1].text;
  EXPECT_NE(host.MessageBoxes()[2].text.find("not an absolute path"), std::string::npos);
  EXPECT_EQ(host.MessageBoxes()[0].flags, dialog::MB_OK | dialog::MB_ICONERROR | dialog::MB_TEXTUTF8);
  EXPECT_EQ(ReadText(home_ / "Games/Veldaris/readme.htm"), "<p>read me</p>");

  // A step that fails (here: no archive to unpack) is reported instead of success.
  HeadlessDialogHost again;
  // A new host starts with no message boxes, so the count of one below belongs to this run alone.
  bool finishedAgain = false;
  again.ScriptDialog(res::kSetupFinished, [&](HeadlessDialog&) { finishedAgain = true; });
  again.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
    d.TypeText(ids::kDirectory, (root_ / "games").string());
    d.Click(ids::kInstall);
    EXPECT_FALSE(d.Ended());
    // The failed install leaves the dialog open, so the script has to close it, and the result is
    // 2 rather than 1.
    d.Click(ids::kCancel);
  });
  EXPECT_EQ(Run(again, root_ / "no-such-installer"), 2);
  EXPECT_FALSE(finishedAgain);
  ASSERT_EQ(again.MessageBoxes().size(), 1u);
  EXPECT_NE(again.MessageBoxes()[0].text.find("no archive found"), std::string::npos) << again.MessageBoxes()[0].text;
}

TEST_F(SetupDialogTest, WithoutAHomeFolderNothingIsProposedOrWritten) {
  // Only the data folder is known; the old rule made "<data>/Tolvane/Veldaris" of it.
  env_ = {{"XDG_DATA_HOME", (root_ / "data").string()}, {"TMPDIR", (root_ / "tmp").string()}};
  // SetUp() built places_ with HOME set, so it is rebuilt from the reduced environment. A missing
  // name gives nullptr, as getenv does, and a found one points into env_, which must stay
  // unchanged while the pointer is used.
  places_ = install::UserPlacesFrom([this](const char* name) -> const char* {
    auto it = env_.find(name);
    return it == env_.end() ? nullptr : it->second.c_str();
  });
  // Taken before MakeInstaller() runs inside the Run() call below, which is why the tree and the
  // installer have to be filtered out afterwards.
  const std::vector<std::string> before = Listing();
  HeadlessDialogHost host;
  host.ScriptDialog(res::kSetup, [&](HeadlessDialog& d) {
    EXPECT_EQ(d.GetText(ids::kDirectory, 1000), "");
    d.TypeText(ids::kDirectory, (root_ / "data").string());
    d.Click(ids::kInstall);
  });
  // The script never clicks Cancel, yet the run must not report success: a usable folder was
  // typed, but Install is refused with a message naming HOME.
  EXPECT_EQ(Run(host, MakeInstaller(MakeTree())), dialog::IDCANCEL);
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_NE(host.MessageBoxes()[0].text.find("HOME"), std::string::npos) << host.MessageBoxes()[0].text;
  std::vector<std::string> after = Listing();
  after.erase(std::remove_if(after.begin(), after.end(),
                             [&](const std::string& p) {
                               // rfind() with position 0 matches only at the start, making it a
                               // prefix test that covers the tree folder and everything below it.
                               // The sort order survives the removal, so the lists can be compared
                               // directly.
                               return p.rfind((root_ / "tree").string(), 0) == 0 || p == (root_ / "installer").string();
                             }),
              after.end());
  EXPECT_EQ(after, before);
}

TEST_F(SetupDialogTest, CancelChangesNothing) {
  const fs::path installer = MakeInstaller(MakeTree());
  // The installer already exists here, so the listings can be compared without filtering.
  const std::vector<std::string> before = Listing();
  HeadlessDialogHost host;
  // Browse, a cleared box and a typed path each change a control first, so the test shows that
  // edits have no effect until Install is clicked.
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
