/*
 * Plays scripted users against the settings sheet without a display and checks the return code and
 * the file left on disk. A test first queues its script with ScriptSheet and then calls Run, which
 * opens the sheet and lets the script act on it. Results are read back from the file, either the
 * way the viewer does it or through a fresh CSettings. The fixture points the startup and current
 * directories at a temporary folder, so the tests do not share a settings file.
 */
#include <gtest/gtest.h>

#include "globe/GlobeConfig.h"
#include "globe/GlobeSettingsSource.h"
#include "globe/settings/ConfigGlobe.h"
#include "music/config/MusicConfig.h"
#include "platform/base/StartupDirectory.h"
#include "platform/dialog/HeadlessDialogHost.h"
#include "platform/os/FakeWindowSystem.h"
#include "platform/os/Registry.h"
#include "resources-data/DefaultResources.h"
#include "resources-data/dialogs/DialogResources.h"
#include "resources/Settings.h"
#include "shell/settings/SettingsSheet.h"
#include "tests/resources/TempDir.h"

namespace {

namespace ids = dialog::resources::globe_page;

// Members are destroyed in reverse order, so cwd goes before dir: the process leaves the folder
// before the folder's own object ends.
struct SettingsSheet : ::testing::Test {
  TempDir dir;
  std::unique_ptr<ScopedCurrentDir> cwd;
  dialog::HeadlessDialogHost host;
  os::FakeWindowSystem windows;

  void SetUp() override {
    os::SetRegistryBackend(os::CreateMemoryRegistry());
    base::SetStartupDirectory(dir.path().string());
    cwd = std::make_unique<ScopedCurrentDir>(dir.path());
  }
  void TearDown() override { base::SetStartupDirectory(""); }
  std::filesystem::path File() const { return dir.path() / "Veldaris.ini"; }
  // The tests expect 1 after OK and 0 after Cancel.
  int Run() { return shell::RunSettingsSheet(host, windows, nullptr); }
  // The globe settings as the viewer reads them from the file on disk.
  globe::GlobeConfig ViewerReads() {
    CSettings settings;
    // Loading has to succeed without a file too, since the OK test calls this before anything is
    // written.
    EXPECT_TRUE(settings.Load());
    return globe::CurrentGlobeConfig(&settings);
  }
  static std::vector<unsigned char> Default() {
    rcdata::Resource r;
    EXPECT_TRUE(rcdata::Find("Veldaris.ini", &r));
    // Copied out of the resource, so that a test can alter the bytes.
    return {r.data, r.data + r.size};
  }
};

TEST_F(SettingsSheet, ShowsTheGlobeAndMusicPagesWithoutApply) {
  std::string caption;
  // Starts as true, so the check below fails if the script never ran.
  bool apply = true;
  std::vector<int> pages;
  // Neither button is pressed here, and the run is expected to end with 0, just as for Cancel.
  host.ScriptSheet([&](dialog::HeadlessSheet& s) {
    caption = s.Caption();
    apply = s.HasApplyButton();
    for (const dialog::SheetPage& p : s.Sheet().pages) pages.push_back(p.page->id);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(caption, "Veldaris Settings");
  EXPECT_FALSE(apply);
  EXPECT_EQ(pages, (std::vector<int>{143, 185}));
}

TEST_F(SettingsSheet, OkWritesTheFileTheViewerReadsAndCancelWritesNothing) {
  const int before = ViewerReads().landOpacity;
  host.ScriptSheet([](dialog::HeadlessSheet& s) {
    s.Page(0).DragTrack(ids::kLandOpacity, 77);
    s.PressCancel();
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));

  host.ScriptSheet([before](dialog::HeadlessSheet& s) {
    // Whatever the default is, the new value differs from it: 77 normally, 78 if the default is
    // already 77.
    s.Page(0).DragTrack(ids::kLandOpacity, before == 77 ? 78 : 77);
    s.SelectPage(1);
    s.Page(1).Click(dialog::resources::music_page::kEnablePlayer);
    s.PressOk();
  });
  EXPECT_EQ(Run(), 1);
  ASSERT_TRUE(std::filesystem::exists(File()));
  EXPECT_EQ(ViewerReads().landOpacity, before == 77 ? 78 : 77);
  const auto bytes = ReadBytes(File());
  CSettings check(std::make_unique<globe::ConfigGlobe>(), std::make_unique<music::MusicConfigPart>());
  check.LoadBytes(bytes.data(), bytes.size());
  auto* music = static_cast<music::MusicConfigPart*>(check.Music());
  ASSERT_TRUE(music->Loaded());
  // The default is taken from the built-in file by the same parser, not hard-coded. One click on
  // the box must turn it into its opposite.
  const int defaultPlayer = [] {
    auto d = Default();
    CSettings s(std::make_unique<globe::ConfigGlobe>(), std::make_unique<music::MusicConfigPart>());
    s.LoadBytes(d.data(), d.size());
    return static_cast<music::MusicConfigPart*>(s.Music())->Config().playerEnabled;
  }();
  EXPECT_EQ(music->Config().playerEnabled, defaultPlayer ? 0 : 1);

  // Cancel leaves the written file as it is.
  host.ScriptSheet([](dialog::HeadlessSheet& s) {
    s.Page(0).DragTrack(ids::kLandOpacity, 3);
    s.PressCancel();
  });
  Run();
  // Compared byte for byte, so a rewrite with any differing byte would be noticed.
  EXPECT_EQ(ReadBytes(File()), bytes);
}

TEST_F(SettingsSheet, ADamagedFileOpensWithTheDefaultsAndIsRewrittenWhole) {
  // The default file with a changed land opacity, cut inside the globe record.
  auto damaged = Default();
  // The field's offset counts from the start of the globe data, which lies 20 + 4 + 16 = 40 bytes
  // into the file.
  const size_t landOpacity = 20 + 4 + 16 + globe::ConfigGlobe::kLandOpacity;
  const uint32_t defaultOpacity = record::Le32(damaged.data() + landOpacity);
  // The changed value makes a partial read visible: a default of 5 becomes 6, anything else
  // becomes 5. Were the sheet to use the cut file, it would show that number and not the default.
  record::PutLe32(damaged.data() + landOpacity, defaultOpacity == 5 ? 6 : 5);
  damaged.resize(400);
  WriteBytes(File(), damaged);
  int shown = -1;
  host.ScriptSheet([&](dialog::HeadlessSheet& s) {
    shown = s.Page(0).Track(ids::kLandOpacity).position;
    s.PressOk();
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(shown, static_cast<int>(defaultOpacity));
  const auto written = ReadBytes(File());
  // The 400 bytes must have grown back to the full length, and the music part, which follows
  // below, must load again.
  EXPECT_EQ(written.size(), Default().size());
  CSettings check(std::make_unique<globe::ConfigGlobe>(), std::make_unique<music::MusicConfigPart>());
  check.LoadBytes(written.data(), written.size());
  EXPECT_TRUE(static_cast<music::MusicConfigPart*>(check.Music())->Loaded());
  EXPECT_EQ(static_cast<globe::ConfigGlobe*>(check.Globe())->Get(globe::ConfigGlobe::kLandOpacity), defaultOpacity);
}

}  // namespace
