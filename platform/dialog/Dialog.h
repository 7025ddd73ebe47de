#pragma once
// The dialog layer: modal dialogs and property sheets built from templates (DialogTemplate.h),
// driven by dialog procedures in the style of the program's original system.
//
// Usage:
//   1. Describe the dialog as a dialog::DialogTemplate (the program's own are in
//      resources-data/dialogs/DialogResources.h: dialog::resources::Find(id)).
//   2. Write a procedure: intptr_t Proc(dialog::Dialog& d, const dialog::Message& m).
//        WM_INITDIALOG  fill the controls (d.CheckButton, d.SetText, d.AddComboItem, ...)
//        WM_COMMAND     m.id = control id, m.code = BN_CLICKED / CBN_SELCHANGE / LBN_SELCHANGE /
//                       EN_CHANGE; IDOK / IDCANCEL arrive as commands too (Esc and the close
//                       box send IDCANCEL); call d.End(result) to close a modal dialog.
//        WM_NOTIFY      property sheet pages only: m.code = PSN_SETACTIVE, PSN_KILLACTIVE,
//                       PSN_APPLY or PSN_RESET.
//        WM_DRAWITEM    colour buttons: m.draw->surface->FillSolid(m.draw->rect, colorref).
//      Return non-zero when the message was handled.
//   3. Run it through a DialogHost: host.RunModal(template, proc, owner) returns the value given
//      to End(); host.RunPropertySheet(sheet) returns a positive value when closed with OK.
//   The Qt host (platform/qt/dialogs, CreateQtDialogHost) shows real widgets; the headless host
//   (HeadlessDialogHost.h) runs the same procedures in tests, scripted per dialog id.
//
// The audio file chooser is the window system's (os::WindowSystem::ChooseFilesToOpen with an
// os::OpenFileRequest); the colour and folder choosers are here.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/DialogTemplate.h"
#include "platform/types/PlatformTypes.h"

namespace dialog {

using platform_types::WindowHandle;

// Messages a procedure receives (values of the original system).
constexpr uint32_t WM_DRAWITEM = 0x002B;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;

// Command notification codes (Message::code of WM_COMMAND).
constexpr int BN_CLICKED = 0;
constexpr int CBN_SELCHANGE = 1;
constexpr int LBN_SELCHANGE = 1;
constexpr int EN_CHANGE = 0x0300;

// Property sheet notifications (Message::code of WM_NOTIFY).
constexpr int PSN_SETACTIVE = -200;
constexpr int PSN_KILLACTIVE = -201;
constexpr int PSN_APPLY = -202;
constexpr int PSN_RESET = -203;

// Standard command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Message box flags and answers.
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_ICONERROR = 0x0010;
constexpr uint32_t MB_ICONQUESTION = 0x0020;
constexpr uint32_t MB_ICONWARNING = 0x0030;
constexpr uint32_t MB_ICONINFORMATION = 0x0040;
// The text is UTF-8 (it names files), not program text.
constexpr uint32_t MB_TEXTUTF8 = 0x00100000;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Where an owner-drawn control paints.
class DrawSurface {
 public:
  virtual ~DrawSurface() = default;
  // colorref: red in the low byte.
  virtual void FillSolid(const ControlRect& rect, uint32_t colorref) = 0;
};

struct DrawItem {
  int controlId = 0;
  ControlRect rect;  // the control's own area, origin (0, 0)
  DrawSurface* surface = nullptr;
};

struct Message {
  uint32_t message = 0;
  int id = 0;                      // WM_COMMAND / WM_NOTIFY / WM_DRAWITEM: the control (or page) id
  int code = 0;                    // WM_COMMAND: notification code; WM_NOTIFY: PSN_*
  const DrawItem* draw = nullptr;  // WM_DRAWITEM only
};

class Dialog;
using Procedure = std::function<intptr_t(Dialog& dialog, const Message& message)>;

// An open dialog or property sheet page: the control operations its procedure uses. Operations
// on an id the dialog does not have, or of the wrong kind, do nothing and read as empty / 0.
class Dialog {
 public:
  virtual ~Dialog() = default;

  virtual int TemplateId() const = 0;
  // A window handle to own the common dialogs and message boxes opened from this one.
  virtual WindowHandle Handle() const = 0;
  // Closes a modal dialog; RunModal returns result. Not meaningful for sheet pages.
  virtual void End(intptr_t result) = 0;
  // Delivers a message to the dialog's own procedure (a page refreshing itself re-sends
  // WM_INITDIALOG this way).
  virtual intptr_t Send(const Message& message) = 0;

