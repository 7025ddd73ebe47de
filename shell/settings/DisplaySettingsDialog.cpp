#include "shell/settings/DisplaySettingsDialog.h"

#include <cstdio>

#include "resources-data/dialogs/DialogResources.h"
#include "shell/DisplayModeChoice.h"
#include "shell/ErrorTable.h"
#include "shell/SaverShell.h"

namespace shell {

namespace ids = dialog::resources::display_settings;

namespace {

int Bits(gfx::Format f) {
  return f == gfx::Format::R8G8B8 || f == gfx::Format::A8R8G8B8 || f == gfx::Format::X8R8G8B8 ? 32 : 16;
}

class DisplayProcedure {
 public:
  explicit DisplayProcedure(const DisplayRecords& r)
      : records_(r), savedAdapters_(*r.adapters), savedAllScreensSame_(*r.allScreensSame) {}

  intptr_t operator()(dialog::Dialog& d, const dialog::Message& m) {
    if (m.message == dialog::WM_INITDIALOG) {
      Fill(d);
      return 1;
    }
    if (m.message != dialog::WM_COMMAND) return 0;
    AdapterInfo& a = Adapter();
    switch (m.id) {
      case ids::kHelp: {
        const int text = DisplayHelpStringId(a, Monitor());
        host_->MessageBox(d.Handle(), ShellString(text), Monitor().adapterName,
                          dialog::MB_OK | dialog::MB_ICONINFORMATION);
        return 1;
      }
      case ids::kDisableHardware:
        a.disableHardware = d.IsButtonChecked(ids::kDisableHardware);
        Fill(d);
        return 1;
      case ids::kModes: {
        if (m.code != dialog::CBN_SELCHANGE) return 1;
        const int row = d.ComboSelection(ids::kModes);
        const DeviceInfo* device = Device();
        const intptr_t mode = row >= 0 ? d.ComboItemData(ids::kModes, row) : -1;
        if (device && mode >= 0 && mode < static_cast<intptr_t>(device->modes.size())) {
          const ModeInfo& chosen = device->modes[static_cast<size_t>(mode)];
          a.preferredWidth = chosen.width;
          a.preferredHeight = chosen.height;
          a.preferredFormat = chosen.format;
        } else {
          a.preferredWidth = a.preferredHeight = 0;
          a.preferredFormat = gfx::Format::Unknown;
        }
        return 1;
      }
      case dialog::IDOK:
        d.End(dialog::IDOK);
        return 1;
      case dialog::IDCANCEL:
        *records_.adapters = savedAdapters_;
        *records_.allScreensSame = savedAllScreensSame_;
        d.End(dialog::IDCANCEL);
        return 1;
      default:
        return 0;
    }
  }

  void SetHost(dialog::DialogHost* host) { host_ = host; }

 private:
  AdapterInfo& Adapter() { return (*records_.adapters)[static_cast<size_t>(records_.adapter)]; }
  const MonitorInfo& Monitor() {
    const int m = Adapter().monitor;
    if (m < 0 || m >= static_cast<int>(records_.monitors->size())) return noMonitor_;
    return (*records_.monitors)[static_cast<size_t>(m)];
  }
  const DeviceInfo* Device() {
    AdapterInfo& a = Adapter();
    const int i = ChooseFullScreenDevice(a.devices, a.disableHardware);
    return i < 0 ? nullptr : &a.devices[static_cast<size_t>(i)];
  }

  void Fill(dialog::Dialog& d) {
    AdapterInfo& a = Adapter();
    d.SetText(ids::kAdapterName, Monitor().adapterName);
    d.SetText(ids::kRendering, ShellString(DisplayRenderingStringId(a)));
    d.EnableControl(ids::kDisableHardware, a.hardwarePresent && a.hardwareUsable);
    d.CheckButton(ids::kDisableHardware, a.disableHardware);

    d.ResetCombo(ids::kModes);
    const int automatic = d.AddComboItem(ids::kModes, d.GetText(ids::kAutomatic, 255));
    d.SetComboItemData(ids::kModes, automatic, -1);
    int selected = automatic;
    const std::string format = d.GetText(ids::kModeFormat, 255);
    if (const DeviceInfo* device = Device()) {
      for (size_t i = 0; i < device->modes.size(); ++i) {
        const ModeInfo& mode = device->modes[i];
        char text[128];
        std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(mode.width), static_cast<int>(mode.height),
                      Bits(mode.format));
        const int row = d.AddComboItem(ids::kModes, text);
        d.SetComboItemData(ids::kModes, row, static_cast<intptr_t>(i));
        if (mode.width == a.preferredWidth && mode.height == a.preferredHeight && mode.format == a.preferredFormat)
          selected = row;
      }
    }
    d.SetComboSelection(ids::kModes, selected);
  }

  DisplayRecords records_;
  std::vector<AdapterInfo> savedAdapters_;
  bool savedAllScreensSame_;
  dialog::DialogHost* host_ = nullptr;
  MonitorInfo noMonitor_;  // an adapter without a monitor reads as one without a handle
};

}  // namespace

int DisplayHelpStringId(const AdapterInfo& a, const MonitorInfo& monitor) {
  if (monitor.handle == 0) return 2206;
  if (!a.hardwarePresent) return a.softwareUsable ? 2204 : a.softwarePresent ? 2205 : 2206;
  if (a.disableHardware) return a.softwareUsable ? 2207 : a.softwarePresent ? 2208 : 2209;
  if (a.hardwareUsable) return 2200;
  return a.softwareUsable ? 2201 : a.softwarePresent ? 2202 : 2203;
}

int DisplayRenderingStringId(const AdapterInfo& a) {
  if (a.hardwarePresent && a.hardwareUsable && !a.disableHardware) return 2210;
  if (a.softwarePresent && a.softwareUsable) return 2211;
  return 2212;
}

intptr_t RunDisplaySettingsDialog(dialog::DialogHost& host, const DisplayRecords& records, dialog::WindowHandle owner) {
  const dialog::DialogTemplate* t = dialog::resources::Find(dialog::resources::kDisplaySettings);
  if (!t || !records.adapters || !records.monitors || !records.allScreensSame || records.adapter < 0 ||
      records.adapter >= static_cast<int>(records.adapters->size()))
    return dialog::IDCANCEL;
  DisplayProcedure procedure(records);
  procedure.SetHost(&host);
  return host.RunModal(
      *t, [&procedure](dialog::Dialog& d, const dialog::Message& m) { return procedure(d, m); }, owner);
}

void ShowDisplaySettings(dialog::DialogHost& host, CSaverShell& shell, dialog::WindowHandle owner) {
  DisplayRecords records{&shell.Monitors(), &shell.Adapters(), &shell.AllScreensSame(), shell.ChooseRenderedAdapter()};
  if (RunDisplaySettingsDialog(host, records, owner) == dialog::IDOK) shell.WriteScreenValues(kRegistryKey);
}

}  // namespace shell
