#pragma once
// The "Display Settings" dialog (200): the rendered adapter's hardware switch and preferred
// full-screen mode, edited in the shell's records in memory.
#include <vector>

#include "platform/dialog/Dialog.h"
#include "shell/DisplayRecords.h"

namespace shell {

class CSaverShell;

struct DisplayRecords {
  std::vector<MonitorInfo>* monitors = nullptr;
  std::vector<AdapterInfo>* adapters = nullptr;
  bool* allScreensSame = nullptr;
  int adapter = -1;  // the rendered adapter
};

// The string ids of the Help text and of the rendering line for an adapter and its monitor.
int DisplayHelpStringId(const AdapterInfo& adapter, const MonitorInfo& monitor);
int DisplayRenderingStringId(const AdapterInfo& adapter);

// Runs the dialog; IDOK keeps the changes, IDCANCEL restores every adapter record and
// "AllScreensSame" as they were when it opened. IDCANCEL without a dialog when there is no
// rendered adapter.
intptr_t RunDisplaySettingsDialog(dialog::DialogHost& host, const DisplayRecords& records, dialog::WindowHandle owner);

// The shell's seam: the dialog over the shell's records; on OK the screen values are written to
// the registry.
void ShowDisplaySettings(dialog::DialogHost& host, CSaverShell& shell, dialog::WindowHandle owner);

}  // namespace shell
