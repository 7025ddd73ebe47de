/*
 * Lays out a table of text cells as glyph quads and draws them, scrolled and clipped, over
 * coloured column backgrounds. Cell text goes from the model through LayOut into one block of
 * vertices per row, then through RebuildBatch into a single array that Draw sends in runs. The row
 * blocks form a ring: a short scroll turns the ring and lays out just the rows that came into
 * view. Create must come first, as it sizes the arrays the other methods index. Layout waits until
 * text is first needed, and after that a change of model, colour or order lays the rows out again
 * at once.
 */
#include "widgets/CBListDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene/SceneSwitches.h"
#include "widgets/CButtons.h"
#include "widgets/QuadIndexList.h"

namespace {

constexpr uint32_t kDefaultBackground = 0x80808080;
constexpr uint32_t kDefaultText = 0xFFFFFFFF;
// Two-line cells: the lines are narrowed by 1 / 1.8, 0.8 of the text height tall, the first
// raised and the second lowered.
constexpr float kBreakFactor = 1.8f;
constexpr float kSplitHeight = 0.8f;
constexpr float kFirstLineRaise = 0.15f;
constexpr float kSecondLineDrop = 0.35f;

// Scales the three low bytes by (255 - d) / 256 and keeps the top byte. With d = 55, 0x80808080
// becomes 0x80646464, since 128 * 200 / 256 = 100. Even d = 0 would turn 255 into 254, which is
// why SetColumnColour bypasses it for 0.
uint32_t Darken(uint32_t colour, uint32_t d) {
  const uint32_t k = 255 - d;
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) out |= ((((colour >> shift) & 0xFF) * k) / 256) << shift;
  return out;
}

// Scales about zero and then shifts, so the shifts are in final units and a caller that wants
// another fixed point must build it into the shift.
void Transform(WidgetVertex* v, int quads, float scaleX, float shiftX, float scaleY, float shiftY) {
  for (int i = 0; i < 4 * quads; ++i) {
    v[i].x = v[i].x * scaleX + shiftX;
    v[i].y = v[i].y * scaleY + shiftY;
  }
}

}  // namespace

// The font is fetched once, here. Without a manager it stays null, cells then lay out to no quads
// and DrawQuads returns early.
CBListDisplay::CBListDisplay(CButtons* manager, int kind)
    : manager_(manager), font_(manager ? manager->Font() : nullptr), kind_(kind) {}

CBListDisplay::~CBListDisplay() = default;

// Sets the geometry and resets colours, scroll position, hover and mark, but keeps the model.
// Weights are relative: 1 and 3 over a width of 200 put the column edges at 0, 50 and 200.
// Negative weights count as 0.
void CBListDisplay::Create(float width, float height, int columns, int rowBlocks, int rows, int charsPerRow,
                           const float* weights) {
  width_ = std::max(width, 0.0f);
  height_ = std::max(height, 0.0f);
  columns_ = std::clamp(columns, 1, kMaxColumns);
  rows_ = std::max(rows, 1);
  // One row more than fits is kept, to fill the gap when the view stands between two rows. Height
  // 100 with 6 rows gives a pitch of 20: five whole rows and a spare.
  pitch_ = rows_ > 1 ? height_ / float(rows_ - 1) : height_;
  textHeight_ = 0.95f * pitch_;
  charsPerRow_ = std::max(charsPerRow, 1);
  float sum = 0;
  for (int c = 0; c < columns_; ++c) sum += weights ? std::max(weights[c], 0.0f) : 1.0f;
  float at = 0;
  for (int c = 0; c < columns_; ++c) {
    const float w = weights ? std::max(weights[c], 0.0f) : 1.0f;
    // When all weights are 0 the columns share the width equally instead of dividing by zero.
    fraction_[c] = sum > 0 ? w / sum : 1.0f / float(columns_);
    left_[c] = at * width_;
    at += fraction_[c];
    upper_[c] = lower_[c] = kDefaultBackground;
    text_[c] = kDefaultText;
    clickable_[c] = false;
  }
  // Set directly, so rounding in the running sum cannot leave a gap at the right edge.
  left_[columns_] = width_;
  const int blocks = std::max(rowBlocks, rows_);
  // The rows' text is laid out at the first draw or look at it: most lists are never shown, and
  // a body's text budget is close to a megabyte.
  rowVertices_ = {};
  // Its size also decides how many row blocks EnsureLaidOut allocates, so it must cover at least
  // the visible rows.
  rowQuads_.assign(size_t(blocks), 0);
  layoutPending_ = true;
  // Drawing scratch: sized at the first draw, since most lists are never shown.
  clip_.clear();
  batch_.clear();
  // One entry more than there are rows, so that the end of the last row can be read like any other
  // start.
  batchStart_.assign(size_t(rows_) + 1, 0);
  batchDirty_ = true;
  background_.assign(size_t(columns_) * 4, WidgetVertex{});
  ringStart_ = 0;
  offset_ = 0;
  hover_ = false;
  hoveredColumn_ = hoveredRow_ = -1;
  markedPosition_ = markedRecord_ = -1;
  // Fills the background quads. The row layout it also asks for does nothing yet, because
  // layoutPending_ is set.
  ApplyColours();
}

