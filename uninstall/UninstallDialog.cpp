/*
 * Shows the uninstall question as a modal dialog and passes the work to RunUninstall once the user
 * confirms. A packaged installation is turned away before the dialog is built, so no uninstall
 * step runs for it. The dialog's result travels from End through RunModal to the caller, while
 * failures go out through the caller's list.
 */
#include "uninstall/UninstallDialog.h"

#include "platform/os/UserFolders.h"
#include "resources-data/dialogs/InstallDialogs.h"
#include "uninstall/Uninstaller.h"

namespace uninstall {

std::string PackagedRemovalText(const std::string& package) {
  return std::string(install::kProductName) + " was installed as the system package \"" + package +
         "\". Remove it with the package manager:\n\n    sudo apt remove " + package;
}

intptr_t RunUninstallDialog(dialog::DialogHost& host, const install::UserPlaces& places, const std::string& modulePath,
                            pid_t waitFor, std::vector<std::string>* failures) {
  // A package is removed by the package manager, which knows its files; nothing is deleted here.
  if (const std::string package = os::PackageOf(install::ParentFolder(modulePath)); !package.empty()) {
    host.MessageBox(0, PackagedRemovalText(package), install::kProductName, dialog::MB_OK | dialog::MB_ICONINFORMATION);
    return 0;
  }
  namespace ids = dialog::resources::uninstall_dialog;
  // A copy of the shared template, so the new caption stays local to this call.
  dialog::DialogTemplate t = *dialog::resources::FindInstallDialog(dialog::resources::kUninstall);
  const std::string name = install::kDisplayName;
  t.caption = "Uninstall " + name;
  // The lambda holds references to this function's locals, which stay alive because RunModal
  // returns the result before they go. 1 means the message was handled, 0 that it was not.
  const dialog::Procedure procedure = [&](dialog::Dialog& d, const dialog::Message& m) -> intptr_t {
    if (m.message == dialog::WM_INITDIALOG) {
      d.SetText(ids::kText, "This will uninstall " + name +
                                ".Please click Uninstall to remove the program,or Cancel to keep " + name +
                                " on your computer.");
      return 1;
    }
    if (m.message != dialog::WM_COMMAND) return 0;
    if (m.id == ids::kUninstall) {
      UninstallReport report = RunUninstall(places, modulePath, waitFor);
      failures->insert(failures->end(), report.failures.begin(), report.failures.end());
      // Shown before End, while the dialog's handle can still own the message box.
      host.MessageBox(d.Handle(), FinishText(report), install::kProductName, dialog::MB_OK | dialog::MB_TEXTUTF8);
      d.End(1);
      return 1;
    }
    if (m.id == ids::kCancel) {
      d.End(0);
      return 1;
    }
    return 0;
  };
  return host.RunModal(t, procedure, 0);
}

}  // namespace uninstall
