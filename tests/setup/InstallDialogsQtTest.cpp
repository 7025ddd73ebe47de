// The installer's and the uninstaller's dialogs as real widgets under a private X server: the
// finish and uninstall dialogs open centred and above other windows, every label and button
// fits its rectangle, and the buttons drive the procedures. Each dialog is grabbed to PNG
// (VELDARIS_DIALOG_SHOTS names the folder).
#include <sys/wait.h>
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <set>

#include "PrivateXvfb.h"
#include "SetupFixture.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/dialogs/QtDialogHost.h"
#include "resources-data/dialogs/DialogResources.h"
#include "setup/Installer.h"
#include "setup/SetupDialogs.h"
#include "uninstall/UninstallDialog.h"

namespace setup {
namespace {

using namespace setuptest;

// Looks at every second pixel in both directions, about a quarter of the image, and counts the
// distinct values. Take uses the count to tell a painted dialog from a blank one.
int Colours(const QImage& image) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

// Adds a display and a Qt window system to the private home. The tests hand CreateQtDialogHost a
// callback that receives each widget shown; it checks the widget and then clicks, accepts or
// closes it, because the call that opened a modal dialog returns only once that dialog ends.
class InstallDialogsQtTest : public HomeFixture {
 protected:
  void SetUp() override {
    // Comes first because root_, used below, belongs to the base fixture.
    HomeFixture::SetUp();
    if (!std::getenv("DISPLAY")) {
      if (!testsupport::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
      xvfb_ = std::make_unique<testsupport::PrivateXvfb>(std::vector<std::string>{"1024x768x24"});
      if (xvfb_->Display().empty()) GTEST_SKIP() << "no free X display";
      setenv("DISPLAY", xvfb_->Display().c_str(), 1);
    }
    fs::create_directories(root_ / "runtime");
    // The XDG rules want the runtime folder open to its owner alone, so the mode is 0700.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    // Has to be set before the window system is created, since Qt picks its platform plugin when
    // the application object is built.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    unsetenv("VELDARIS_NO_DIALOGS");
    // Static because Qt goes on using argc and argv for as long as its application object lives.
    static int argc = 1;
    static char name[] = "setup";
    static char* argv[] = {name, nullptr};
    windows_ = platform::CreateQtWindowSystem(argc, argv);
    ASSERT_NE(windows_, nullptr);
    const char* shotDir = std::getenv("VELDARIS_DIALOG_SHOTS");
    // An unset and an empty variable both send the pictures to the test's own folder.
    shots_ = shotDir && *shotDir ? fs::path(shotDir) : root_;
    fs::create_directories(shots_);
  }

  // What every dialog must look like: each label, check box and button shows its whole text.
  void ExpectNothingClipped(QWidget* shown) {
    for (QLabel* label : shown->findChildren<QLabel*>()) {
      // A wrapped label keeps its width and grows downwards, so its needed height is compared; an
      // unwrapped one can only run out of width.
      if (label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
      } else {
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
      }
    }
    for (QAbstractButton* button : shown->findChildren<QAbstractButton*>()) {
      EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
      // Two pixels of height are forgiven: a hint of 25 passes on a button 23 high, a hint of 26
      // fails.
      EXPECT_LE(button->sizeHint().height(), button->height() + 2) << button->text().toStdString();
    }
  }
  // Centred on the screen (within a frame's width) and kept on top.
  void ExpectCentredOnTop(QWidget* shown) {
    EXPECT_TRUE(shown->windowFlags() & Qt::WindowStaysOnTopHint) << shown->windowTitle().toStdString();
    const QPoint centre = shown->screen()->geometry().center();
    const QPoint mine = shown->frameGeometry().center();
    // The distance is the horizontal plus the vertical offset: 12 right and 12 down gives 24 and
    // passes, 20 and 5 gives 25 and fails.
    EXPECT_LE((mine - centre).manhattanLength(), 24)
        << shown->windowTitle().toStdString() << " at " << mine.x() << "," << mine.y();
  }
  // Pending events run first so that layout and painting are done before the grab. At least nine
  // sampled colours are needed to pass.
  void Take(QWidget* shown, const std::string& name) {
    QApplication::processEvents();
    const QImage image = shown->grab().toImage();
    image.save(QString::fromStdString((shots_ / (name + ".png")).string()));
    EXPECT_GT(Colours(image), 8) << name;
  }
  // Controls carry their dialog id in the object name, so id 1007 is looked up as "control1007". A
  // missing button ends only this function, not the calling test.
  static void Click(QWidget* shown, int id) {
    auto* button = shown->findChild<QPushButton*>(QStringLiteral("control%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  std::unique_ptr<testsupport::PrivateXvfb> xvfb_;
  // Declared after xvfb_ and so destroyed before it: the window system lets go of the display
  // while the server still runs.
  std::unique_ptr<os::WindowSystem> windows_;
  fs::path shots_;
};

TEST_F(InstallDialogsQtTest, SetupAndFinishDialogs) {
  const fs::path installer = MakeInstaller(MakeTree());
  std::vector<std::string> shown;
  auto host = platform::CreateQtDialogHost([&](QWidget* w) {
    const std::string title = w->windowTitle().toStdString();
    shown.push_back(title);
    ExpectNothingClipped(w);
    if (title == "Setup") {
      auto* directory = w->findChild<QLineEdit*>("control1001");
      ASSERT_NE(directory, nullptr);
      EXPECT_EQ(directory->text().toStdString(), InstallDir());
      Take(w, "setup-dialog");
      Click(w, 1);  // Install
    } else if (title == "Install Veldaris") {
      ExpectCentredOnTop(w);
      Take(w, "setup-finished");
      Click(w, 1007);  // Finish
    } else {
      // An unexpected dialog is closed so that the run can end; its title in `shown` then fails
      // the comparison below.
      w->close();
    }
  });
  std::vector<std::string> failures;
  // The result 1 stands for a completed installation; the callback has clicked through both
  // dialogs by the time it arrives.
  EXPECT_EQ(RunSetupDialog(*host, places_, installer.string(), &failures), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Setup", "Install Veldaris"}));
  EXPECT_TRUE(fs::exists(fs::path(InstallDir()) / "pack.dat"));
}

TEST_F(InstallDialogsQtTest, PathsAreUtf8FromTheFolderFieldToTheDiskAndInTheMusicLists) {
  const fs::path installer = MakeInstaller(MakeTree());
  const fs::path home = root_ / "józef";
  fs::create_directories(home);
  const std::string homeText = home.string();
  // Only HOME is defined, so the other places fall back to their defaults below it. The returned
  // pointer refers to homeText, which has to outlive the call.
  const install::UserPlaces places = install::UserPlacesFrom(
      [&](const char* name) -> const char* { return std::string(name) == "HOME" ? homeText.c_str() : nullptr; });
  const fs::path typed = root_ / "Spiele für Kinder – ½";
  std::vector<QString> boxes;
  auto host = platform::CreateQtDialogHost([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      // The refusal names the folder as typed.
      boxes.push_back(box->text());
      Take(box, "setup-refused");
      box->accept();
    } else if (w->windowTitle() == QStringLiteral("Setup")) {
      auto* directory = w->findChild<QLineEdit*>("control1001");
      ASSERT_NE(directory, nullptr);
      EXPECT_EQ(directory->text(), QString::fromUtf8(homeText + "/.local/share/Tolvane/Veldaris"));
      // A folder under /usr is refused, which brings up the message box handled above. The same
      // dialog then takes a second folder, so one pass covers both the refusal and the success.
      directory->setText(QStringLiteral("/usr/Spiele für Józef"));
      Click(w, 1);  // Install: refused, the dialog stays
      directory->setText(QString::fromUtf8(typed.string()));
      Click(w, 1);
    } else if (w->windowTitle() == QStringLiteral("Install Veldaris")) {
      Click(w, 1007);  // Finish
    } else {
      w->close();
    }
  });
  std::vector<std::string> failures;
  EXPECT_EQ(RunSetupDialog(*host, places, installer.string(), &failures), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("/usr/Spiele für Józef/Veldaris"))) << boxes[0].toStdString();
  // The refused first try stays in the list although the second one succeeded and the dialog
  // returned 1.
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_EQ(ReadText(typed / "Veldaris" / "readme.htm"), "<p>read me</p>");

  // The music page's folder and file lists hold paths too.
  namespace music = dialog::resources::music_page;
  const std::string folder = (root_ / "Musik für Józef").string();
  std::string readBack[2];
  // This callback looks at the widgets from the Qt side, while the dialog procedure below reads
  // the same rows back through the dialog interface. Both must give the original UTF-8 bytes.
  auto lists = platform::CreateQtDialogHost([&](QWidget* w) {
    for (int id : {music::kDirectoryList, music::kFileList}) {
      auto* list = w->findChild<QListWidget*>(QStringLiteral("control%1").arg(id));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->count(), 1);
      EXPECT_EQ(list->item(0)->text(), QString::fromUtf8(folder));
    }
    w->close();
  });
  lists->RunModal(
      *dialog::resources::Find(dialog::resources::kMusicPage),
      [&](dialog::Dialog& d, const dialog::Message& m) -> intptr_t {
        // The rows are added at initialisation, which has to come before the callback above, as
        // that expects one row in each list.
        if (m.message == dialog::WM_INITDIALOG) {
          for (int id : {music::kDirectoryList, music::kFileList}) d.AddListItem(id, folder);
          readBack[0] = d.ListText(music::kDirectoryList, 0);
          readBack[1] = d.ListText(music::kFileList, 0);
        }
        return 0;
      },
      0);
  EXPECT_EQ(readBack[0], folder);
  EXPECT_EQ(readBack[1], folder);
}

TEST_F(InstallDialogsQtTest, UninstallDialogCancelThenUninstall) {
  ASSERT_TRUE(Install(InstallChoice{InstallDir()}, places_, MakeInstaller(MakeTree()).string()).failures.empty());
  std::vector<std::string> shown;
  // Captured by reference, so the same host presses Cancel (2) in the first run and Uninstall (1)
  // once the variable is changed below.
  int button = 2;
  auto host = platform::CreateQtDialogHost([&](QWidget* w) {
    const std::string title = w->windowTitle().toStdString();
    shown.push_back(title);
    ExpectNothingClipped(w);
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      EXPECT_EQ(box->text().toStdString(), "Uninstall finished !");
      box->accept();
      // The closing message box has a different title and no numbered controls, so it must not
      // reach the checks below.
      return;
    }
    ASSERT_EQ(title, "Uninstall Veldaris v1.2");
    ExpectCentredOnTop(w);
    auto* text = w->findChild<QLabel*>("control1071");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(),
              "This will uninstall Veldaris v1.2.Please click Uninstall to remove the program,or Cancel to keep "
              "Veldaris v1.2 on your computer.");
    if (button == 2) Take(w, "uninstall-dialog");
    Click(w, button);
  });
  std::vector<std::string> failures;
  const std::string program = (fs::path(InstallDir()) / "veldaris").string();
  // The program file stays: the self-delete script waits for a process that is already gone.
  EXPECT_EQ(uninstall::RunUninstallDialog(*host, places_, program, getpid(), &failures), 0);
  EXPECT_TRUE(fs::exists(fs::path(InstallDir()) / "pack.dat"));
  button = 1;
  // The child's process id stands in for the running program, which the uninstaller is told to
  // wait for. The test's own id would not do, as this process has to live on.
  const pid_t standIn = fork();
  // _exit skips the exit handlers and buffered output that the child inherited from the test
  // process.
  if (standIn == 0) _exit(0);
  EXPECT_EQ(uninstall::RunUninstallDialog(*host, places_, program, standIn, &failures), 1);
  // Until it is collected here the ended child keeps its process id, so the system cannot give
  // that id to another process while the uninstaller uses it.
  waitpid(standIn, nullptr, 0);
  EXPECT_FALSE(fs::exists(fs::path(InstallDir()) / "pack.dat"));
  // The self-delete script ends before the private home is cleared away.
  for (int i = 0; i < 200 && !fs::is_empty(root_ / "tmp"); ++i) QTest::qWait(50);
  EXPECT_EQ(shown, (std::vector<std::string>{"Uninstall Veldaris v1.2", "Uninstall Veldaris v1.2", "Veldaris"}));
}

TEST_F(InstallDialogsQtTest, PackagedUninstallOnlyShowsTheRemovalCommand) {
  ASSERT_TRUE(Install(InstallChoice{InstallDir()}, places_, MakeInstaller(MakeTree()).string()).failures.empty());
  // This marker file, holding the package name, is what makes the folder count as packaged.
  WriteText(fs::path(InstallDir()) / "packaged", "veldaris\n");
  std::vector<std::string> texts;
  auto host = platform::CreateQtDialogHost([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      texts.push_back(box->text().toStdString());
      ExpectNothingClipped(box);
      Take(box, "uninstall-packaged");
      box->accept();
    } else {
      ADD_FAILURE() << "unexpected " << w->windowTitle().toStdString();
      w->close();
    }
  });
  std::vector<std::string> failures;
  const std::string program = (fs::path(InstallDir()) / "veldaris").string();
  // Returns 0, as a cancelled run does, because nothing was removed.
  EXPECT_EQ(uninstall::RunUninstallDialog(*host, places_, program, getpid(), &failures), 0);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("sudo apt remove veldaris"), std::string::npos) << texts[0];
  EXPECT_TRUE(fs::exists(fs::path(InstallDir()) / "pack.dat"));
}

}  // namespace
}  // namespace setup