void CBListDisplay::SetOrigin(float x, float y, float z) {
  x_ = x;
  y_ = y;
  z_ = z;
}

// The list does not own this model, which must stay alive while it is shown. The first visible row
// lives in the model, so a table shown again resumes at its row; just the fraction of a row is
// lost. Null empties the rows.
void CBListDisplay::SetModel(TableModel* model) {
  model_ = model;
  ringStart_ = 0;
  offset_ = 0;
  markedPosition_ = markedRecord_ = -1;
  LayoutAll();
}

// Shows fixed texts through a one-record model that the list owns and reuses. The first pass adds
// up the bytes, terminators included, because Reset takes the text pool's size before any text is
// stored. Null texts are skipped, and a count beyond the columns is cut.
void CBListDisplay::SetCells(const char* const* texts, int count) {
  if (!ownModel_) ownModel_ = std::make_unique<TableModel>();
  uint8_t types[kMaxColumns];
  std::fill(types, types + kMaxColumns, uint8_t(TableModel::kText));
  size_t pool = 0;
  count = std::clamp(count, 0, columns_);
  for (int c = 0; c < count; ++c)
    if (texts && texts[c]) pool += std::strlen(texts[c]) + 1;
  // Fields 0 and 1 of a model are positions, so column c shows field c + 2 (see LayoutRow).
  ownModel_->Reset(columns_ + 2, types, 1, pool);
  const int r = ownModel_->AddRecord();
  for (int c = 0; c < count; ++c)
    if (texts && texts[c]) ownModel_->SetText(r, c + 2, texts[c]);
  model_ = ownModel_.get();
  LayoutAll();
}

// Both flags may be given together. The low byte of the options darkens the lower edge, making a
// vertical gradient; 0 gives a flat colour.
void CBListDisplay::SetColumnColour(int column, uint32_t colour, uint32_t options) {
  if (column < 0 || column >= columns_) return;
  if (options & kSetBackground) {
    upper_[column] = colour;
    const uint32_t d = options & 0xFF;
    lower_[column] = d == 0 ? colour : Darken(colour, d);
  }
  if (options & kSetText) text_[column] = colour;
  // Text colour is stored in the glyph vertices, so a new colour needs the rows laid out again
  // too.
  ApplyColours();
}

void CBListDisplay::SetClickable(int column, bool clickable) {
  if (column >= 0 && column < columns_) clickable_[column] = clickable;
}

// Accepts columns_ itself as well, which gives the right edge of the last column.
float CBListDisplay::ColumnLeft(int column) const { return column >= 0 && column <= columns_ ? left_[column] : 0.0f; }

float CBListDisplay::ColumnWidth(int column) const {
  return column >= 0 && column < columns_ ? left_[column + 1] - left_[column] : 0.0f;
}

// The origin is the top left corner and y grows upwards, so the inside runs from 0 down to
// -height_. The far edges are excluded: at height 100, -100 is already outside.
bool CBListDisplay::Contains(float x, float y) const {
  const float lx = x - x_, ly = y - y_;
  return lx >= 0 && lx < width_ && ly <= 0 && ly > -height_;
}

// Counts whole rows, one fewer than rows_. With 20 records and 6 rows the result is 15: records 15
// to 19 fill the five whole rows.
int CBListDisplay::MaxFirstVisible() const { return model_ ? std::max(model_->RowCount() - rows_ + 1, 0) : 0; }

