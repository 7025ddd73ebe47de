#pragma once
// The property sheet's page protocol, shared by every host: which pages exist, which one is
// current, and the notifications each user action sends.
#include <functional>
#include <vector>

#include "platform/dialog/Dialog.h"

namespace dialog {

class SheetDriver {
 public:
  // createPage makes page i's dialog (the host's widgets) and returns it; the driver then sends
  // WM_INITDIALOG. showPage tells the host which page to display.
  SheetDriver(int pageCount, std::function<Dialog*(int)> createPage, std::function<void(int)> showPage);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  int Current() const { return current_; }
  bool Created(int index) const;
  Dialog* Page(int index) const;

  // Shows page 0 (first call only).
  void Start();
  // Switches to another page: PSN_KILLACTIVE to the current page (a non-zero answer keeps it),
  // then WM_INITDIALOG on first showing and PSN_SETACTIVE to the new one. False when refused.
  bool Select(int index);
  // OK: PSN_KILLACTIVE to the current page (non-zero keeps the sheet open: returns -1), then
  // PSN_APPLY to every created page in order; returns 1.
  int Ok();
  // Cancel: PSN_RESET to every created page; returns 0.
  int Cancel();

 private:
  static intptr_t Notify(Dialog* page, int code);

  std::vector<Dialog*> pages_;
  std::function<Dialog*(int)> createPage_;
  std::function<void(int)> showPage_;
  int current_ = -1;
};

}  // namespace dialog
