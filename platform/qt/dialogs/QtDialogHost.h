#pragma once
// The dialog host over Qt Widgets: templates become widgets at their pixel rectangles, user
// actions become the procedure's messages.
#include <functional>
#include <memory>

#include "platform/dialog/Dialog.h"

class QWidget;

namespace platform {

// onShown (for automation and tests) is called with each modal dialog or property sheet once it
// is on screen, inside its event loop.
std::unique_ptr<dialog::DialogHost> CreateQtDialogHost(std::function<void(QWidget* shown)> onShown = {});

}  // namespace platform