// An absolute dy is in hundredths of a row; otherwise it is a distance in the display's units with
// the sign turned. A positive change moves down the table. Whole rows go into firstVisible and the
// rest stays in offset_, which ends up from 0 to below one pitch.
void CBListDisplay::Scroll(float /*dx*/, float dy, bool absolute) {
  if (!model_ || rows_ < 2 || pitch_ <= 0) return;
  // A table that does not fill the whole rows is held at its top.
  if (model_->RowCount() < rows_ - 1) {
    const bool moved = model_->firstVisible != 0 || offset_ != 0;
    model_->firstVisible = 0;
    offset_ = 0;
    if (moved) {
      ringStart_ = 0;
      LayoutAll();
    }
    return;
  }
  const float change = absolute ? dy * pitch_ * 0.01f : -dy;
  // A NaN would pass through the clamp and make the conversion to int undefined.
  if (!std::isfinite(change)) return;
  // Never more than the whole table, so the row count below stays an int.
  const float limit = float(model_->RowCount() + rows_) * pitch_;
  offset_ = std::clamp(offset_ + change, -limit, limit);
  // Floor, not truncation, so upward moves keep the offset positive. At pitch 20, an offset of 55
  // gives 2 rows and 15 left; -5 gives -1 row and 15 left.
  const int n = int(std::floor(offset_ / pitch_));
  offset_ -= float(n) * pitch_;
  const int old = model_->firstVisible;
  int first = old + n;
  const int last = MaxFirstVisible();
  // The view stops at either end of the table.
  if (first < 0) {
    first = 0;
    offset_ = 0;
  }
  if (first >= last) {
    first = last;
    offset_ = 0;
  }
  model_->firstVisible = first;
  const int moved = first - old;
  // A move within a row needs no new layout, as Draw applies offset_ itself.
  if (moved == 0) return;
  // The second modulo is needed because % keeps the sign: start 1 moved by -3 in 6 slots gives -2,
  // then 4.
  ringStart_ = ((ringStart_ + moved) % rows_ + rows_) % rows_;
  if (std::abs(moved) >= rows_) {
    LayoutAll();
  } else if (moved > 0) {
    // Rows still in view keep their blocks in the turned ring. Moving down 2 of 6 rows lays out
    // just rows 4 and 5.
    for (int i = rows_ - moved; i < rows_; ++i) LayoutRow(i);
  } else {
    for (int i = 0; i < -moved; ++i) LayoutRow(i);
  }
}

// Writes one cell's glyphs to out and returns the number of quads, at most room. A first byte of 1
// or 2 selects the alignment and is not drawn. Text is built from x = 0, then shifted if it fits,
// narrowed if it is under 1.8 widths, and otherwise broken into two lines.
int CBListDisplay::LayoutCell(const char* text, int column, WidgetVertex* out, int room) const {
  if (!font_ || room <= 0 || !text) return 0;
  int align = 0;  // 0 centred, 1 left, 2 right
  if (*text == 1 || *text == 2) align = *text++;
  if (!*text) return 0;
  const float top = -(pitch_ - textHeight_) / 2;
  uint32_t count = uint32_t(room);
  font_->BuildGlyphQuads(0, top, textHeight_, out, text, &count);
  const int n = int(count);
  if (n == 0) return 0;
  for (int i = 0; i < 4 * n; ++i) {
    out[i].z = 0;
    out[i].diffuse = text_[column];
  }
  const float w = ColumnWidth(column), left = left_[column];
  // Vertex 2 of a quad is its top right corner, so this is the width of the whole text.
  const float e = out[4 * (n - 1) + 2].x;
  if (e <= w) {
    const float shift = align == 1 ? 0 : align == 2 ? w - e : (w - e) / 2;
    Transform(out, n, 1, left + shift, 1, 0);
  } else if (e < kBreakFactor * w || n < 2) {
    // Squeezed to exactly the column: 150 units of text in a column of 100 are scaled by 2/3. A
    // single glyph also ends here, since it cannot be split.
    Transform(out, n, w / e, left, 1, 0);
  } else {
    // The first line ends before the first character that passes 1.8 widths.
    int over = n - 1;
    for (int i = 0; i < n; ++i) {
      if (out[4 * i + 2].x > kBreakFactor * w) {
        over = i;
        break;
      }
    }
    // The clamp leaves at least one glyph on each line.
    const int split = std::clamp(over - 1, 1, n - 1);
    const float scale = 1.0f / kBreakFactor;
    // Heights shrink about the text top; the lines then move up and down.
    const float sy = kSplitHeight;
    // Scaling by sy and adding top * (1 - sy) keeps the text top in place, so the raise alone
    // moves it.
    Transform(out, split, scale, left, sy, top * (1 - sy) + kFirstLineRaise * textHeight_);
    // Read before the second line is transformed, while its glyphs still have their original x.
    const float start = out[4 * split].x;
    const float rest = out[4 * (n - 1) + 2].x - start;
    // A second line still wider than the column is squeezed into it.
    const float sx2 = rest * scale > w && rest > 0 ? w / rest : scale;
    // Subtracting the scaled start brings the second line's first glyph back to the column's left
    // edge.
    Transform(out + 4 * split, n - split, sx2, left - start * sx2, sy, top * (1 - sy) - kSecondLineDrop * textHeight_);
  }
  return n;
}

