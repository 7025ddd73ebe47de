// What the settings sheet writes is what the viewer shows next: the sheet (headless) saves two
// land opacities in turn, and the viewer started after each draws a different picture of the
// same daytime view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PrivateXvfb.h"
#include "StoredPng.h"
#include "platform/base/StartupDirectory.h"
#include "platform/dialog/HeadlessDialogHost.h"
#include "platform/os/FakeWindowSystem.h"
#include "platform/os/Registry.h"
#include "resources-data/dialogs/DialogResources.h"
#include "shell/settings/SettingsSheet.h"

namespace {

namespace fs = std::filesystem;

// Needs the viewer as a built program, so the whole test is compiled down to a skip when
// VELDARIS_EXECUTABLE is not defined.
TEST(SettingsForTheViewer, AChangedLandOpacityChangesTheNextStartsPicture) {
#ifndef VELDARIS_EXECUTABLE
  GTEST_SKIP() << "the viewer executable is not part of this build";
#else
  if (!testsupport::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data";
  if (!fs::exists(data / "globe02048.lan") || !fs::exists(data / "pack.dat")) GTEST_SKIP() << "generated data missing";
  testsupport::PrivateXvfb x({"800x600x24"});
  ASSERT_FALSE(x.Display().empty()) << "no free display between :90 and :99";
  // The process id keeps simultaneous runs apart, and remove_all clears what an earlier process
  // with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("veldaris-settings-viewer-" + std::to_string(getpid()));
  fs::remove_all(dir);
  for (const char* sub : {"run", "config", "runtime"}) fs::create_directories(dir / sub);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  // Links put the data beside the settings file that the sheet will write, while the source folder
  // itself gets no new files. Names starting with a dot are left out.
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      fs::create_symlink(entry.path(), dir / "run" / entry.path().filename());

  os::SetRegistryBackend(os::CreateMemoryRegistry());
  // The sheet writes into the folder in which the viewer is started below; this shared folder is
  // how the setting travels from one to the other.
  base::SetStartupDirectory((dir / "run").string());
  dialog::HeadlessDialogHost host;
  os::FakeWindowSystem windows;

  // One round: the sheet saves the opacity and returns, and only then is the viewer started, so it
  // reads the finished file. Returns the picture's pixels.
  auto shotWith = [&](int landOpacity) {
    host.ScriptSheet([landOpacity](dialog::HeadlessSheet& s) {
      s.Page(0).DragTrack(dialog::resources::globe_page::kLandOpacity, landOpacity);
      s.PressOk();
    });
    EXPECT_EQ(shell::RunSettingsSheet(host, windows, nullptr), 1);
    const std::string shot = (dir / ("opacity" + std::to_string(landOpacity) + ".png")).string();
    // Time, view and frame count are fixed, which leaves the opacity as the intended difference
    // between the two pictures. A viewer that hangs is ended after 180 seconds, and the non-zero
    // status then fails the check below. VELDARIS_EXECUTABLE must be a string literal, as it is
    // joined to its neighbours.
    const std::string command = "cd " + (dir / "run").string() + " && timeout 180 env DISPLAY=" + x.Display() +
                                " XDG_CONFIG_HOME=" + (dir / "config").string() +
                                " XDG_RUNTIME_DIR=" + (dir / "runtime").string() +
                                " LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb VELDARIS_NO_DIALOGS=1"
                                " VELDARIS_FIXED_TIME=2024-03-20T12:00:00 VELDARIS_VIEW=10,45,9000"
                                " VELDARIS_FRAMES=3 VELDARIS_SCREENSHOT=" +
                                shot + " " VELDARIS_EXECUTABLE " /t";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    // A failure here is recorded without stopping; an empty first picture ends the test at the
    // ASSERT after both rounds.
    EXPECT_TRUE(testsupport::DecodeStoredPng(testsupport::ReadFile(shot), &w, &h, &px)) << shot;
    return px;
  };
  const std::vector<uint32_t> opaque = shotWith(255);
  const std::vector<uint32_t> seeThrough = shotWith(40);
  base::SetStartupDirectory("");
  ASSERT_FALSE(opaque.empty());
  ASSERT_EQ(opaque.size(), seeThrough.size());
  size_t changed = 0;
  for (size_t i = 0; i < opaque.size(); ++i) {
    // The largest difference among the three colour channels decides, and the top byte is ignored.
    // 0x204060 against 0x204080 differs by 32 in the lowest channel, which is above 24, so the
    // pixel counts as changed.
    int most = 0;
    for (int shift : {0, 8, 16})
      most = std::max(most, std::abs(int(opaque[i] >> shift & 0xFF) - int(seeThrough[i] >> shift & 0xFF)));
    changed += most > 24;
  }
  RecordProperty("changed", int(changed));
  // More than a fiftieth of the picture must change: of 480000 pixels, over 9600.
  EXPECT_GT(changed, opaque.size() / 50) << "the viewer did not show the land opacity the sheet wrote";
  // An ASSERT that fails above returns before this line, so the folder then stays for inspection.
  if (!std::getenv("VELDARIS_KEEP_TEST_FILES")) fs::remove_all(dir);
#endif
}

}  // namespace
