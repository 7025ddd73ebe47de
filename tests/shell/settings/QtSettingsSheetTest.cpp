// The real settings sheet under a private X server: "/c" through the program entry opens it, a
// theme is chosen and OK pressed with synthetic input, and the file on disk follows. Each page,
// the Theme Name dialog and the Display Settings dialog are grabbed to PNG (VELDARIS_DIALOG_SHOTS
// names the folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "PrivateXvfb.h"
#include "globe/settings/ConfigGlobe.h"
#include "music/config/MusicConfig.h"
#include "platform/base/StartupDirectory.h"
#include "platform/os/Registry.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/dialogs/QtDialogHost.h"
#include "resources/Settings.h"
#include "shell/ProgramEntry.h"
#include "shell/settings/DialogSeams.h"
#include "tests/resources/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Distinct colours in a picture: a blank or unpainted widget has very few.
int Colours(const QImage& image) {
  // Only every second pixel in each direction is looked at, so a 100 x 100 picture gives 2500
  // samples. A null image has height 0 and counts as 0 colours.
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

// Pictures are saved as they are taken, but their colour counts are only stored here. The test
// checks them after the program has returned, so a poor picture does not stop the dialogs halfway.
struct Shots {
  fs::path folder;
  std::vector<std::pair<std::string, int>> taken;  // name, colours
  void Take(QWidget* w, const std::string& name) {
    // Pending layout and paint events are delivered first, otherwise the grab could show a widget
    // before it has its final size.
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
    taken.push_back({name, Colours(image)});
  }
};

TEST(QtSettingsSheet, ConfigModeOpensTheSheetAndOkWritesTheChosenTheme) {
  // Declared ahead of the dialog host and the rest, so it is destroyed last and the private server
  // outlives whatever still draws on it. It stays null when DISPLAY is already set, and that
  // display is used instead.
  std::unique_ptr<testsupport::PrivateXvfb> xvfb;
  if (!std::getenv("DISPLAY")) {
    if (!testsupport::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    xvfb = std::make_unique<testsupport::PrivateXvfb>(std::vector<std::string>{"1024x768x24"});
    if (xvfb->Display().empty()) GTEST_SKIP() << "no free X display";
    setenv("DISPLAY", xvfb->Display().c_str(), 1);
  }
  TempDir dir;
  fs::create_directories(dir.path() / "runtime");
  // The XDG rules want a runtime folder that only its owner can enter.
  fs::permissions(dir.path() / "runtime", fs::perms::owner_all);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("XDG_RUNTIME_DIR", (dir.path() / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  unsetenv("VELDARIS_NO_DIALOGS");
  os::SetRegistryBackend(os::CreateMemoryRegistry());
  base::SetStartupDirectory(dir.path().string());
  ScopedCurrentDir cwd(dir.path());

  Shots shots;
  const char* shotDir = std::getenv("VELDARIS_DIALOG_SHOTS");
  // An unset and an empty variable both fall back to the temporary folder.
  shots.folder = shotDir && *shotDir ? fs::path(shotDir) : dir.path();
  fs::create_directories(shots.folder);

  int chosenTheme = -1, sheetsShown = 0, displayDialogsShown = 0;
  std::string caption;
  // Runs for each dialog the host shows. The clicks on control1034 and control1050 further down
  // open dialogs of their own, so this handler is entered again for them. They are recognised by
  // title, photographed and cancelled before the sheet's own steps go on.
  auto onShown = [&](QWidget* shown) {
    if (shown->windowTitle() == "Display Settings") {
      ++displayDialogsShown;
      shots.Take(shown, "display-settings");
      QTest::mouseClick(shown->findChild<QPushButton*>("control2"), Qt::LeftButton);  // Cancel
      return;
    }
    if (shown->windowTitle() == "Theme Name") {
      shots.Take(shown, "theme-name");
      QTest::mouseClick(shown->findChild<QPushButton*>("control2"), Qt::LeftButton);  // Cancel
      return;
    }
    auto* pages = shown->findChild<QTabWidget*>("pages");
    if (!pages) return;  // a message box (an error of Create): left to the timeout below
    ++sheetsShown;
    caption = shown->windowTitle().toStdString();
    shots.Take(pages->widget(0), "settings-globe-page");
    // The music page is brought to the front before it is grabbed, since a tab that was never
    // current may not be laid out yet.
    pages->setCurrentIndex(1);
    shots.Take(pages->widget(1), "settings-music-page");
    pages->setCurrentIndex(0);
    QTest::mouseClick(shown->findChild<QPushButton*>("control1034"), Qt::LeftButton);
    QTest::mouseClick(shown->findChild<QPushButton*>("control1050"), Qt::LeftButton);  // Save as, cancelled

    auto* themes = shown->findChild<QComboBox*>("control1049");
    // The ASSERT macros return from the enclosing function without a value, so this lambda has to
    // return void.
    ASSERT_NE(themes, nullptr);
    // Three entries guarantee that both index 1 and index 2 can be chosen below.
    ASSERT_GE(themes->count(), 3);
    // Picks an entry that differs from the current one, so an unchanged file cannot pass: current
    // 1 gives 2, current 0 or 2 gives 1.
    chosenTheme = themes->currentIndex() == 1 ? 2 : 1;
    themes->setCurrentIndex(chosenTheme);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand.
    Q_EMIT themes->activated(chosenTheme);
    auto* buttons = shown->findChild<QDialogButtonBox*>("sheetButtons");
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  };
  std::unique_ptr<dialog::DialogHost> host;

  shell::EntryPlatform platform;
  os::WindowSystem* windows = nullptr;
  // QApplication keeps references to argc and argv, so they must live as long as the application
  // does; hence static.
  static int argc = 1;
  static char name[] = "veldaris";
  static char* argv[] = {name, nullptr};
  platform.createWindowSystem = [&]() -> std::unique_ptr<os::WindowSystem> {
    auto created = platform::CreateQtWindowSystem(argc, argv);
    // Ownership goes to the caller; this plain pointer is kept for createGraphics, which yields
    // null if it is asked before a window system exists.
    windows = created.get();
    return created;
  };
  platform.createGraphics = [&]() -> std::unique_ptr<gfx::System> {
    return windows ? platform::CreateGlSystem(*windows) : nullptr;
  };
  platform.libraryAvailable = [](const std::string&) { return true; };
  shell::FillDialogSeams(platform.hooks, [&]() -> dialog::DialogHost& {
    // Made on the first request and reused afterwards, so all dialogs report to the same onShown.
    if (!host) host = platform::CreateQtDialogHost(onShown);
    return *host;
  });
  shell::ProgramMain("/opt/veldaris/veldaris", "/c", std::move(platform));

  // A hard stop, because chosenTheme is still -1 if the sheet never appeared and the checks below
  // would index with it.
  ASSERT_EQ(sheetsShown, 1);
  EXPECT_EQ(caption, "Veldaris Settings");
  EXPECT_EQ(displayDialogsShown, 1);
  for (const auto& [shot, colours] : shots.taken) EXPECT_GT(colours, 8) << shot;
  // Two pages, the Theme Name dialog and the Display Settings dialog.
  EXPECT_EQ(shots.taken.size(), 4u);

  const auto bytes = ReadBytes(dir.path() / "Veldaris.ini");
  ASSERT_FALSE(bytes.empty());
  // The file is parsed again by a fresh object, so the checks see what was stored and not what the
  // sheet held in memory.
  CSettings written(std::make_unique<globe::ConfigGlobe>(), std::make_unique<music::MusicConfigPart>());
  written.LoadBytes(bytes.data(), bytes.size());
  // The cast is valid because the globe part handed in above is a ConfigGlobe.
  const auto& globe = *static_cast<globe::ConfigGlobe*>(written.Globe());
  EXPECT_EQ(globe.CurrentTheme(), chosenTheme);
  // Choosing a theme must also copy its values into the main record: bytes 12 to 139 have to
  // match, while the first 12 bytes are not compared.
  EXPECT_EQ(std::memcmp(globe.MainRecord().data() + 12, globe.Theme(chosenTheme).data() + 12, 128), 0);
  base::SetStartupDirectory("");
}

}  // namespace