void CBListDisplay::LayoutRow(int i) {
  if (i < 0 || i >= rows_) return;
  if (layoutPending_) return;  // every row is laid out when the text is first needed
  LayOut(i);
}

// Allocates the vertices and fills every visible row once. Anything that reads row data must call
// this first. It is const so that drawing and the row accessors can trigger it.
void CBListDisplay::EnsureLaidOut() const {
  if (!layoutPending_) return;
  layoutPending_ = false;
  rowVertices_.assign(rowQuads_.size() * size_t(charsPerRow_) * 4, WidgetVertex{});
  for (int i = 0; i < rows_; ++i) LayOut(i);
}

// Rebuilds the ring slot of visible row i. The cells share a budget of charsPerRow_ quads from
// left to right, so a long cell can cut short those after it. A row past the end of the table
// still gets its quad count set to 0, which removes the old text.
void CBListDisplay::LayOut(int i) const {
  const int slot = Slot(i);
  WidgetVertex* verts = rowVertices_.data() + size_t(slot) * size_t(charsPerRow_) * 4;
  int quads = 0;
  const int record = model_ ? model_->RecordAt(FirstVisible() + i) : -1;
  if (record >= 0) {
    const bool own = model_ == ownModel_.get();
    // Wide tables keep their first and last columns as narrow margins.
    const int first = columns_ >= 3 ? 1 : 0, last = columns_ >= 3 ? columns_ - 2 : columns_ - 1;
    // Large enough for any finite float with three decimals: a sign, 39 digits, the point, 3
    // decimals and the terminator make 45.
    char number[48];
    for (int c = first; c <= last && quads < charsPerRow_; ++c) {
      const int field = own ? c + 2 : c;
      if (field >= model_->ColumnCount()) break;
      const char* text = number;
      const uint32_t raw = model_->U32(record, field);
      switch (model_->Type(field)) {
        case TableModel::kText:
          text = model_->Text(record, field);
          break;
        case TableModel::kUnsigned:
          // The position column counts from 1.
          std::snprintf(number, sizeof number, "%u", field == 1 ? raw + 1 : raw);
          break;
        case TableModel::kSigned:
          std::snprintf(number, sizeof number, "%d", int32_t(raw));
          break;
        case TableModel::kFloat:
          std::snprintf(number, sizeof number, "%.3f", double(model_->F32(record, field)));
          break;
        case TableModel::kFloatWhole:
          std::snprintf(number, sizeof number, "%.0f", double(model_->F32(record, field)));
          break;
      }
      quads += LayoutCell(text, c, verts + 4 * quads, charsPerRow_ - quads);
    }
  }
  rowQuads_[size_t(slot)] = quads;
  batchDirty_ = true;
}

void CBListDisplay::LayoutAll() {
  for (int i = 0; i < rows_; ++i) LayoutRow(i);
}

