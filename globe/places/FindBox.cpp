/*
 * Turns keystrokes into a search text, hits and a choice, and draws them as lines of one text
 * button. PlaceFinder holds that state, and the box only reads it through a pointer it does not
 * own, so the finder must outlive the box. The drawn text is a snapshot: after Input reports
 * Changed, the caller has to call FindBox::Refresh. A click takes the other way round, from
 * pointer position to row number to the choose callback.
 */
#include "globe/places/FindBox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/CButtons.h"

namespace places {

namespace {

constexpr uint32_t kFrame = 0xFFC0F0C0, kText = 0xFF10F080, kBackground = 0xC0C0C080;
constexpr float kLineLayout = 20.0f;  // the labels' height on the screen, in layout pixels
constexpr float kEdgeLayout = 8.0f;

}  // namespace

PlaceFinder::Action PlaceFinder::Input(const os::InputMessage& in) {
  if (in.kind == os::InputKind::Char) {
    // Control characters (Backspace, Enter, Ctrl+F) arrive as keys.
    if (in.keyCode < 32 || in.keyCode == 127 || text_.size() >= kMaxText) return Action::None;
    text_ += char(in.keyCode);
    Refresh();
    return Action::Changed;
  }
  if (in.kind != os::InputKind::KeyDown || in.systemKey) return Action::None;
  switch (in.keyCode) {
    case os::VK_BACK:
      if (text_.empty()) return Action::None;
      text_.pop_back();
      Refresh();
      return Action::Changed;
    case os::VK_UP:
    case os::VK_DOWN: {
      if (hits_.empty()) return Action::None;
      // The choice stops at both ends instead of wrapping. With three hits and row 2 chosen, Down
      // gives clamp(3, 0, 2) = 2, which counts as no change and saves a redraw.
      const int next = std::clamp(choice_ + (in.keyCode == os::VK_UP ? -1 : 1), 0, int(hits_.size()) - 1);
      if (next == choice_) return Action::None;
      choice_ = next;
      return Action::Changed;
    }
    case os::VK_RETURN:
      return hits_.empty() ? Action::None : Action::Choose;
    case os::VK_ESCAPE:
      return Action::Close;
    default:
      return Action::None;
  }
}

void PlaceFinder::Clear() {
  text_.clear();
  hits_.clear();
  choice_ = 0;
}

void PlaceFinder::SetChoice(int row) {
  if (row >= 0 && row < int(hits_.size())) choice_ = row;
}

void PlaceFinder::Refresh() {
  hits_ = search_ ? search_->Find(text_) : std::vector<PlaceSearch::Hit>{};
  // The old row number means nothing in the new hits, so each edit goes back to the first row.
  choice_ = 0;
}

FindBox::FindBox(CButtons* manager, const PlaceFinder* finder,
                 std::function<std::string(const PlaceSearch::Hit&)> rowText, std::function<void(int row)> choose)
    : CButton(manager), finder_(finder), rowText_(std::move(rowText)), choose_(std::move(choose)) {}

void FindBox::Open() {
  Create(kTextStyle, kWidth, kLineHeight, 0.005f, kMaxChars, kBackground, kFrame, kText);
  if (CButtons* m = Manager()) {
    const widgets::ViewMetrics view = m->View();
    if (view.unitsPerPixel > 0) {
      // Picks the depth at which one line covers the wanted pixels. For 20 pixels at 0.001 units
      // per pixel that is 0.25 / 0.02 = 12.5, before the clamp.
      const float z = std::clamp(kLineHeight / (view.Pixels(kLineLayout) * view.unitsPerPixel), kMinDepth, kMaxDepth);
      const float top = (view.height / 2 - view.Pixels(kEdgeLayout)) * view.unitsPerPixel * z;
      PlaceAt(-kWidth / 2, top, z);
    }
  }
  Refresh();
}

void FindBox::Refresh() {
  if (!finder_) return;
  const auto& hits = finder_->Hits();
  const int lines = 1 + int(hits.size());
  // Consecutive zero-ended lines: the typed text with a caret, then the rows.
  std::string text = "Find: " + finder_->Text() + "_";
  text += '\0';
  for (int i = 0; i < int(hits.size()); ++i) {
    text += i == finder_->Choice() ? "> " : "   ";
    text += rowText_ ? rowText_(hits[size_t(i)]) : std::string();
    text += '\0';
  }
  // The frame grows downward with the hits: eight of them make nine lines, 2.25 units high. The
  // line count goes to SetText because the text holds zeros between its lines.
  SetSize(kWidth, kLineHeight * float(lines));
  SetText(text.c_str(), uint32_t(lines));
}

int FindBox::RowAt(float px, float py) const {
  if (!finder_) return -1;
  // The pointer is given at distance 1, so it is scaled to the box's depth first; y then runs down
  // from the top edge. At y = 0.6, floor(0.6 / 0.25) - 1 = 1, the second hit, while the typed line
  // gives -1.
  const float x = px * Z() - X(), y = Y() - py * Z();
  if (x < 0 || x > Width() || y < 0) return -1;
  const int row = int(std::floor(y / kLineHeight)) - 1;
  return row >= 0 && row < int(finder_->Hits().size()) ? row : -1;
}

int FindBox::OnLeftUp(os::WindowHandle window, const os::InputMessage& input) {
  // Read before the base handler runs, so that the test below uses the state at the moment of
  // release.
  const bool dragged = Has(kLeftDragged);
  const int result = CButton::OnLeftUp(window, input);
  if (!dragged && Manager() && choose_) {
    const int row = RowAt(Manager()->PointerX(), Manager()->PointerY());
    // The callback can end in CCity::CloseFind, which removes this box from the manager. Keep it
    // the last step, with the result already in a local.
    if (row >= 0) choose_(row);
  }
  return result;
}

}  // namespace places
