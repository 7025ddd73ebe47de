#pragma once
// A grid of cells inside a list window: a window onto the rows of a table model in
// proportional columns, scrolled smoothly (the visible rows form a ring, so scrolling lays out
// only the rows that come into view), with the hovered cell and a marked row highlighted and
// recolourable columns. Displays are parts of a window, not widgets of the manager; their
// coordinates are relative to the window's top-left corner (x right, y up).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"
#include "resources/Record.h"
#include "widgets/TableModel.h"
#include "widgets/WidgetVertex.h"

class CButtons;
class CFontTexture;

class CBListDisplay {
 public:
  enum Kind : int { kTitle = 0, kHeader = 1, kBody = 2, kFooter = 3, kSlider = 4 };
  static constexpr const char* kTag = "savecblistdisplay";
  // SetColumnColour options: the background pair (the low byte darkens the lower colour by
  // (255 - d) / 256), or the text colour.
  static constexpr uint32_t kSetBackground = 0x100;
  static constexpr uint32_t kSetText = 0x200;
  static constexpr uint32_t kHoverColour = 0xC080FFFF;
  static constexpr uint32_t kMarkColour = 0xF0FFFF80;
  static constexpr int kMaxColumns = TableModel::kMaxColumns;

  // What a point of the display holds: the column, the visible row, and for a data row of an
  // inner column the record's load position (else -1).
  struct Cell {
    int column = -1;
    int row = -1;
    int record = -1;
    bool Hit() const { return column >= 0; }
  };

  CBListDisplay(CButtons* manager, int kind);
  virtual ~CBListDisplay();
  CBListDisplay(const CBListDisplay&) = delete;
  CBListDisplay& operator=(const CBListDisplay&) = delete;

  // rowBlocks: per-row text blocks kept (at least rows); charsPerRow: the text budget of a row.
  virtual void Create(float width, float height, int columns, int rowBlocks, int rows, int charsPerRow,
                      const float* weights);
  void SetOrigin(float x, float y, float z = 0);
  // The model is shared with the window's other displays; null shows empty rows.
  void SetModel(TableModel* model);
  // One-row displays (title, header, footer) show their own cell texts, one per column.
  void SetCells(const char* const* texts, int count);
  void SetColumnColour(int column, uint32_t colour, uint32_t options);
  void SetClickable(int column, bool clickable);
  // Moves the view: with `absolute`, by dy hundredths of a row; otherwise by -dy units (the
  // pointer's movement while dragging, or the wheel).
  void Scroll(float dx, float dy, bool absolute);
  // Lays out visible row i (0 = top) from the model.
  void LayoutRow(int i);
  void LayoutAll();
  // x, y relative to the window. A click on a data row of an inner column toggles its mark.
  Cell CellAt(float x, float y);
  // Marks a record (unmarks it when it was marked) and scrolls it into view; -1 unmarks.
  void MarkRecord(int record);
  // Sorts the model by a column in the global direction, which every sort reverses, keeps the
  // marked record on its screen row where possible and lays out every row.
  void SortBy(int column);
  // Sets or clears Hover and the hovered cell; 1 inside.
  virtual int HitTest(float x, float y);
  void ClearHover();
  virtual void Draw(gfx::Device& device, const Matrix4& windowWorld);
  // Recolours the geometry from the stored column colours (after the colour popup edits them).
  virtual void ApplyColours();
  virtual void Save(record::Writer& w) const;
  virtual record::Result Load(record::Bytes bytes);