// Finds the cell under a point and, as a side effect, toggles the mark on its record. Margin
// columns and the spare last row return a position but do not touch the mark, so a list of one or
// two columns cannot be marked here. Outside the display a default Cell is returned.
CBListDisplay::Cell CBListDisplay::CellAt(float x, float y) {
  Cell cell;
  if (!Contains(x, y)) return cell;
  const float lx = x - x_, ly = y - y_;
  int c = 0;
  while (c < columns_ - 1 && lx >= left_[c + 1]) ++c;
  cell.column = c;
  // Adding the scroll offset makes the distance count from the first row's real top. At pitch 20
  // and offset 5, a point 50 below the top gives 55 / 20, row 2.
  cell.row = rows_ > 1 ? std::clamp(int((offset_ - ly) / pitch_), 0, rows_ - 1) : 0;
  if (c > 0 && c < columns_ - 1 && cell.row < rows_ - 1 && model_) {
    const int position = FirstVisible() + cell.row;
    const int record = model_->RecordAt(position);
    if (record >= 0) {
      // The cell reports the value of field 0, while the mark uses the model's record index.
      cell.record = int(model_->U32(record, 0));
      if (record == markedRecord_) {
        markedRecord_ = markedPosition_ = -1;
      } else {
        markedRecord_ = record;
        markedPosition_ = position;
      }
    }
  }
  return cell;
}

// Keeps the marked row at the same height on screen when its position changes. If it was at
// position 7 with 5 first visible, a move to 40 makes 38 the first. The distance is kept off the
// outermost rows, and the table's ends limit the result.
void CBListDisplay::ScrollToMarked(int position, int oldMarkedPosition) {
  if (!model_) return;
  const int d = rows_ >= 3 ? std::clamp(oldMarkedPosition - model_->firstVisible, 1, rows_ - 2) : 0;
  model_->firstVisible = std::clamp(position - d, 0, MaxFirstVisible());
  ringStart_ = 0;
  offset_ = 0;
  LayoutAll();
}

// Marks a record and scrolls to it. An index out of range, or the record already marked, clears
// the mark instead.
void CBListDisplay::MarkRecord(int record) {
  if (!model_ || record < 0 || record >= model_->RowCount() || record == markedRecord_) {
    markedRecord_ = markedPosition_ = -1;
    return;
  }
  // Saved before it is overwritten, because ScrollToMarked needs the old place on screen.
  const int old = markedPosition_;
  markedRecord_ = record;
  markedPosition_ = model_->PositionOf(record);
  ScrollToMarked(markedPosition_, old);
}

void CBListDisplay::SortBy(int column) {
  if (!model_) return;
  // The direction is global: each sort of any list reverses the one before.
  bool& descending = scene::Switches().sortDescending;
  const bool thisSort = descending;
  descending = !thisSort;
  model_->Sort(column, thisSort);
  if (markedRecord_ >= 0) {
    // Sorting changes positions, not record indices, so the mark is found again through its
    // record.
    const int position = model_->PositionOf(markedRecord_);
    ScrollToMarked(position, markedPosition_);
    markedPosition_ = position;
  } else {
    LayoutAll();
  }
}

// Updates the hover and returns 1 inside, 0 outside. Unlike CellAt it leaves the mark alone. The
// row is remembered as a place on screen, so the highlight does not travel with a record during a
// scroll.
int CBListDisplay::HitTest(float x, float y) {
  if (!Contains(x, y)) {
    ClearHover();
    return 0;
  }
  const float lx = x - x_, ly = y - y_;
  int c = 0;
  while (c < columns_ - 1 && lx >= left_[c + 1]) ++c;
  hover_ = true;
  hoveredColumn_ = c;
  hoveredRow_ = rows_ > 1 ? std::clamp(int((offset_ - ly) / pitch_), 0, rows_ - 1) : 0;
  return 1;
}

void CBListDisplay::ClearHover() {
  hover_ = false;
  hoveredColumn_ = hoveredRow_ = -1;
}

int CBListDisplay::RowVertexCount(int i) const {
  EnsureLaidOut();
  return i >= 0 && i < rows_ ? 4 * rowQuads_[size_t(Slot(i))] : 0;
}

// The vertices are relative to the row's own top; the caller adds the row's position. The pointer
// is no longer valid after the next Create.
const WidgetVertex* CBListDisplay::RowVertices(int i) const {
  EnsureLaidOut();
  return i >= 0 && i < rows_ ? rowVertices_.data() + size_t(Slot(i)) * size_t(charsPerRow_) * 4 : nullptr;
}