  // Any control.
  virtual void EnableControl(int id, bool enable) = 0;
  virtual bool IsControlEnabled(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  // At most maxChars characters (the original's buffer size minus its NUL).
  virtual std::string GetText(int id, size_t maxChars = 255) const = 0;
  // Repaints an owner-drawn control (its procedure gets WM_DRAWITEM).
  virtual void Redraw(int id) = 0;

  // Check boxes and radio buttons.
  virtual void CheckButton(int id, bool checked) = 0;
  virtual bool IsButtonChecked(int id) const = 0;
  // Checks `checked` and clears the other buttons first..last.
  void CheckRadioButton(int first, int last, int checked) {
    for (int id = first; id <= last; ++id) CheckButton(id, id == checked);
  }

  // Edit boxes.
  virtual void SetTextLimit(int id, int maxChars) = 0;

  // Track bars.
  virtual void SetTrackRange(int id, int minimum, int maximum) = 0;
  virtual void SetTrackPosition(int id, int position) = 0;
  virtual int TrackPosition(int id) const = 0;
  virtual void SetTrackPageSize(int id, int size) = 0;
  virtual void SetTrackLineSize(int id, int size) = 0;
  virtual void SetTrackTickFrequency(int id, int frequency) = 0;

  // Combo boxes (drop-down lists). Indices are rows; -1 is no selection.
  virtual void ResetCombo(int id) = 0;
  virtual int AddComboItem(int id, const std::string& text) = 0;  // returns its row
  virtual void SetComboItemData(int id, int row, intptr_t data) = 0;
  virtual intptr_t ComboItemData(int id, int row) const = 0;
  virtual void SetComboSelection(int id, int row) = 0;
  virtual int ComboSelection(int id) const = 0;
  virtual int ComboCount(int id) const = 0;
  virtual std::string ComboText(int id, int row) const = 0;

  // List boxes.
  virtual void ResetList(int id) = 0;
  virtual int AddListItem(int id, const std::string& text) = 0;  // returns its row
  virtual void InsertListItem(int id, int row, const std::string& text) = 0;
  virtual void DeleteListItem(int id, int row) = 0;
  virtual int ListCount(int id) const = 0;
  virtual std::string ListText(int id, int row) const = 0;
  virtual void SetListSelected(int id, int row, bool selected) = 0;
  // Selected rows ascending, at most maxRows of them.
  virtual std::vector<int> ListSelection(int id, size_t maxRows = 256) const = 0;
  virtual void SetListTopRow(int id, int row) = 0;
  virtual int ListTopRow(int id) const = 0;
  virtual void SetListHorizontalExtent(int id, int pixels) = 0;
  virtual int ListHorizontalExtent(int id) const = 0;
};

// One page of a property sheet.
struct SheetPage {
  const DialogTemplate* page = nullptr;
  Procedure procedure;
};

struct PropertySheet {
  std::string caption;
  std::vector<SheetPage> pages;  // tab order
  bool applyButton = false;
  WindowHandle owner = 0;
};

// The 16 custom colours of the colour chooser, kept by the host for the process.
using CustomColours = std::array<uint32_t, 16>;

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // Runs a modal dialog; WM_INITDIALOG first, then messages until the procedure calls End().
  virtual intptr_t RunModal(const DialogTemplate& dialog, const Procedure& procedure, WindowHandle owner) = 0;

  // Runs a modal property sheet. A page gets WM_INITDIALOG when first shown, then
  // PSN_SETACTIVE; leaving it sends PSN_KILLACTIVE. OK sends PSN_KILLACTIVE to the current
  // page and PSN_APPLY to every page shown so far and returns 1; Cancel (or closing) sends
  // PSN_RESET to those pages and returns 0.
  virtual int RunPropertySheet(const PropertySheet& sheet) = 0;

  // Returns IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) = 0;

  // The colour chooser, fully opened, starting at *colorref and with CustomColours(); true
  // with *colorref changed when the user chose one.
  virtual bool ChooseColour(WindowHandle owner, uint32_t* colorref) = 0;
  virtual CustomColours& Colours() = 0;

  // A folder chooser for existing directories, opening at *path when it is not empty; true
  // with the absolute path.
  virtual bool ChooseFolder(WindowHandle owner, const std::string& title, std::string* path) = 0;
};

}  // namespace dialog
