#pragma once
// A text window (Info, Help): running text broken into numbered lines with a scroll bar. No
// header and no sorting; the "Close" caption hides it and releases its tool-bar button.
#include "widgets/CButtonList.h"

class TextList : public CButtonList {
 public:
  static constexpr int kMaxLines = 1000;
  static constexpr size_t kPoolBytes = 100000;
  static constexpr int kMaxLineLength = 100;
  // How far back a full line looks for a blank to end at.
  static constexpr int kWordLookBack = 19;

  explicit TextList(CButtons* manager);
  ~TextList() override;

  // Title, body of 25 rows, footer and slider, rows H / 27 high; the window starts at (1, 8, 30).
  void Create(int style, float width, float height, float spare, int maxChars, uint32_t background, uint32_t frame,
              uint32_t text) override;

  // Appends `text` as lines (after emptying the window with `reset`); a non-zero marker byte
  // leads each stored line (1 left-aligns it). Stops at kMaxLines lines or a full pool. The
  // view returns to the top and the footer counts the lines.
  virtual void SetData(const char* text, int marker, bool reset);
  // The title row: "Line", the text, "Close".
  virtual void SetTitle(const char* text);

  // Characters per line for the body's width.
  int LineLength() const;
  int LineCount() const { return model_ ? model_->RowCount() : 0; }
  const char* Line(int i) const { return model_ ? model_->Text(i, 2) : ""; }

 protected:
  void OnBodyClick(const CBListDisplay::Cell&) override {}
  int CloseCell() const override { return 3; }

 private:
  void ResetModel();
};