// Corner order is top left, bottom left, top right, bottom right. LayoutCell and the clipping code
// index glyph vertices by the same order.
void CBListDisplay::SetQuad(WidgetVertex* v, float left, float top, float right, float bottom, uint32_t upper,
                            uint32_t lower) const {
  v[0] = {left, top, 0, upper, 0, 0};
  v[1] = {left, bottom, 0, lower, 0, 1};
  v[2] = {right, top, 0, upper, 1, 0};
  v[3] = {right, bottom, 0, lower, 1, 1};
}

void CBListDisplay::ApplyColours() {
  for (int c = 0; c < columns_; ++c)
    SetQuad(&background_[size_t(c) * 4], left_[c], 0, left_[c + 1], -height_, upper_[c], lower_[c]);
  LayoutAll();
}

// Splits long runs because the shared index list covers kQuads quads. Each part moves the vertex
// pointer forward, so the same indices, counted from 0, serve every part.
void CBListDisplay::DrawQuads(gfx::Device& device, const WidgetVertex* vertices, int quads) const {
  if (!manager_ || !vertices) return;
  const uint16_t* indices = manager_->Indices().Data();
  for (int done = 0; done < quads; done += QuadIndexList::kQuads) {
    const uint32_t n = uint32_t(std::min(quads - done, QuadIndexList::kQuads));
    device.DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, 4 * n, 2 * n, indices, gfx::Format::Index16,
                                  vertices + 4 * done, sizeof(WidgetVertex));
  }
}

// Tells whether a row can go into an unclipped run. With text 0.95 of a pitch high, split lines
// reach about 0.12 pitch beyond the row at either end, so the margin of 0.25 covers them.
bool CBListDisplay::RowInside(float rowTop) const {
  // Two-line cells reach a little above and below their row.
  return rows_ == 1 || (rowTop + 0.25f * pitch_ <= 0 && rowTop - 1.25f * pitch_ >= -height_);
}

// Packs the rows' quads without gaps, in screen order. Starts count quads, not vertices: rows of
// 5, 0 and 7 quads give 0, 5, 5 and 12. The scroll offset is left out, so moving within a row does
// not rebuild anything. The text must already be laid out, as the counts are read directly.
void CBListDisplay::RebuildBatch() {
  batch_.resize(size_t(rows_) * size_t(charsPerRow_) * 4);
  int at = 0;
  for (int i = 0; i < rows_; ++i) {
    batchStart_[size_t(i)] = at;
    const int quads = rowQuads_[size_t(Slot(i))];
    const WidgetVertex* from = RowVertices(i);
    WidgetVertex* to = batch_.data() + size_t(at) * 4;
    const float shift = rows_ > 1 ? -float(i) * pitch_ : 0;
    for (int k = 0; k < 4 * quads; ++k) {
      to[k] = from[k];
      to[k].y += shift;
    }
    at += quads;
  }
  batchStart_[size_t(rows_)] = at;
  batchDirty_ = false;
}

// Draws one row that crosses an edge. The display's limits are moved into the row's coordinates:
// with the row top at 5, the upper limit is -5.
void CBListDisplay::DrawClippedQuads(gfx::Device& device, const WidgetVertex* vertices, int quads, float rowTop,
                                     const Matrix4& partWorld) {
  device.SetTransform(gfx::TransformState::World, MatrixTranslation(0, rowTop, 0) * partWorld);
  // Cut each glyph at the display's edges, texture coordinates with it.
  const float yMax = -rowTop, yMin = -height_ - rowTop;
  clip_.resize(size_t(charsPerRow_) * 4);
  int kept = 0;
  for (int q = 0; q < quads && kept < charsPerRow_; ++q) {
    const WidgetVertex* v = vertices + 4 * q;
    const float top = v[0].y, bottom = v[1].y;
    // Drops glyphs wholly outside, and those without height, which would make the division by span
    // fail.
    if (bottom >= yMax || top <= yMin || top <= bottom) continue;
    WidgetVertex* o = &clip_[size_t(kept) * 4];
    std::copy(v, v + 4, o);
    const float newTop = std::min(top, yMax), newBottom = std::max(bottom, yMin);
    const float span = top - bottom;
    // The texture coordinate moves in proportion to the cut: a glyph from 0 to -10 cut at -5
    // starts halfway through its v range.
    const float vTop = v[0].v + (v[1].v - v[0].v) * (top - newTop) / span;
    const float vBottom = v[0].v + (v[1].v - v[0].v) * (top - newBottom) / span;
    o[0].y = o[2].y = newTop;
    o[1].y = o[3].y = newBottom;
    o[0].v = o[2].v = vTop;
    o[1].v = o[3].v = vBottom;
    ++kept;
  }
  DrawQuads(device, clip_.data(), kept);
}

