/*
 * Breaks running text into table records and shows them in a window of title, body, footer and
 * slider. Create builds the parts, empties the model and hands it to the body. SetData then cuts
 * its text to LineLength, adds one record per line and refreshes body, slider and footer. It does
 * nothing without a model and a body, so Create comes first.
 */
#include "widgets/TextList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kTitleWeights[] = {0.003f, 0.09f, 0.9625f, 0.09f, 0.005f};
constexpr float kBodyWeights[] = {0.003f, 0.06f, 0.93f, 0.03f, 0.003f};
constexpr float kFooterWeights[] = {0.003f, 0.9625f, 0.005f};
constexpr float kSliderWeights[] = {1.0f};
constexpr uint32_t kTitleColours[] = {0xF0FFFFFF, 0xA0F08080, 0xF0908080, 0xF0FF9090, 0xF0FFFFFF};
constexpr uint32_t kBodyColours[] = {0xF0FFFFFF, 0x80F0F080, 0xA080F0F0, 0x80F08090, 0xF0F0F0F0};
constexpr uint32_t kFooterColours[] = {0xF0FFFFFF, 0xF08080F0, 0xF0FFFFFF};
constexpr uint32_t kSliderColour = 0xF0FFFFFF;
// The first two columns are the position fields TableModel fills itself; the line's text is field
// 2.
constexpr uint8_t kLineTypes[] = {TableModel::kUnsigned, TableModel::kUnsigned, TableModel::kText};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TextList::TextList(CButtons* manager) : CButtonList(manager) {}

TextList::~TextList() = default;

void TextList::Create(int style, float width, float height, float spare, int maxChars, uint32_t background,
                      uint32_t frame, uint32_t text) {
  RemoveParts();
  CButton::Create(style, width, height, spare, maxChars, background, frame, text);
  // f is H / 27: title and footer take one f each, which leaves the body 25 f for its 25 rows.
  const float W = width_, H = height_, f = H * 0.037037037f;
  CBListDisplay* title = AddPart<CBListDisplay>(CBListDisplay::kTitle, 0, 0, W, f, 5, 1, 200, kTitleWeights);
  ColourColumns(title, kTitleColours, 5);
  title->SetClickable(3, true);
  CBListDisplay* body = AddPart<CBListDisplay>(CBListDisplay::kBody, 0, -f, W - f, H - 2 * f, 5, 25, 400, kBodyWeights);
  ColourColumns(body, kBodyColours, 5);
  CBListDisplay* footer = AddPart<CBListDisplay>(CBListDisplay::kFooter, 0, -(H - f), W, f, 3, 1, 400, kFooterWeights);
  ColourColumns(footer, kFooterColours, 3);
  slider_ = AddPart<CBListDisplaySlider>(CBListDisplay::kSlider, W - f, -f, f, H - 2 * f, 1, 1, 40, kSliderWeights);
  slider_->SetColumnColour(0, kSliderColour, kColumnShade);
  slider_->SetBody(body);
  ResetModel();
  body->SetModel(model_.get());
  SetFooter("Total 0 lines");
  PlaceAt(1, 8, 30);
}

// Empties the existing model instead of replacing it, so a pointer already handed to the body
// stays valid.
void TextList::ResetModel() {
  if (!model_) model_ = std::make_unique<TableModel>();
  model_->Reset(3, kLineTypes, kMaxLines, kPoolBytes);
}

int TextList::LineLength() const {
  if (!body_ || body_->RowPitch() <= 0) return 1;
  // A body 25 row pitches wide gives 70 characters; 50 pitches give 140, clamped to 100. A
  // quotient that is not finite becomes 1, because converting it to int is undefined.
  const float l = body_->Width() / body_->RowPitch() * 2.8f;
  return std::clamp(std::isfinite(l) ? int(l) : 1, 1, kMaxLineLength);
}

void TextList::SetTitle(const char* text) {
  // "Close" must stay in cell 3, the one Create makes clickable and CloseCell returns.
  const char* cells[] = {"", "Line", text ? text : "", "Close", ""};
  if (title_) title_->SetCells(cells, 5);
}

void TextList::SetData(const char* text, int marker, bool reset) {
  if (!model_ || !body_) return;
  if (reset) ResetModel();
  const int L = LineLength();
  const char* p = text ? text : "";
  // The stored line: marker, up to kMaxLineLength characters, zero.
  char line[kMaxLineLength + 2];
  while (*p && model_->RowCount() < kMaxLines) {
    int n = 0;
    while (n < L && p[n] && p[n] != '\r' && p[n] != '\n') ++n;
    const char* next = p + n;
    const char after = p[n];
    if (after == '\r' || after == '\n') {
      // The line ends at the break; CR LF, a lone CR or a lone LF is one break.
      next += (after == '\r' && p[n + 1] == '\n') ? 2 : 1;
    } else if (n == L && after != '\0' && !IsBlank(p[n - 1])) {
      // A full line with more text after it ends after its last blank in reach, or is cut.
      int cut = -1;
      for (int i = n - 1; i >= std::max(n - kWordLookBack, 0); --i) {
        if (IsBlank(p[i])) {
          cut = i + 1;
          break;
        }
      }
      // With n = 60 and no blank at 41 to 59, the line ends at 41 and its other 19 characters open
      // the next one. With n = 15 the cut is -4, so all 15 stay.
      if (cut < 0) cut = n - kWordLookBack;
      // Lines too short to give up 19 characters keep all of theirs, so the text always moves on.
      if (cut > 0) n = cut;
      next = p + n;
    }
    int used = 0;
    if (marker != 0) line[used++] = char(marker);
    std::copy(p, p + n, line + used);
    used += n;
    line[used] = '\0';
    // Room for the line and its zero, or the pool is full.
    if (size_t(used) + 1 > model_->PoolCapacity() - model_->PoolUsed()) break;
    // The pool is checked before this because a record cannot be taken back: a SetText failing
    // afterwards would leave an empty line in the count.
    const int r = model_->AddRecord();
    if (r < 0 || !model_->SetText(r, 2, line, size_t(used))) break;
    p = next;
  }
  model_->firstVisible = 0;
  body_->SetModel(model_.get());
  if (slider_) slider_->FollowBody();
  char total[40];
  std::snprintf(total, sizeof total, "Total %d lines", model_->RowCount());
  SetFooter(total);
}