  int Kind() const { return kind_; }
  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  bool Contains(float x, float y) const;
  int HoveredColumn() const { return hoveredColumn_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  float RowPitch() const { return pitch_; }
  float ScrollOffset() const { return offset_; }
  int FirstVisible() const { return model_ ? model_->firstVisible : 0; }
  int MarkedPosition() const { return markedPosition_; }
  int MarkedRecord() const { return markedRecord_; }
  TableModel* Model() const { return model_; }
  // Left edge and width of a column, relative to the display.
  float ColumnLeft(int column) const;
  float ColumnWidth(int column) const;
  bool Clickable(int column) const { return column >= 0 && column < columns_ && clickable_[column]; }
  // The colours the popup edits (null for a column that does not exist).
  uint32_t* UpperColour(int column) { return column >= 0 && column < columns_ ? &upper_[column] : nullptr; }
  uint32_t* LowerColour(int column) { return column >= 0 && column < columns_ ? &lower_[column] : nullptr; }
  uint32_t* TextColour(int column) { return column >= 0 && column < columns_ ? &text_[column] : nullptr; }
  // Text of visible row i (ring order resolved): vertex count and vertices.
  int RowVertexCount(int i) const;
  const WidgetVertex* RowVertices(int i) const;
  const WidgetVertex* BackgroundVertices() const { return background_.data(); }

 protected:
  virtual const char* RecordTag() const { return kTag; }
  int Slot(int i) const { return rows_ > 0 ? (ringStart_ + i) % rows_ : 0; }
  // Largest first visible record: the last rows - 1 records fill the view.
  int MaxFirstVisible() const;
  // First visible row for the marked record at `position`, keeping it `d` rows from the top.
  void ScrollToMarked(int position, int oldMarkedPosition);
  // Top edge of visible row i, relative to the display (the scroll offset included).
  float RowTop(int i) const { return rows_ > 1 ? -float(i) * pitch_ + offset_ : 0; }
  // Whether a row at `rowTop` lies wholly inside the display, so it needs no clipping.
  bool RowInside(float rowTop) const;
  // Quads clipped to the display's height, drawn with world = row offset x part world.
  void DrawClippedQuads(gfx::Device& device, const WidgetVertex* vertices, int quads, float rowTop,
                        const Matrix4& partWorld);
  // Copies the visible rows' text, top to bottom, into one array placed as the rows stand
  // without the scroll offset, so that a run of unclipped rows is one draw.
  void RebuildBatch();
  void DrawQuads(gfx::Device& device, const WidgetVertex* vertices, int quads) const;
  void SetQuad(WidgetVertex* v, float left, float top, float right, float bottom, uint32_t upper, uint32_t lower) const;
  // Lays one cell text into `out` (room quads); returns the quads written.
  int LayoutCell(const char* text, int column, WidgetVertex* out, int room) const;
  // Makes room for the rows' text and lays out every visible row, once after Create.
  void EnsureLaidOut() const;
  // Lays out visible row i into its slot (the room exists).
  void LayOut(int i) const;

  CButtons* manager_;
  CFontTexture* font_ = nullptr;
  int kind_;
  float x_ = 0, y_ = 0, z_ = 0;
  float width_ = 0, height_ = 0;
  bool hover_ = false;
  int hoveredColumn_ = -1, hoveredRow_ = -1;
  int markedPosition_ = -1, markedRecord_ = -1;
  int columns_ = 0;
  float fraction_[kMaxColumns] = {};
  float left_[kMaxColumns + 1] = {};
  uint32_t upper_[kMaxColumns] = {};
  uint32_t lower_[kMaxColumns] = {};
  uint32_t text_[kMaxColumns] = {};
  bool clickable_[kMaxColumns] = {};
  int rows_ = 0;
  float pitch_ = 0;
  float textHeight_ = 0;
  int ringStart_ = 0;
  float offset_ = 0;
  int charsPerRow_ = 0;
  // The laid-out text: a cache made at the first draw or look at it (EnsureLaidOut), so it
  // changes in const accessors.
  mutable std::vector<WidgetVertex> rowVertices_;  // rowBlocks x charsPerRow quads
  mutable std::vector<int> rowQuads_;
  mutable bool layoutPending_ = true;
  std::vector<WidgetVertex> background_;  // one quad per column
  std::vector<WidgetVertex> clip_;        // scratch for rows cut by the display's edges
  std::vector<WidgetVertex> batch_;       // the visible rows' text in screen order (RebuildBatch)
  std::vector<int> batchStart_;           // first quad of visible row i in batch_; rows + 1 entries
  mutable bool batchDirty_ = true;        // a row was laid out since batch_ was built
  TableModel* model_ = nullptr;
  std::unique_ptr<TableModel> ownModel_;  // the cell texts of a one-row display
};
