// The uninstall dialog's procedure through the headless dialog host: its text, Cancel leaving
// the installation alone, and Uninstall removing it and saying so.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/dialog/HeadlessDialogHost.h"
#include "resources-data/dialogs/InstallDialogs.h"
#include "setup/Installer.h"
#include "tests/setup/SetupFixture.h"
#include "uninstall/UninstallDialog.h"

namespace uninstall {
namespace {

using namespace setuptest;
using dialog::HeadlessDialog;
using dialog::HeadlessDialogHost;
using os::RootKey;
namespace res = dialog::resources;
namespace ids = dialog::resources::uninstall_dialog;

class UninstallDialogTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    const auto report = setup::Install(setup::InstallChoice{InstallDir()}, places_, MakeInstaller(MakeTree()).string());
    // A fatal failure here also skips the test body. The message is only built on failure, so
    // front() is not called on an empty list.
    ASSERT_TRUE(report.failures.empty()) << report.failures.front();
  }
  // Sorted because directory iteration has no fixed order. It compares paths only, not contents.
  std::vector<std::string> Listing() const {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // Runs the dialog for the installed program on behalf of a short-lived stand-in process.
  intptr_t Run(HeadlessDialogHost& host, int button) {
    // The script has to be in place before the dialog runs. Capturing by reference works because
    // Run is still active when the lambda is called.
    host.ScriptDialog(res::kUninstall, [&](HeadlessDialog& d) {
      text_ = d.GetText(ids::kText, 1000);
      d.Click(button);
    });
    const pid_t standIn = fork();
    if (standIn == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // _exit leaves without running the test process's exit handlers or flushing its copied
      // output buffers.
      _exit(0);
    }
    const intptr_t result =
        RunUninstallDialog(host, places_, (fs::path(InstallDir()) / "veldaris").string(), standIn, &failures_);
    // An ended child keeps its process id until it is waited for, so the removal script could
    // otherwise take it for a running program.
    waitpid(standIn, nullptr, 0);
    return result;
  }
  // Stays empty if the dialog was never shown.
  std::string text_;
  std::vector<std::string> failures_;
};

TEST_F(UninstallDialogTest, CancelKeepsEverything) {
  const std::vector<std::string> before = Listing();
  HeadlessDialogHost host;
  // 0 means nothing was uninstalled; the Uninstall button gives 1.
  EXPECT_EQ(Run(host, ids::kCancel), 0);
  EXPECT_EQ(text_,
            "This will uninstall Veldaris v1.2.Please click Uninstall to remove the program,or Cancel to keep Veldaris "
            "v1.2 on your computer.");
  EXPECT_TRUE(host.MessageBoxes().empty());
  EXPECT_EQ(Listing(), before);
  EXPECT_TRUE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris"));
  EXPECT_TRUE(os::Registry().KeyExists(RootKey::LocalMachine,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veldaris"));
  EXPECT_TRUE(failures_.empty());
}

TEST_F(UninstallDialogTest, UninstallRemovesTheInstallationAndSaysFinished) {
  HeadlessDialogHost host;
  EXPECT_EQ(Run(host, ids::kUninstall), 1);
  // Fatal, because the next lines index the first box.
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_EQ(host.MessageBoxes()[0].text, "Uninstall finished !");
  EXPECT_EQ(host.MessageBoxes()[0].caption, "Veldaris");
  EXPECT_EQ(host.MessageBoxes()[0].flags, dialog::MB_OK | dialog::MB_TEXTUTF8);
  EXPECT_FALSE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris"));
  EXPECT_FALSE(fs::exists(fs::path(InstallDir()) / "pack.dat"));
  EXPECT_FALSE(fs::exists(home_ / ".local/share/applications/Veldaris"));
  EXPECT_TRUE(failures_.empty()) << failures_.front();
  // The script takes the program once the stand-in has ended.
  bool gone = false;
  // Waits at most 200 * 50 ms = 10 s, since the script works in its own process after the dialog
  // has returned.
  for (int i = 0; i < 200 && !gone; ++i) {
    // The script goes last, after the folders it empties.
    gone = !fs::exists(fs::path(InstallDir()) / "veldaris") && fs::is_empty(root_ / "tmp");
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone);
}

TEST_F(UninstallDialogTest, APackagedInstallationOnlyTellsHowToRemoveThePackage) {
  // This marker file makes the installation count as packaged. It is written before the listing is
  // taken, so it appears in both listings.
  WriteText(fs::path(InstallDir()) / "packaged", "veldaris\n");
  const std::vector<std::string> before = Listing();
  HeadlessDialogHost host;
  EXPECT_EQ(Run(host, ids::kUninstall), 0);
  // The scripted click is never used: the message box takes the place of the dialog.
  EXPECT_TRUE(host.DialogsRun().empty());
  ASSERT_EQ(host.MessageBoxes().size(), 1u);
  EXPECT_NE(host.MessageBoxes()[0].text.find("\n    sudo apt remove veldaris"), std::string::npos)
      << host.MessageBoxes()[0].text;
  EXPECT_EQ(Listing(), before);
  EXPECT_TRUE(os::Registry().KeyExists(RootKey::CurrentUser, "Software\\Tolvane\\Veldaris"));
}

}  // namespace
}  // namespace uninstall
