#pragma once
// A dialog host without a display: controls are plain state, user actions are calls, and each
// modal dialog, sheet, message box and chooser is answered by a script queued by the test.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/Dialog.h"
#include "platform/dialog/SheetDriver.h"

namespace dialog {

// What an owner-drawn control last painted.
struct RecordedFill {
  ControlRect rect;
  uint32_t colorref = 0;
};

class HeadlessDialog : public Dialog {
 public:
  HeadlessDialog(const DialogTemplate& dialog, Procedure procedure, WindowHandle handle);

  // The user's actions; each delivers what the real control would.
  void Click(int id);                              // push, check, radio and colour buttons: BN_CLICKED (after toggling)
  void SelectCombo(int id, int row);               // CBN_SELCHANGE
  void TypeText(int id, const std::string& text);  // replaces the text (limit applies), EN_CHANGE
  void SelectRows(int id, const std::vector<int>& rows);  // LBN_SELCHANGE
  void DragTrack(int id, int position);
  // Paints an owner-drawn control; returns what it filled.
  std::vector<RecordedFill> Draw(int id);

  bool Ended() const { return ended_; }
  intptr_t Result() const { return result_; }
  bool Exists(int id) const { return controls_.count(id) != 0; }
  int TextLimit(int id) const;
  struct TrackState {
    int minimum = 0, maximum = 100, position = 0, page = 0, line = 1, tick = 0;
  };
  TrackState Track(int id) const;

  // Dialog
  int TemplateId() const override { return template_.id; }
  WindowHandle Handle() const override { return handle_; }
  void End(intptr_t result) override;
  intptr_t Send(const Message& message) override;
  void EnableControl(int id, bool enable) override;
  bool IsControlEnabled(int id) const override;
  void SetText(int id, const std::string& text) override;
  std::string GetText(int id, size_t maxChars) const override;
  void Redraw(int id) override;
  void CheckButton(int id, bool checked) override;
  bool IsButtonChecked(int id) const override;
  void SetTextLimit(int id, int maxChars) override;
  void SetTrackRange(int id, int minimum, int maximum) override;
  void SetTrackPosition(int id, int position) override;
  int TrackPosition(int id) const override;
  void SetTrackPageSize(int id, int size) override;
  void SetTrackLineSize(int id, int size) override;
  void SetTrackTickFrequency(int id, int frequency) override;
  void ResetCombo(int id) override;
  int AddComboItem(int id, const std::string& text) override;
  void SetComboItemData(int id, int row, intptr_t data) override;
  intptr_t ComboItemData(int id, int row) const override;
  void SetComboSelection(int id, int row) override;
  int ComboSelection(int id) const override;
  int ComboCount(int id) const override;
  std::string ComboText(int id, int row) const override;
  void ResetList(int id) override;
  int AddListItem(int id, const std::string& text) override;
  void InsertListItem(int id, int row, const std::string& text) override;
  void DeleteListItem(int id, int row) override;
  int ListCount(int id) const override;
  std::string ListText(int id, int row) const override;
  void SetListSelected(int id, int row, bool selected) override;
  std::vector<int> ListSelection(int id, size_t maxRows) const override;
  void SetListTopRow(int id, int row) override;
  int ListTopRow(int id) const override;
  void SetListHorizontalExtent(int id, int pixels) override;
  int ListHorizontalExtent(int id) const override;

 private:
  struct Item {
    std::string text;
    intptr_t data = 0;
    bool selected = false;
  };
  struct Control {
    ControlKind kind = ControlKind::kStatic;
    ControlRect rect;
    std::string text;
    bool enabled = true;
    bool checked = false;
    int limit = 0;  // 0: none
    TrackState track;
    std::vector<Item> items;
    int selection = -1;  // combo box
    int topRow = 0;
    int extent = 0;
  };
  Control* Find(int id, ControlKind kind);
  const Control* Find(int id, ControlKind kind) const;
  Control* FindAny(int id);
  const Control* FindAny(int id) const;

