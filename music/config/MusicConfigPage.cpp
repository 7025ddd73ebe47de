/*
 * Shows a MusicConfig on a settings sheet page and copies the user's changes back. Opening the
 * page runs Fill; sheet notifications for applying, leaving or entering the page run Read, which
 * covers the switches, maximum, mode and directory selection. The two string lists take another
 * path: the buttons change them in config_ at once, together with their list box rows, so Read
 * leaves them alone. One flag, editingDirectories_, decides which list the move and remove buttons
 * act on.
 */
#include "music/config/MusicConfigPage.h"

#include <algorithm>
#include <cstdlib>

#include "music/config/StringListDialog.h"
#include "resources-data/dialogs/DialogResources.h"

namespace music {

namespace ids = dialog::resources::music_page;

MusicConfigPage::MusicConfigPage(MusicConfig& config, dialog::DialogHost& host, os::WindowSystem& files)
    : config_(config), host_(host), files_(files) {}

// Follows the same flag as EditedList, so the list box and the StringList handed to the helpers
// belong together; a mismatched pair would move rows of one list and entries of the other.
int MusicConfigPage::EditedControl() const { return editingDirectories_ ? ids::kDirectoryList : ids::kFileList; }

void MusicConfigPage::ShowEditedList(dialog::Dialog& page) const {
  page.CheckButton(ids::kEditDirectories, editingDirectories_);
  page.CheckButton(ids::kEditFiles, !editingDirectories_);
  page.EnableControl(ids::kDirectoryList, editingDirectories_);
  page.EnableControl(ids::kFileList, !editingDirectories_);
}

void MusicConfigPage::Fill(dialog::Dialog& page) const {
  page.CheckButton(ids::kEnablePlayer, config_.playerEnabled != 0);
  page.CheckButton(ids::kSpectrum, config_.spectrumDisplay != 0);
  page.CheckButton(ids::kRandomize, config_.randomize != 0);
  page.SetText(ids::kMaximum, std::to_string(config_.maximumFiles));
  page.ResetCombo(ids::kMode);
  // Each row carries its mode as item data, which Read takes back instead of the row number.
  for (int mode = 0; mode < kPlaylistModeCount; ++mode) {
    const int row = page.AddComboItem(ids::kMode, PlaylistModeText(mode));
    page.SetComboItemData(ids::kMode, row, mode);
  }
  page.SetComboSelection(ids::kMode, config_.playlistMode);
  page.SetListHorizontalExtent(ids::kDirectoryList, 500);
  page.SetListHorizontalExtent(ids::kFileList, 500);
  page.ResetList(ids::kDirectoryList);
  page.ResetList(ids::kFileList);
  FillListBox(config_.directories, page, ids::kDirectoryList);
  FillListBox(config_.files, page, ids::kFileList);
  // The rows have to exist before they can be selected, so this follows FillListBox. The bound on
  // i is needed as well as the sign test, because 256 selected directories leave no negative end
  // mark.
  for (int i = 0; i < MusicConfig::kMaxSelected && config_.selected[i] >= 0; ++i)
    page.SetListSelected(ids::kDirectoryList, config_.selected[i], true);
  ShowEditedList(page);
}

void MusicConfigPage::Read(const dialog::Dialog& page) {
  config_.playerEnabled = page.IsButtonChecked(ids::kEnablePlayer) ? 1 : 0;
  config_.spectrumDisplay = page.IsButtonChecked(ids::kSpectrum) ? 1 : 0;
  config_.randomize = page.IsButtonChecked(ids::kRandomize) ? 1 : 0;
  // Text without a leading number reads as 0, and the clamp keeps the result in 0..999: "1200"
  // becomes 999 and "-5" becomes 0.
  const int maximum = std::atoi(page.GetText(ids::kMaximum, 8).c_str());
  config_.maximumFiles = std::clamp(maximum, 0, static_cast<int>(MusicConfig::kMaxFilesLimit));
  const int row = page.ComboSelection(ids::kMode);
  // With no mode selected the row is negative and the previous mode stays.
  if (row >= 0) config_.playlistMode = static_cast<int32_t>(page.ComboItemData(ids::kMode, row));
  const std::vector<int> selected = page.ListSelection(ids::kDirectoryList, MusicConfig::kMaxSelected);
  // Overwrites the whole array so that no old index survives behind a shorter selection: rows 2
  // and 5 give 2, 5, -1, -1 and so on.
  for (int i = 0; i < MusicConfig::kMaxSelected; ++i)
    config_.selected[i] = i < static_cast<int>(selected.size()) ? selected[size_t(i)] : -1;
}

intptr_t MusicConfigPage::operator()(dialog::Dialog& page, const dialog::Message& m) {
  switch (m.message) {
    case dialog::WM_INITDIALOG:
      Fill(page);
      return 1;
    case dialog::WM_NOTIFY:
      if (m.code == dialog::PSN_RESET) {
        // Cancelling only raises the flag; the controls are not read.
        config_.cancelFlag = 1;
        return 1;
      }
      if (m.code == dialog::PSN_APPLY || m.code == dialog::PSN_KILLACTIVE || m.code == dialog::PSN_SETACTIVE) {
        Read(page);
        return 0;
      }
      return 0;
    case dialog::WM_COMMAND:
      switch (m.id) {
        case ids::kEditDirectories:
        case ids::kEditFiles:
          editingDirectories_ = m.id == ids::kEditDirectories;
          ShowEditedList(page);
          return 1;
        case ids::kAddFiles:
          // The add buttons have fixed targets whichever list is being edited; only the buttons
          // below follow the flag.
          AddFiles(config_.files, page, ids::kFileList, files_);
          return 1;
        case ids::kAddDirectory:
          AddFolder(config_.directories, page, ids::kDirectoryList, host_);
          return 1;
        case ids::kTop:
          MoveSelectedToTop(EditedList(), page, EditedControl());
          return 1;
        case ids::kUp:
          MoveSelectedUp(EditedList(), page, EditedControl());
          return 1;
        case ids::kDown:
          MoveSelectedDown(EditedList(), page, EditedControl());
          return 1;
        case ids::kBottom:
          MoveSelectedToBottom(EditedList(), page, EditedControl());
          return 1;
        case ids::kRemove:
          RemoveSelected(EditedList(), page, EditedControl());
          return 1;
        case ids::kRemoveAll:
          RemoveAll(EditedList(), page, EditedControl());
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace music
