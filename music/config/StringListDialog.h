#pragma once
// A StringList shown in a dialog: list box rows "%3d  %s", adding files and folders through the
// system choosers, and reordering or removing the selected rows together with the list.
#include <string>

#include "music/StringList.h"
#include "platform/dialog/Dialog.h"
#include "platform/os/FileDialogs.h"
#include "platform/os/WindowSystem.h"

namespace music {

// The "Open Audio File" chooser of the settings page: MPEG audio streams or all files, several
// at once.
os::OpenFileRequest SettingsAudioFileRequest();

// Appends one row per entry.
void FillListBox(const StringList& list, dialog::Dialog& d, int control);
// Adds the files chosen in the window system's file chooser, with their rows; the last new row
// is scrolled to the top.
void AddFiles(StringList& list, dialog::Dialog& d, int control, os::WindowSystem& windows);
// Adds the folder chosen in the host's folder chooser ("select directory"), with its row.
void AddFolder(StringList& list, dialog::Dialog& d, int control, dialog::DialogHost& host);
// Adds a non-empty text with a combo box row whose item data is the entry's index.
void AddWithComboRow(StringList& list, dialog::Dialog& d, int control, const std::string& text);
// Empties the combo box, then rows numbered from 0: "random", then every entry.
void FillCombo(const StringList& list, dialog::Dialog& d, int control);

// Act on the list box's selected rows (at most 256) and the list together.
void MoveSelectedToTop(StringList& list, dialog::Dialog& d, int control);
void MoveSelectedUp(StringList& list, dialog::Dialog& d, int control);
void MoveSelectedDown(StringList& list, dialog::Dialog& d, int control);
void MoveSelectedToBottom(StringList& list, dialog::Dialog& d, int control);
void RemoveSelected(StringList& list, dialog::Dialog& d, int control);
void RemoveAll(StringList& list, dialog::Dialog& d, int control);

}  // namespace music
