#include "platform/dialog/SheetDriver.h"

namespace dialog {

SheetDriver::SheetDriver(int pageCount, std::function<Dialog*(int)> createPage, std::function<void(int)> showPage)
    : pages_(static_cast<size_t>(pageCount > 0 ? pageCount : 0), nullptr),
      createPage_(std::move(createPage)),
      showPage_(std::move(showPage)) {}

bool SheetDriver::Created(int index) const {
  return index >= 0 && index < PageCount() && pages_[static_cast<size_t>(index)] != nullptr;
}

Dialog* SheetDriver::Page(int index) const { return Created(index) ? pages_[static_cast<size_t>(index)] : nullptr; }

intptr_t SheetDriver::Notify(Dialog* page, int code) {
  Message m;
  m.message = WM_NOTIFY;
  m.id = page->TemplateId();
  m.code = code;
  return page->Send(m);
}

void SheetDriver::Start() {
  if (current_ < 0 && PageCount() > 0) Select(0);
}

bool SheetDriver::Select(int index) {
  if (index < 0 || index >= PageCount() || index == current_) return false;
  if (current_ >= 0 && Notify(pages_[static_cast<size_t>(current_)], PSN_KILLACTIVE) != 0) return false;
  Dialog*& page = pages_[static_cast<size_t>(index)];
  if (!page) {
    page = createPage_(index);
    if (!page) return false;
    Message init;
    init.message = WM_INITDIALOG;
    page->Send(init);
  }
  current_ = index;
  if (showPage_) showPage_(index);
  Notify(page, PSN_SETACTIVE);
  return true;
}

int SheetDriver::Ok() {
  if (current_ >= 0 && Notify(pages_[static_cast<size_t>(current_)], PSN_KILLACTIVE) != 0) return -1;
  for (Dialog* page : pages_)
    if (page) Notify(page, PSN_APPLY);
  return 1;
}

int SheetDriver::Cancel() {
  for (Dialog* page : pages_)
    if (page) Notify(page, PSN_RESET);
  return 0;
}

}  // namespace dialog