  DialogTemplate template_;
  Procedure procedure_;
  WindowHandle handle_;
  std::map<int, Control> controls_;
  bool ended_ = false;
  intptr_t result_ = 0;
};

// A running property sheet in the headless host.
class HeadlessSheet {
 public:
  explicit HeadlessSheet(const PropertySheet& sheet, WindowHandle handle);
  int PageCount() const { return driver_.PageCount(); }
  int CurrentPage() const { return driver_.Current(); }
  // The page's dialog (created, with WM_INITDIALOG, when first shown).
  HeadlessDialog& Page(int index);
  bool Shown(int index) const { return driver_.Created(index); }
  void SelectPage(int index) { driver_.Select(index); }
  void PressOk() { result_ = driver_.Ok(); }
  void PressCancel() { result_ = driver_.Cancel(); }
  std::optional<int> Result() const { return result_; }
  const std::string& Caption() const { return caption_; }
  bool HasApplyButton() const { return applyButton_; }
  const PropertySheet& Sheet() const { return sheet_; }

 private:
  PropertySheet sheet_;
  std::string caption_;
  bool applyButton_;
  std::vector<std::unique_ptr<HeadlessDialog>> pages_;
  SheetDriver driver_;
  std::optional<int> result_;
};

struct ShownMessageBox {
  WindowHandle owner = 0;
  std::string text, caption;
  uint32_t flags = 0;
};

class HeadlessDialogHost : public DialogHost {
 public:
  using DialogScript = std::function<void(HeadlessDialog&)>;
  using SheetScript = std::function<void(HeadlessSheet&)>;

  // The next RunModal of this template id runs the script after WM_INITDIALOG. A dialog that
  // the script leaves open is cancelled (IDCANCEL is sent, and End forced with IDCANCEL).
  void ScriptDialog(int templateId, DialogScript script);
  // The next RunPropertySheet runs the script once the first page is shown; a sheet the script
  // leaves open is cancelled.
  void ScriptSheet(SheetScript script);
  void AnswerMessageBox(int answer) { boxAnswers_.push_back(answer); }               // default IDOK
  void AnswerColour(std::optional<uint32_t> colour) { colours_.push_back(colour); }  // default: cancel
  void AnswerFolder(std::optional<std::string> path) { folders_.push_back(std::move(path)); }
  // Where each folder chooser was asked to open, in order.
  const std::vector<std::string>& FolderStarts() const { return folderStarts_; }

  const std::vector<ShownMessageBox>& MessageBoxes() const { return boxes_; }
  // The template ids of the modal dialogs run so far, in order.
  const std::vector<int>& DialogsRun() const { return dialogsRun_; }
  int ColourChooserRuns() const { return colourRuns_; }
  // The starting colour of the last colour chooser.
  uint32_t LastColourShown() const { return lastColour_; }

  intptr_t RunModal(const DialogTemplate& dialog, const Procedure& procedure, WindowHandle owner) override;
  int RunPropertySheet(const PropertySheet& sheet) override;
  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t flags) override;
  bool ChooseColour(WindowHandle owner, uint32_t* colorref) override;
  CustomColours& Colours() override { return customColours_; }
  bool ChooseFolder(WindowHandle owner, const std::string& title, std::string* path) override;

 private:
  std::map<int, std::deque<DialogScript>> dialogScripts_;
  std::deque<SheetScript> sheetScripts_;
  std::deque<int> boxAnswers_;
  std::deque<std::optional<uint32_t>> colours_;
  std::deque<std::optional<std::string>> folders_;
  std::vector<std::string> folderStarts_;
  std::vector<ShownMessageBox> boxes_;
  std::vector<int> dialogsRun_;
  CustomColours customColours_{};
  int colourRuns_ = 0;
  uint32_t lastColour_ = 0;
  WindowHandle nextHandle_ = 0x1000;
};

}  // namespace dialog
