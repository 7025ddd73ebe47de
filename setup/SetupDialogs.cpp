/*
 * Shows the setup dialog, hands the user's answers to Install and reports the outcome. One modal
 * procedure does the work: it fills the controls at WM_INITDIALOG, gathers them into an
 * InstallChoice when Install is pressed, and ends with 1, or with 2 on Cancel. An install with
 * failures leaves the dialog open for another try; one without goes on through the finish dialog
 * to the screensaver registration. The helpers' windows are owned by the setup dialog.
 */
#include "setup/SetupDialogs.h"

#include "resources-data/dialogs/InstallDialogs.h"
#include "setup/Installer.h"

namespace setup {
namespace {

namespace res = dialog::resources;

// The edit takes 256 characters; in UTF-8 that is up to four bytes each.
constexpr size_t kDirectoryBytes = 1024;

void RunFinished(dialog::DialogHost& host, dialog::WindowHandle owner) {
  // A copy of the template, because the caption is changed here. Finish and IDCANCEL both end the
  // dialog with the same value, which the caller ignores.
  dialog::DialogTemplate t = *res::FindInstallDialog(res::kSetupFinished);
  t.caption = std::string("Install ") + install::kProductName;
  host.RunModal(
      t,
      [](dialog::Dialog& d, const dialog::Message& m) -> intptr_t {
        if (m.message == dialog::WM_COMMAND && (m.id == res::setup_finished::kFinish || m.id == dialog::IDCANCEL)) {
          d.End(1);
          return 1;
        }
        return m.message == dialog::WM_INITDIALOG;
      },
      owner);
}

void ShowFailures(dialog::DialogHost& host, dialog::WindowHandle owner, const std::string& headline,
                  const std::vector<std::string>& failures) {
  // This newline and the one put before each entry leave a blank line between the headline and the
  // list.
  std::string text = headline + "\n";
  for (const std::string& f : failures) text += "\n" + f;
  host.MessageBox(owner, text, std::string("Install ") + install::kProductName,
                  dialog::MB_OK | dialog::MB_ICONERROR | dialog::MB_TEXTUTF8);
}

}  // namespace

intptr_t RunSetupDialog(dialog::DialogHost& host, const install::UserPlaces& places, const std::string& installerPath,
                        std::vector<std::string>* failures) {
  namespace ids = res::setup_dialog;
  const dialog::Procedure procedure = [&](dialog::Dialog& d, const dialog::Message& m) -> intptr_t {
    if (m.message == dialog::WM_INITDIALOG) {
      d.SetText(ids::kTitle, std::string("Install ") + install::kDisplayName);
      d.SetTextLimit(ids::kDirectory, 256);
      d.SetText(ids::kDirectory, ProposedDirectory(places));
      for (int id : {ids::kStartMenu, ids::kDesktop, ids::kScreensaver}) d.CheckButton(id, true);
      return 1;
    }
    if (m.message != dialog::WM_COMMAND) return 0;
    switch (m.id) {
      case ids::kBrowse: {
        std::string chosen;
        if (host.ChooseFolder(d.Handle(), "select directory", &chosen)) d.SetText(ids::kDirectory, chosen);
        return 1;
      }
      case ids::kInstall: {
        InstallChoice choice;
        choice.directory = d.GetText(ids::kDirectory, kDirectoryBytes);
        choice.startMenu = d.IsButtonChecked(ids::kStartMenu);
        choice.desktop = d.IsButtonChecked(ids::kDesktop);
        choice.screensaver = d.IsButtonChecked(ids::kScreensaver);
        InstallReport report = Install(choice, places, installerPath);
        // Added on every attempt, so two failed tries leave both sets of reasons in *failures.
        failures->insert(failures->end(), report.failures.begin(), report.failures.end());
        if (!report.failures.empty()) {
          // Back to the dialog with the reason, which a program started from a menu has no
          // other place to show.
          ShowFailures(
              host, d.Handle(),
              report.refused ? "Veldaris cannot be installed there." : "Veldaris was not installed completely.",
              report.failures);
          return 1;
        }
        RunFinished(host, d.Handle());
        // Registration problems are kept apart from install failures: Install has reported none by
        // now, so these get their own headline and the dialog still ends with 1.
        std::vector<std::string> later;
        if (choice.screensaver) RegisterScreensaver(places, report.screensaverFile, &later);
        if (!later.empty()) ShowFailures(host, d.Handle(), "Veldaris is installed.", later);
        failures->insert(failures->end(), later.begin(), later.end());
        d.End(1);
        return 1;
      }
      case ids::kCancel:
        d.End(2);
        return 1;
      default:
        return 0;
    }
  };
  return host.RunModal(*res::FindInstallDialog(res::kSetup), procedure, 0);
}

}  // namespace setup
