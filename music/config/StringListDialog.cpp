/*
 * Keeps a StringList and the control showing it in step: each change is made to both, with entry i
 * standing in row i of the list box. Additions go to the end of the list first, and the new row's
 * text is then built from the stored entry or its position. The moves read the selected rows once
 * and shift them one at a time through MoveRow. Removal is built on the move to the bottom.
 */
#include "music/config/StringListDialog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "music/config/AudioFolder.h"

namespace music {

namespace {

constexpr size_t kMaxSelected = 256;

// Number 3 gives "  3  " before the text. The 16 bytes hold even the longest 32-bit number with
// its two spaces and NUL.
std::string Row(int number, const std::string& text) {
  char head[16];
  std::snprintf(head, sizeof head, "%3d  ", number);
  return head + text;
}

// Moves entry from to position to in the list and rewrites the rows between; row to ends
// selected.
void MoveRow(StringList& list, dialog::Dialog& d, int control, int from, int to) {
  if (from == to) return;
  list.Move(from, to);
  // Every entry between the two positions shifts by one, so all those rows are replaced: a move
  // from 4 to 2 rewrites rows 2, 3 and 4. Deleting and inserting at the same index keeps the other
  // rows in place.
  for (int r = std::min(from, to); r <= std::max(from, to); ++r) {
    d.DeleteListItem(control, r);
    d.InsertListItem(control, r, list.RowText(r));
  }
  d.SetListSelected(control, to, true);
}

// Drops rows that have no entry in the list, so the moves get valid indices. The callers count on
// ascending order.
std::vector<int> Selection(const StringList& list, const dialog::Dialog& d, int control) {
  std::vector<int> s = d.ListSelection(control, kMaxSelected);
  s.erase(std::remove_if(s.begin(), s.end(), [&](int r) { return r < 0 || r >= list.Count(); }), s.end());
  return s;
}

}  // namespace

os::OpenFileRequest SettingsAudioFileRequest() {
  os::OpenFileRequest request;
  request.title = "Open Audio File";
  request.filters = {{"MPEG Audio Streams (.mp1, .mp2, .mp3, .mpp)", "*.mp1;*.mp2;*.mp3;*.mpp"},
                     {"All Files (*.*)", "*.*"}};
  request.defaultExtension = "MP*";
  request.initialFolder = AudioChooserFolder();
  request.multipleSelection = true;
  return request;
}

void FillListBox(const StringList& list, dialog::Dialog& d, int control) {
  for (int i = 0; i < list.Count(); ++i) d.AddListItem(control, list.RowText(i));
}

void AddFiles(StringList& list, dialog::Dialog& d, int control, os::WindowSystem& windows) {
  const std::vector<std::string> files = windows.ChooseFilesToOpen(d.Handle(), SettingsAudioFileRequest());
  // Stays -1 when no file was chosen, and the list box is then not scrolled.
  int last = -1;
  for (const std::string& file : files) {
    list.Add(file);
    last = d.AddListItem(control, list.RowText(list.Count() - 1));
  }
  if (last >= 0) d.SetListTopRow(control, last);
}

void AddFolder(StringList& list, dialog::Dialog& d, int control, dialog::DialogHost& host) {
  std::string folder = AudioChooserFolder();
  if (!host.ChooseFolder(d.Handle(), "select directory", &folder) || folder.empty()) return;
  list.Add(folder);
  d.SetListTopRow(control, d.AddListItem(control, list.RowText(list.Count() - 1)));
}

void AddWithComboRow(StringList& list, dialog::Dialog& d, int control, const std::string& text) {
  if (text.empty()) return;
  list.Add(text);
  // The item data is the zero-based index while the row shows one more: the first entry has data 0
  // and number 1, as FillCombo gives number 0 to "random".
  const int index = list.Count() - 1;
  const int row = d.AddComboItem(control, Row(index + 1, text));
  d.SetComboItemData(control, row, index);
}

void FillCombo(const StringList& list, dialog::Dialog& d, int control) {
  d.ResetCombo(control);
  d.AddComboItem(control, Row(0, "random"));
  for (int i = 0; i < list.Count(); ++i) d.AddComboItem(control, Row(i + 1, list.At(i)));
}

void MoveSelectedToTop(StringList& list, dialog::Dialog& d, int control) {
  const std::vector<int> s = Selection(list, d, control);
  // Selected row number i goes to position i, so rows 2 and 5 end at 0 and 1. Working upwards in
  // ascending order shifts only rows above the one moved, which leaves the remaining positions in
  // s valid.
  for (int i = 0; i < static_cast<int>(s.size()); ++i)
    if (s[size_t(i)] > i) MoveRow(list, d, control, s[size_t(i)], i);
}

void MoveSelectedUp(StringList& list, dialog::Dialog& d, int control) {
  const std::vector<int> s = Selection(list, d, control);
  // A row moves only while there is an unselected row above it. Selected rows 0, 1 and 4 become 0,
  // 1 and 3; the first two are already packed at the top and keep their order.
  for (int i = 0; i < static_cast<int>(s.size()); ++i)
    if (s[size_t(i)] > i) MoveRow(list, d, control, s[size_t(i)], s[size_t(i)] - 1);
}

void MoveSelectedDown(StringList& list, dialog::Dialog& d, int control) {
  const std::vector<int> s = Selection(list, d, control);
  const int n = static_cast<int>(s.size()), count = list.Count();
  // The mirror of moving up, starting from the last row. The limit i + count - n is the row's
  // place when all selected rows are packed at the end: of 6 rows with 3 and 5 selected, 5 stays
  // and 3 moves to 4.
  for (int i = n - 1; i >= 0; --i)
    if (s[size_t(i)] < i + count - n) MoveRow(list, d, control, s[size_t(i)], s[size_t(i)] + 1);
}

void MoveSelectedToBottom(StringList& list, dialog::Dialog& d, int control) {
  const std::vector<int> s = Selection(list, d, control);
  const int n = static_cast<int>(s.size()), count = list.Count();
  // Of 6 rows with 1 and 3 selected, 3 goes to 5 first and then 1 to 4, so their order is kept.
  for (int i = n - 1; i >= 0; --i)
    if (s[size_t(i)] < i + count - n) MoveRow(list, d, control, s[size_t(i)], i + count - n);
}

void RemoveSelected(StringList& list, dialog::Dialog& d, int control) {
  const std::vector<int> s = Selection(list, d, control);
  if (s.empty()) return;
  // Gathers the selected entries at the end, which also rewrites the rows of those that stay.
  // Taking off the last n is then enough: removing 1 and 3 of 6 deletes rows 5 and 4. The
  // selection is read before this call because s must hold the old positions.
  MoveSelectedToBottom(list, d, control);
  const int n = static_cast<int>(s.size());
  for (int k = 0; k < n; ++k) {
    d.DeleteListItem(control, list.Count() - 1);
    list.RemoveAt(list.Count() - 1);
  }
  // Scrolls to where the first removed row stood; the early return for an empty selection
  // guarantees that s[0] exists.
  d.SetListTopRow(control, s[0]);
}

void RemoveAll(StringList& list, dialog::Dialog& d, int control) {
  list.RemoveAll();
  d.ResetList(control);
}

}  // namespace music
