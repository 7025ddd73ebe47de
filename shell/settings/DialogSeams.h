#pragma once
// Fills the shell's dialog seams (the Config-mode settings sheet and the Display Settings
// dialog) with this folder's dialogs over a dialog host.
#include <functional>

#include "platform/dialog/Dialog.h"
#include "shell/ShellHooks.h"

namespace shell {

// host is asked for the dialog host when the first dialog opens (after the window system has
// started), and must stay valid while the hooks are used.
void FillDialogSeams(ShellHooks& hooks, std::function<dialog::DialogHost&()> host);

}  // namespace shell
