#include "resources-data/dialogs/InstallDialogs.h"

namespace dialog::resources {
namespace {

using K = ControlKind;

ControlTemplate C(int id, K kind, const char* text, int x, int y, int w, int h, uint32_t style = 0) {
  return ControlTemplate{id, kind, text, ControlRect{x, y, w, h}, style};
}

DialogTemplate Setup() {
  using namespace setup_dialog;
  return DialogTemplate{kSetup,
                        "Setup",
                        440,
                        250,
                        {
                            C(kTitle, K::kStatic, "Install", 16, 14, 408, 24),
                            C(-1, K::kGroupBox, "Install to directory", 10, 46, 420, 66),
                            C(kDirectory, K::kEdit, "", 22, 72, 300, 28, kStyleUtf8),
                            C(kBrowse, K::kPushButton, "Browse", 332, 72, 86, 28),
                            C(kStartMenu, K::kCheckBox, "Add To Start Menu", 22, 124, 300, 22),
                            C(kDesktop, K::kCheckBox, "Create Shortcut on Desktop", 22, 150, 300, 22),
                            C(kScreensaver, K::kCheckBox, "Set as Screensaver", 22, 176, 300, 22),
                            C(kInstall, K::kDefPushButton, "Install", 228, 210, 90, 30),
                            C(kCancel, K::kPushButton, "CANCEL", 328, 210, 90, 30),
                        }};
}

DialogTemplate Finished() {
  using namespace setup_finished;
  return DialogTemplate{kSetupFinished,
                        "Install",
                        300,
                        110,
                        {
                            C(kText, K::kStatic, "Installed successfully!", 20, 20, 260, 24),
                            C(kFinish, K::kDefPushButton, "Finish", 105, 66, 90, 30),
                        }};
}

DialogTemplate Uninstall() {
  namespace u = uninstall_dialog;
  return DialogTemplate{kUninstall,
                        "Uninstall",
                        380,
                        150,
                        {
                            C(u::kText, K::kStatic, "", 16, 14, 348, 80, kStyleWordWrap),
                            C(u::kUninstall, K::kDefPushButton, "Uninstall", 84, 106, 100, 30),
                            C(u::kCancel, K::kPushButton, "Cancel", 196, 106, 100, 30),
                        }};
}

DialogTemplate CentredOnTop(DialogTemplate t) {
  t.centredOnTop = true;
  return t;
}

}  // namespace

const DialogTemplate* FindInstallDialog(int id) {
  // Built once and never destroyed, like every template of the program.
  static const DialogTemplate* const setup = new DialogTemplate(Setup());
  static const DialogTemplate* const finished = new DialogTemplate(CentredOnTop(Finished()));
  static const DialogTemplate* const uninstall = new DialogTemplate(CentredOnTop(Uninstall()));
  switch (id) {
    case kSetup:
      return setup;
    case kSetupFinished:
      return finished;
    case kUninstall:
      return uninstall;
    default:
      return nullptr;
  }
}

}  // namespace dialog::resources
