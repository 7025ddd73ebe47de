#include "platform/dialog/HeadlessDialogHost.h"

#include <algorithm>

namespace dialog {

namespace {

Message Command(int id, int code) {
  Message m;
  m.message = WM_COMMAND;
  m.id = id;
  m.code = code;
  return m;
}

bool IsButtonKind(ControlKind k) {
  return k == ControlKind::kPushButton || k == ControlKind::kDefPushButton || k == ControlKind::kCheckBox ||
         k == ControlKind::kRadioButton || k == ControlKind::kColourButton;
}

class RecordingSurface : public DrawSurface {
 public:
  explicit RecordingSurface(std::vector<RecordedFill>* out) : out_(out) {}
  void FillSolid(const ControlRect& rect, uint32_t colorref) override { out_->push_back({rect, colorref}); }

 private:
  std::vector<RecordedFill>* out_;
};

}  // namespace

HeadlessDialog::HeadlessDialog(const DialogTemplate& dialog, Procedure procedure, WindowHandle handle)
    : template_(dialog), procedure_(std::move(procedure)), handle_(handle) {
  for (const ControlTemplate& c : template_.controls) {
    if (c.id == -1) continue;
    Control& control = controls_[c.id];
    control.kind = c.kind;
    control.rect = c.rect;
    control.text = c.text;
    control.enabled = (c.style & kStyleDisabled) == 0;
  }
}

HeadlessDialog::Control* HeadlessDialog::FindAny(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}
const HeadlessDialog::Control* HeadlessDialog::FindAny(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}
HeadlessDialog::Control* HeadlessDialog::Find(int id, ControlKind kind) {
  Control* c = FindAny(id);
  return c && c->kind == kind ? c : nullptr;
}
const HeadlessDialog::Control* HeadlessDialog::Find(int id, ControlKind kind) const {
  const Control* c = FindAny(id);
  return c && c->kind == kind ? c : nullptr;
}

void HeadlessDialog::Click(int id) {
  Control* c = FindAny(id);
  if (!c && id != IDOK && id != IDCANCEL) return;
  if (c && (!c->enabled || !IsButtonKind(c->kind))) return;
  if (c && c->kind == ControlKind::kCheckBox) c->checked = !c->checked;
  if (c && c->kind == ControlKind::kRadioButton) c->checked = true;
  Send(Command(id, BN_CLICKED));
}

void HeadlessDialog::SelectCombo(int id, int row) {
  Control* c = Find(id, ControlKind::kComboBox);
  if (!c || !c->enabled || row < 0 || row >= static_cast<int>(c->items.size())) return;
  c->selection = row;
  Send(Command(id, CBN_SELCHANGE));
}

void HeadlessDialog::TypeText(int id, const std::string& text) {
  Control* c = Find(id, ControlKind::kEdit);
  if (!c || !c->enabled) return;
  c->text = c->limit > 0 ? text.substr(0, static_cast<size_t>(c->limit)) : text;
  Send(Command(id, EN_CHANGE));
}

void HeadlessDialog::SelectRows(int id, const std::vector<int>& rows) {
  Control* c = Find(id, ControlKind::kListBox);
  if (!c || !c->enabled) return;
  for (Item& item : c->items) item.selected = false;
  for (int r : rows)
    if (r >= 0 && r < static_cast<int>(c->items.size())) c->items[static_cast<size_t>(r)].selected = true;
  Send(Command(id, LBN_SELCHANGE));
}

void HeadlessDialog::DragTrack(int id, int position) { SetTrackPosition(id, position); }

std::vector<RecordedFill> HeadlessDialog::Draw(int id) {
  std::vector<RecordedFill> fills;
  const Control* c = Find(id, ControlKind::kColourButton);
  if (!c) return fills;
  RecordingSurface surface(&fills);
  DrawItem item;
  item.controlId = id;
  item.rect = {0, 0, c->rect.width, c->rect.height};
  item.surface = &surface;
  Message m;
  m.message = WM_DRAWITEM;
  m.id = id;
  m.draw = &item;
  Send(m);
  return fills;
}

int HeadlessDialog::TextLimit(int id) const {
  const Control* c = Find(id, ControlKind::kEdit);
  return c ? c->limit : 0;
}

HeadlessDialog::TrackState HeadlessDialog::Track(int id) const {
  const Control* c = Find(id, ControlKind::kTrackBar);
  return c ? c->track : TrackState{};
}

void HeadlessDialog::End(intptr_t result) {
  ended_ = true;
  result_ = result;
}

intptr_t HeadlessDialog::Send(const Message& message) { return procedure_ ? procedure_(*this, message) : 0; }

void HeadlessDialog::EnableControl(int id, bool enable) {
  if (Control* c = FindAny(id)) c->enabled = enable;
}
bool HeadlessDialog::IsControlEnabled(int id) const {
  const Control* c = FindAny(id);
  return c && c->enabled;
}
void HeadlessDialog::SetText(int id, const std::string& text) {
  if (Control* c = FindAny(id)) c->text = text;
}
std::string HeadlessDialog::GetText(int id, size_t maxChars) const {
  const Control* c = FindAny(id);
  return c ? c->text.substr(0, maxChars) : std::string();
}
void HeadlessDialog::Redraw(int id) {
  // Painting is observed through Draw(); nothing is kept between paints.
  (void)id;
}
void HeadlessDialog::CheckButton(int id, bool checked) {
  Control* c = FindAny(id);
  if (c && (c->kind == ControlKind::kCheckBox || c->kind == ControlKind::kRadioButton)) c->checked = checked;
}
bool HeadlessDialog::IsButtonChecked(int id) const {
  const Control* c = FindAny(id);
  return c && c->checked;
}
void HeadlessDialog::SetTextLimit(int id, int maxChars) {
  if (Control* c = Find(id, ControlKind::kEdit)) {
    c->limit = std::max(maxChars, 0);
    if (c->limit > 0 && c->text.size() > static_cast<size_t>(c->limit)) c->text.resize(static_cast<size_t>(c->limit));
  }
}
void HeadlessDialog::SetTrackRange(int id, int minimum, int maximum) {
  if (Control* c = Find(id, ControlKind::kTrackBar)) {
    c->track.minimum = minimum;
    c->track.maximum = maximum;
    c->track.position = std::clamp(c->track.position, minimum, std::max(minimum, maximum));
  }
}
void HeadlessDialog::SetTrackPosition(int id, int position) {
  if (Control* c = Find(id, ControlKind::kTrackBar))
    c->track.position = std::clamp(position, c->track.minimum, std::max(c->track.minimum, c->track.maximum));
}
int HeadlessDialog::TrackPosition(int id) const {
  const Control* c = Find(id, ControlKind::kTrackBar);
  return c ? c->track.position : 0;
}
void HeadlessDialog::SetTrackPageSize(int id, int size) {
  if (Control* c = Find(id, ControlKind::kTrackBar)) c->track.page = size;
}
void HeadlessDialog::SetTrackLineSize(int id, int size) {
  if (Control* c = Find(id, ControlKind::kTrackBar)) c->track.line = size;
}
void HeadlessDialog::SetTrackTickFrequency(int id, int frequency) {
  if (Control* c = Find(id, ControlKind::kTrackBar)) c->track.tick = frequency;
}

void HeadlessDialog::ResetCombo(int id) {
  if (Control* c = Find(id, ControlKind::kComboBox)) {
    c->items.clear();
    c->selection = -1;
  }
}
int HeadlessDialog::AddComboItem(int id, const std::string& text) {
  Control* c = Find(id, ControlKind::kComboBox);
  if (!c) return -1;
  c->items.push_back({text, 0, false});
  return static_cast<int>(c->items.size()) - 1;
}
void HeadlessDialog::SetComboItemData(int id, int row, intptr_t data) {
  Control* c = Find(id, ControlKind::kComboBox);
  if (c && row >= 0 && row < static_cast<int>(c->items.size())) c->items[static_cast<size_t>(row)].data = data;
}
intptr_t HeadlessDialog::ComboItemData(int id, int row) const {
  const Control* c = Find(id, ControlKind::kComboBox);
  if (!c || row < 0 || row >= static_cast<int>(c->items.size())) return 0;
  return c->items[static_cast<size_t>(row)].data;
}
void HeadlessDialog::SetComboSelection(int id, int row) {
  Control* c = Find(id, ControlKind::kComboBox);
  if (c) c->selection = (row >= 0 && row < static_cast<int>(c->items.size())) ? row : -1;
}
int HeadlessDialog::ComboSelection(int id) const {
  const Control* c = Find(id, ControlKind::kComboBox);
  return c ? c->selection : -1;
}
int HeadlessDialog::ComboCount(int id) const {
  const Control* c = Find(id, ControlKind::kComboBox);
  return c ? static_cast<int>(c->items.size()) : 0;
}
std::string HeadlessDialog::ComboText(int id, int row) const {
  const Control* c = Find(id, ControlKind::kComboBox);
  if (!c || row < 0 || row >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<size_t>(row)].text;
}

void HeadlessDialog::ResetList(int id) {
  if (Control* c = Find(id, ControlKind::kListBox)) {
    c->items.clear();
    c->topRow = 0;
  }
}
int HeadlessDialog::AddListItem(int id, const std::string& text) {
  Control* c = Find(id, ControlKind::kListBox);
  if (!c) return -1;
  c->items.push_back({text, 0, false});
  return static_cast<int>(c->items.size()) - 1;
}
void HeadlessDialog::InsertListItem(int id, int row, const std::string& text) {
  Control* c = Find(id, ControlKind::kListBox);
  if (!c) return;
  const int n = static_cast<int>(c->items.size());
  const int at = (row < 0 || row > n) ? n : row;
  c->items.insert(c->items.begin() + at, Item{text, 0, false});
}
void HeadlessDialog::DeleteListItem(int id, int row) {
  Control* c = Find(id, ControlKind::kListBox);
  if (c && row >= 0 && row < static_cast<int>(c->items.size())) c->items.erase(c->items.begin() + row);
}
int HeadlessDialog::ListCount(int id) const {
  const Control* c = Find(id, ControlKind::kListBox);
  return c ? static_cast<int>(c->items.size()) : 0;
}
std::string HeadlessDialog::ListText(int id, int row) const {
  const Control* c = Find(id, ControlKind::kListBox);
  if (!c || row < 0 || row >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<size_t>(row)].text;
}
void HeadlessDialog::SetListSelected(int id, int row, bool selected) {
  Control* c = Find(id, ControlKind::kListBox);
  if (!c) return;
  if (row == -1) {
    for (Item& item : c->items) item.selected = selected;
  } else if (row >= 0 && row < static_cast<int>(c->items.size())) {
    c->items[static_cast<size_t>(row)].selected = selected;
  }
}
std::vector<int> HeadlessDialog::ListSelection(int id, size_t maxRows) const {
  std::vector<int> rows;
  const Control* c = Find(id, ControlKind::kListBox);
  if (!c) return rows;
  for (size_t i = 0; i < c->items.size() && rows.size() < maxRows; ++i)
    if (c->items[i].selected) rows.push_back(static_cast<int>(i));
  return rows;
}
void HeadlessDialog::SetListTopRow(int id, int row) {
  Control* c = Find(id, ControlKind::kListBox);
  if (c) c->topRow = std::clamp(row, 0, std::max(0, static_cast<int>(c->items.size()) - 1));
}
int HeadlessDialog::ListTopRow(int id) const {
  const Control* c = Find(id, ControlKind::kListBox);
  return c ? c->topRow : 0;
}
void HeadlessDialog::SetListHorizontalExtent(int id, int pixels) {
  if (Control* c = Find(id, ControlKind::kListBox)) c->extent = pixels;
}
int HeadlessDialog::ListHorizontalExtent(int id) const {
  const Control* c = Find(id, ControlKind::kListBox);
  return c ? c->extent : 0;
}

HeadlessSheet::HeadlessSheet(const PropertySheet& sheet, WindowHandle handle)
    : sheet_(sheet),
      caption_(sheet.caption),
      applyButton_(sheet.applyButton),
      pages_(sheet.pages.size()),
      driver_(
          static_cast<int>(sheet.pages.size()),
          [this, handle](int i) -> Dialog* {
            const SheetPage& page = sheet_.pages[static_cast<size_t>(i)];
            if (!page.page) return nullptr;
            pages_[static_cast<size_t>(i)] =
                std::make_unique<HeadlessDialog>(*page.page, page.procedure, handle + 1 + static_cast<WindowHandle>(i));
            return pages_[static_cast<size_t>(i)].get();
          },
          nullptr) {
  driver_.Start();
}

HeadlessDialog& HeadlessSheet::Page(int index) {
  if (!driver_.Created(index)) {
    const int back = driver_.Current();
    driver_.Select(index);
    if (back >= 0 && back != index) driver_.Select(back);
  }
  return *pages_.at(static_cast<size_t>(index));
}

void HeadlessDialogHost::ScriptDialog(int templateId, DialogScript script) {
  dialogScripts_[templateId].push_back(std::move(script));
}

void HeadlessDialogHost::ScriptSheet(SheetScript script) { sheetScripts_.push_back(std::move(script)); }

intptr_t HeadlessDialogHost::RunModal(const DialogTemplate& dialog, const Procedure& procedure, WindowHandle) {
  dialogsRun_.push_back(dialog.id);
  HeadlessDialog d(dialog, procedure, nextHandle_++);
  Message init;
  init.message = WM_INITDIALOG;
  d.Send(init);
  auto& queue = dialogScripts_[dialog.id];
  if (!queue.empty()) {
    DialogScript script = std::move(queue.front());
    queue.pop_front();
    if (!d.Ended()) script(d);
  }
  if (!d.Ended()) {
    d.Send(Command(IDCANCEL, BN_CLICKED));
    if (!d.Ended()) d.End(IDCANCEL);
  }
  return d.Result();
}

int HeadlessDialogHost::RunPropertySheet(const PropertySheet& sheet) {
  HeadlessSheet s(sheet, nextHandle_);
  nextHandle_ += 16;
  if (!sheetScripts_.empty()) {
    SheetScript script = std::move(sheetScripts_.front());
    sheetScripts_.pop_front();
    script(s);
  }
  if (!s.Result() || *s.Result() < 0) s.PressCancel();
  return *s.Result();
}

int HeadlessDialogHost::MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                                   uint32_t flags) {
  boxes_.push_back({owner, text, caption, flags});
  if (boxAnswers_.empty()) return IDOK;
  const int answer = boxAnswers_.front();
  boxAnswers_.pop_front();
  return answer;
}

bool HeadlessDialogHost::ChooseColour(WindowHandle, uint32_t* colorref) {
  ++colourRuns_;
  lastColour_ = *colorref;
  if (colours_.empty()) return false;
  const std::optional<uint32_t> answer = colours_.front();
  colours_.pop_front();
  if (!answer) return false;
  *colorref = *answer;
  return true;
}

bool HeadlessDialogHost::ChooseFolder(WindowHandle, const std::string&, std::string* path) {
  folderStarts_.push_back(*path);
  if (folders_.empty()) return false;
  const std::optional<std::string> answer = folders_.front();
  folders_.pop_front();
  if (!answer) return false;
  *path = *answer;
  return true;
}

}  // namespace dialog
