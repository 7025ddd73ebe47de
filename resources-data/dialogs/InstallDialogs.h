#pragma once
// The installer's dialogs ("setup" and its finish dialog "Setup") and the uninstall dialog 175,
// with the control ids their procedures use.
#include "platform/dialog/DialogTemplate.h"

namespace dialog::resources {

constexpr int kSetup = 102;
constexpr int kSetupFinished = 103;
constexpr int kUninstall = 175;

// The template with this id (one of the three above), or null.
const DialogTemplate* FindInstallDialog(int id);

namespace setup_dialog {
constexpr int kTitle = 1000;
constexpr int kDirectory = 1001;
constexpr int kBrowse = 1002;
constexpr int kStartMenu = 1003;
constexpr int kDesktop = 1004;
constexpr int kScreensaver = 1005;
constexpr int kInstall = 1;
constexpr int kCancel = 2;
}  // namespace setup_dialog

namespace setup_finished {
constexpr int kText = 1006;
constexpr int kFinish = 1007;
}  // namespace setup_finished

namespace uninstall_dialog {
constexpr int kUninstall = 1;
constexpr int kCancel = 2;
constexpr int kText = 1071;
}  // namespace uninstall_dialog

}  // namespace dialog::resources