// Paints back to front: column backgrounds, the hover and mark bands, then text. Before Create
// there is no background and nothing is drawn.
void CBListDisplay::Draw(gfx::Device& device, const Matrix4& windowWorld) {
  if (background_.empty()) return;
  const Matrix4 partWorld = MatrixTranslation(x_, y_, z_) * windowWorld;
  device.SetTransform(gfx::TransformState::World, partWorld);
  device.SetTexture(0, nullptr);
  DrawQuads(device, background_.data(), columns_);

  // A band across the display at visible row i, cut at the display's edges.
  WidgetVertex overlay[4];
  auto rowBand = [&](int i, float left, float right, uint32_t colour) {
    const float top = rows_ > 1 ? -float(i) * pitch_ + offset_ : 0;
    const float t = std::min(top, 0.0f), b = std::max(top - pitch_, -height_);
    // Nothing of the band is left inside the display.
    if (t <= b) return;
    SetQuad(overlay, left, t, right, b, colour, colour);
    DrawQuads(device, overlay, 1);
  };
  if (hover_ && Clickable(hoveredColumn_)) {
    if (rows_ > 1)
      rowBand(hoveredRow_, 0, width_, kHoverColour);
    else
      rowBand(0, left_[hoveredColumn_], left_[hoveredColumn_ + 1], kHoverColour);
  }
  const int first = FirstVisible();
  if (markedPosition_ >= first && markedPosition_ < first + rows_)
    rowBand(markedPosition_ - first, 0, width_, kMarkColour);

  if (!font_ || !font_->Texture()) return;
  device.SetTexture(0, font_->Texture());
  EnsureLaidOut();
  if (batchDirty_) RebuildBatch();
  // Rows cut by the display's edges are clipped one by one; each run of whole rows between
  // them is one draw from the batch, moved by the scroll offset.
  for (int i = 0; i < rows_;) {
    if (!RowInside(RowTop(i))) {
      if (const int quads = rowQuads_[size_t(Slot(i))]; quads > 0)
        DrawClippedQuads(device, RowVertices(i), quads, RowTop(i), partWorld);
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < rows_ && RowInside(RowTop(end))) ++end;
    const int first = batchStart_[size_t(i)], quads = batchStart_[size_t(end)] - first;
    if (quads > 0) {
      // Set for every run, because a clipped row before it leaves its own transform on the device.
      device.SetTransform(gfx::TransformState::World, MatrixTranslation(0, rows_ > 1 ? offset_ : 0, 0) * partWorld);
      DrawQuads(device, batch_.data() + size_t(first) * 4, quads);
    }
    i = end;
  }
}

// Writes an upper and lower colour pair for each column, then the text colours. The column count
// is not stored, so Load depends on the list having the same number.
void CBListDisplay::Save(record::Writer& w) const {
  const size_t start = w.Begin(RecordTag());
  for (int c = 0; c < columns_; ++c) {
    w.U32(upper_[c]);
    w.U32(lower_[c]);
  }
  for (int c = 0; c < columns_; ++c) w.U32(text_[c]);
  w.End(start);
}

record::Result CBListDisplay::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(RecordTag())) return r.Mismatch();
  // Read into locals first, so a rejected record leaves the current colours untouched.
  uint32_t upper[kMaxColumns], lower[kMaxColumns], text[kMaxColumns];
  for (int c = 0; c < columns_; ++c) {
    r.U32(&upper[c]);
    r.U32(&lower[c]);
  }
  for (int c = 0; c < columns_; ++c) r.U32(&text[c]);
  record::Result result = r.Finish();
  // A record of another column count belongs to another layout: keep the colours we have.
  if (result.status != record::kLoaded || result.consumed != r.Length()) return {r.Length(), record::kOverrun};
  std::copy(upper, upper + columns_, upper_);
  std::copy(lower, lower + columns_, lower_);
  std::copy(text, text + columns_, text_);
  ApplyColours();
  return result;
}
