/*
 * Drives the music settings page without a display: a headless dialog passes messages and clicks
 * to the page's procedure, and the tests compare its controls with the MusicConfig record behind
 * them. Opening the page copies the record into the controls, so a test fills the record first.
 * List buttons change the record at once, while the other controls are read back when the page is
 * told it is being left. Fakes stand in for the file and folder choosers. Two further tests cover
 * the folder where the choosers start and the combo box helpers for string lists.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "music/config/AudioFolder.h"
#include "music/config/MusicConfigPage.h"
#include "music/config/StringListDialog.h"
#include "platform/dialog/HeadlessDialogHost.h"
#include "platform/os/FakeWindowSystem.h"
#include "resources-data/dialogs/DialogResources.h"

namespace {

using music::MusicConfig;
namespace ids = dialog::resources::music_page;

std::vector<std::string> Entries(const music::StringList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.At(i));
  return out;
}

// These are the texts as shown, row numbers included, while Entries gives the bare strings of the
// record.
std::vector<std::string> Rows(const dialog::HeadlessDialog& d, int id) {
  std::vector<std::string> out;
  for (int i = 0; i < d.ListCount(id); ++i) out.push_back(d.ListText(id, i));
  return out;
}

// The page keeps working on this config after construction, so tests can fill it first and open
// the dialog later. The dialog comes last in the fixture and is destroyed first, before the page
// whose procedure it holds.
struct MusicPage : ::testing::Test {
  MusicConfig config;
  dialog::HeadlessDialogHost host;
  os::FakeWindowSystem windows;
  music::MusicConfigPage page{config, host, windows};
  std::unique_ptr<dialog::HeadlessDialog> d;

  dialog::HeadlessDialog& Open() {
    d = std::make_unique<dialog::HeadlessDialog>(*dialog::resources::Find(dialog::resources::kMusicPage),
                                                 page.Procedure(), 0x55);
    // The controls are filled in answer to this message, so config must be set up before Open.
    // Opening again replaces the previous dialog.
    d->Send({dialog::WM_INITDIALOG, 0, 0, nullptr});
    return *d;
  }
  void Notify(int code) { d->Send({dialog::WM_NOTIFY, 185, code, nullptr}); }
};

TEST_F(MusicPage, InitFillsEveryControlFromTheRecord) {
  config.playerEnabled = 0;
  config.spectrumDisplay = 1;
  config.randomize = 1;
  config.maximumFiles = 42;
  config.playlistMode = 3;
  for (const char* f : {"/m/a.mp3", "/m/b.mp3"}) config.files.Add(f);
  for (const char* f : {"/d/one", "/d/two", "/d/three"}) config.directories.Add(f);
  config.selected[0] = 0;
  config.selected[1] = 2;
  auto& p = Open();
  EXPECT_FALSE(p.IsButtonChecked(ids::kEnablePlayer));
  EXPECT_TRUE(p.IsButtonChecked(ids::kSpectrum));
  EXPECT_TRUE(p.IsButtonChecked(ids::kRandomize));
  EXPECT_EQ(p.GetText(ids::kMaximum, 255), "42");
  ASSERT_EQ(p.ComboCount(ids::kMode), 9);
  EXPECT_EQ(p.ComboText(ids::kMode, 0), "Random");
  EXPECT_EQ(p.ComboText(ids::kMode, 8), "Pick from all files randomly");
  EXPECT_EQ(p.ComboItemData(ids::kMode, 6), 6);
  EXPECT_EQ(p.ComboSelection(ids::kMode), 3);
  EXPECT_EQ(p.ListHorizontalExtent(ids::kDirectoryList), 500);
  EXPECT_EQ(p.ListHorizontalExtent(ids::kFileList), 500);
  EXPECT_EQ(Rows(p, ids::kFileList), (std::vector<std::string>{"  1  /m/a.mp3", "  2  /m/b.mp3"}));
  EXPECT_EQ(Rows(p, ids::kDirectoryList), (std::vector<std::string>{"  1  /d/one", "  2  /d/two", "  3  /d/three"}));
  EXPECT_EQ(p.ListSelection(ids::kDirectoryList, 256), (std::vector<int>{0, 2}));
  // The file list is edited first.
  EXPECT_TRUE(p.IsButtonChecked(ids::kEditFiles));
  EXPECT_FALSE(p.IsButtonChecked(ids::kEditDirectories));
  EXPECT_TRUE(p.IsControlEnabled(ids::kFileList));
  EXPECT_FALSE(p.IsControlEnabled(ids::kDirectoryList));
}

TEST_F(MusicPage, ApplyReadsTheControlsBack) {
  for (const char* f : {"/d/one", "/d/two", "/d/three"}) config.directories.Add(f);
  config.selected[0] = 0;
  auto& p = Open();
  // Both boxes start checked in a default record, so one click each turns them off, hence the
  // zeros below.
  p.Click(ids::kEnablePlayer);
  p.Click(ids::kSpectrum);
  p.SelectCombo(ids::kMode, 5);
  p.Click(ids::kEditDirectories);
  p.SelectRows(ids::kDirectoryList, {1, 2});
  // The range is 0 to 999. 1234 and 123456789 are capped, -5 is raised to 0, and text without a
  // number counts as 0.
  const std::pair<const char*, int> maxima[] = {{"7", 7}, {"1234", 999}, {"-5", 0}, {"x", 0}, {"123456789", 999}};
  for (const auto& [text, value] : maxima) {
    p.TypeText(ids::kMaximum, text);
    Notify(dialog::PSN_KILLACTIVE);
    EXPECT_EQ(config.maximumFiles, value) << text;
  }
  EXPECT_EQ(config.playerEnabled, 0);
  EXPECT_EQ(config.spectrumDisplay, 0);
  EXPECT_EQ(config.playlistMode, 5);
  EXPECT_EQ(config.SelectedDirectories(), (std::vector<int>{1, 2}));
  // Rows 1 and 2 have replaced the old row 0 in the first two slots; -1 marks a slot not in use.
  EXPECT_EQ(config.selected[2], -1);
  EXPECT_EQ(config.cancelFlag, 0);
  Notify(dialog::PSN_RESET);
  EXPECT_EQ(config.cancelFlag, 1);
}

// The moves over rows 0 and 2 of a b c d selected, on the list and its rows together.
TEST_F(MusicPage, MovesActOnTheSelectedRowsOfTheEditedList) {
  struct Case {
    int button;
    std::vector<std::string> entries;
    std::vector<int> selectedAfter;
  };
  // Up: a is already at the top and stays, c changes places with b. Down: both move one place,
  // giving b a d c. Top and Bottom collect the selected rows at that end and keep their order, so
  // a comes before c in both. The selection follows the moved entries.
  const Case cases[] = {
      {ids::kUp, {"a", "c", "b", "d"}, {0, 1}},
      {ids::kDown, {"b", "a", "d", "c"}, {1, 3}},
      {ids::kTop, {"a", "c", "b", "d"}, {0, 1}},
      {ids::kBottom, {"b", "d", "a", "c"}, {2, 3}},
      {ids::kRemove, {"b", "d"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The record outlives the dialog of the previous case, so it is refilled before the page is
    // opened again.
    config.files.RemoveAll();
    for (const char* s : {"a", "b", "c", "d"}) config.files.Add(s);
    auto& p = Open();
    p.SelectRows(ids::kFileList, {0, 2});
    p.Click(c.button);
    EXPECT_EQ(Entries(config.files), c.entries);
    // Expected rows are built from the record, which checks that the shown numbers are renewed
    // after a move or removal.
    std::vector<std::string> rows;
    for (int i = 0; i < config.files.Count(); ++i) rows.push_back(config.files.RowText(i));
    EXPECT_EQ(Rows(p, ids::kFileList), rows);
    if (c.button != ids::kRemove) {
      EXPECT_EQ(p.ListSelection(ids::kFileList, 256), c.selectedAfter);
    }
  }
}

TEST_F(MusicPage, MovesFollowTheListBeingEdited) {
  for (const char* s : {"f1", "f2"}) config.files.Add(s);
  for (const char* s : {"d1", "d2", "d3"}) config.directories.Add(s);
  auto& p = Open();
  p.Click(ids::kEditDirectories);
  EXPECT_FALSE(p.IsButtonChecked(ids::kEditFiles));
  EXPECT_TRUE(p.IsControlEnabled(ids::kDirectoryList));
  EXPECT_FALSE(p.IsControlEnabled(ids::kFileList));
  p.SelectRows(ids::kDirectoryList, {2});
  p.Click(ids::kTop);
  EXPECT_EQ(Entries(config.directories), (std::vector<std::string>{"d3", "d1", "d2"}));
  EXPECT_EQ(Entries(config.files), (std::vector<std::string>{"f1", "f2"}));
  p.Click(ids::kRemoveAll);
  EXPECT_EQ(config.directories.Count(), 0);
  EXPECT_EQ(p.ListCount(ids::kDirectoryList), 0);
  EXPECT_EQ(config.files.Count(), 2);
}

TEST_F(MusicPage, AddFilesUsesTheAudioChooserAndAddFolderTheFolderChooser) {
  config.files.Add("/m/old.mp3");
  auto& p = Open();
  // The answer is queued before the click because the page asks for it while handling the click.
  windows.QueueFileChooserAnswer({"/m/x.mp3", "/m/y.mp3"});
  p.Click(ids::kAddFiles);
  ASSERT_EQ(windows.FileChoosers().size(), 1u);
  const os::OpenFileRequest& r = windows.FileChoosers()[0].request;
  EXPECT_EQ(r.title, "Open Audio File");
  EXPECT_TRUE(r.multipleSelection);
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].patterns, "*.mp1;*.mp2;*.mp3;*.mpp");
  EXPECT_EQ(r.defaultExtension, "MP*");
  EXPECT_EQ(Entries(config.files), (std::vector<std::string>{"/m/old.mp3", "/m/x.mp3", "/m/y.mp3"}));
  EXPECT_EQ(Rows(p, ids::kFileList).back(), "  3  /m/y.mp3");
  // Row index 2 is the last file added; the list is scrolled to bring it into view.
  EXPECT_EQ(p.ListTopRow(ids::kFileList), 2);

  p.Click(ids::kAddFiles);  // chooser cancelled: nothing added
  EXPECT_EQ(config.files.Count(), 3);

  // The folder chooser belongs to the dialog host, not the window system. The folder goes to the
  // directory list although the file list is the one being edited.
  host.AnswerFolder(std::string("/music/jazz"));
  p.Click(ids::kAddDirectory);
  EXPECT_EQ(Entries(config.directories), std::vector<std::string>{"/music/jazz"});
  EXPECT_EQ(Rows(p, ids::kDirectoryList), std::vector<std::string>{"  1  /music/jazz"});
}

// The choosers open in the XDG music folder when it exists, else in the home folder.
TEST(AudioChooserFolder, MusicFolderElseHome) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("veldaris-folders-" + std::to_string(::getpid()));
  fs::create_directories(root / "home/.config");
  fs::create_directories(root / "home/Songs");
  fs::create_directories(root / "cfg");
  std::ofstream(root / "cfg/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Songs\"\n";
  std::ofstream(root / "home/.config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Gone\"\n";
  const std::string home = (root / "home").string();
  // In the second case $HOME/Music exists and the answer is still the home folder: a named folder
  // that is missing does not fall back to Music. That fallback applies when there is no user-dirs
  // file.
  struct Case {
    const char* name;
    std::string config;  // XDG_CONFIG_HOME, empty: unset
    bool makeMusic;      // $HOME/Music exists
    std::string expected;
  } cases[] = {
      {"named and present", (root / "cfg").string(), false, home + "/Songs"},
      {"named but missing", "", true, home},
      {"no user-dirs file, $HOME/Music", (root / "none").string(), true, home + "/Music"},
      {"no user-dirs file, no Music", (root / "none").string(), false, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The cases share one tree, so a Music folder left by the one before would change the result.
    fs::remove(root / "home/Music", ec);
    if (c.makeMusic) fs::create_directory(root / "home/Music");
    std::map<std::string, std::string> env = {{"HOME", home}};
    if (!c.config.empty()) env["XDG_CONFIG_HOME"] = c.config;
    // Returned pointers refer to strings in env, which stays unchanged while the lookup is in use.
    const os::EnvLookup lookup = [&env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(music::AudioChooserFolder(lookup), c.expected);
  }
  EXPECT_EQ(music::AudioChooserFolder([](const char*) -> const char* { return nullptr; }), "");

  // The page's two choosers start there (the process environment is put back afterwards).
  const char* oldHome = std::getenv("HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied now, since the pointers from getenv may become invalid once setenv changes these
  // variables.
  const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "cfg").string().c_str(), 1);
  MusicConfig config;
  dialog::HeadlessDialogHost host;
  os::FakeWindowSystem windows;
  music::MusicConfigPage page{config, host, windows};
  dialog::HeadlessDialog d(*dialog::resources::Find(dialog::resources::kMusicPage), page.Procedure(), 0x55);
  d.Send({dialog::WM_INITDIALOG, 0, 0, nullptr});
  // No answers are queued, so both choosers count as cancelled, but their requests are still
  // recorded.
  d.Click(ids::kAddFiles);
  d.Click(ids::kAddDirectory);
  ASSERT_EQ(windows.FileChoosers().size(), 1u);
  EXPECT_EQ(windows.FileChoosers()[0].request.initialFolder, home + "/Songs");
  EXPECT_EQ(host.FolderStarts(), std::vector<std::string>{home + "/Songs"});
  setenv("HOME", savedHome.c_str(), 1);
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::error_code ec;
  fs::remove_all(root, ec);
}

TEST(StringListCombo, FillComboPutsRandomFirstAndAddWithComboRowKeepsTheIndex) {
  dialog::DialogTemplate t{1, "", 100, 100, {{9, dialog::ControlKind::kComboBox, "", {0, 0, 100, 20}, 0}}};
  dialog::HeadlessDialog d(t, nullptr, 1);
  music::StringList names;
  names.Add("Alpine");
  music::FillCombo(names, d, 9);
  music::AddWithComboRow(names, d, 9, "");  // ignored
  music::AddWithComboRow(names, d, 9, "Desert");
  ASSERT_EQ(d.ComboCount(9), 3);
  EXPECT_EQ(d.ComboText(9, 0), "  0  random");
  EXPECT_EQ(d.ComboText(9, 1), "  1  Alpine");
  EXPECT_EQ(d.ComboText(9, 2), "  2  Desert");
  // The random entry takes row 0, so rows run one ahead of the list: Desert is row 2 and carries
  // its list index 1.
  EXPECT_EQ(d.ComboItemData(9, 2), 1);
  EXPECT_EQ(names.Count(), 2);
}

}  // namespace
