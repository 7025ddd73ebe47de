#pragma once
// A list window: one widget made of grid displays (title, header, body, footer) and a scroll
// bar. The body scrolls by dragging and with the wheel, header captions sort the table, the
// "Close" caption hides the window and tells its owner (SetOnClose), and a right click
// recolours the clicked column. Create builds the layout of the place and country tables.
#include <functional>
#include <memory>
#include <vector>

#include "widgets/CBListDisplay.h"
#include "widgets/CBListDisplaySlider.h"
#include "widgets/CButton.h"
#include "widgets/TableModel.h"

class CButtonList : public CButton {
 public:
  static constexpr const char* kTag = "savecbuttonlist";
  static constexpr uint32_t kPayloadSize = 48;
  static constexpr int kPartCount = 5;
  // Depth limits as multiples of the window height.
  static constexpr float kNearest = 0.3f;
  static constexpr float kFarthest = 3.0f;

  explicit CButtonList(CButtons* manager);
  ~CButtonList() override;

  void Destroy() override;
  // The table layout: title, a header of nine columns, a body of 40 rows, a footer and the
  // slider, all rows H / 52 high. The window starts at (1, 8, 30).
  void Create(int style, float width, float height, float spare, int maxChars, uint32_t background, uint32_t frame,
              uint32_t text) override;
  // Recolours every part from its stored colours (the colour popup calls it on every change).
  void Rebuild() override;
  int OnLeftUp(os::WindowHandle window, const os::InputMessage& input) override;
  int OnRightUp(os::WindowHandle window, const os::InputMessage& input) override;
  int OnDragLeft(float dx, float dy) override;
  int OnDragBoth(float dx, float dy) override;
  int OnWheel(os::WindowHandle window, const os::InputMessage& input) override;
  // At least a tenth of the window stays in view.
  void ClampToView(float extentX, float extentY) override;
  int HitTest(float px, float py) override;
  void Draw(gfx::Device& device, gfx::Texture* buttonTexture, const Matrix4& inverseView, float dt) override;
  void Save(record::Writer& w) const override;
  // 0 loaded; 1 another tag or another window's id (the manager tries the next record); -1 a
  // part record with a foreign tag; -2 damaged.
  record::Result Load(record::Bytes bytes) override;

  // Marks record recordPlusOne - 1 of the body (0 unmarks) and moves the slider with it.
  virtual void MarkRecord(int recordPlusOne);

  // Shows a table: the body and slider use it, the footer counts its records.
  void SetTable(std::unique_ptr<TableModel> model);
  void SetTitle(const char* title);
  // Captions of header cells 1 .. count.
  void SetHeader(const char* const* captions, int count);
  void SetFooter(const char* text);
  // Called when "Close" hides the window (the place layer releases the window's tool-bar button).
  void SetOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

  CBListDisplay* Part(int kind) const;
  CBListDisplay* Title() const { return title_; }
  CBListDisplay* Header() const { return header_; }
  CBListDisplay* Body() const { return body_; }
  CBListDisplay* Footer() const { return footer_; }
  CBListDisplaySlider* Slider() const { return slider_; }
  TableModel* Table() const { return model_.get(); }

 protected:
  // A click on a body cell (its mark already toggled): the list's own selection.
  virtual void OnBodyClick(const CBListDisplay::Cell& cell);
  // The title cell that reads "Close".
  virtual int CloseCell() const { return 2; }
  // The pointer in window coordinates.
  void PointerInWindow(float* x, float* y) const;
  float UnitsPerPixel() const;
  float UiScale() const;
  // Adds a part: saved and hit-tested in the order added, drawn title, body, header, footer,
  // slider (parts of other kinds last).
  template <typename Part>
  Part* AddPart(int kind, float x, float y, float width, float height, int columns, int rows, int chars,
                const float* weights);
  void CloseWindow();
  void OpenPopupFor(CBListDisplay* part, int column);
  void RemoveParts();
  // Column backgrounds at creation: the colour on top, half its brightness at the bottom.
  static constexpr uint32_t kColumnShade = CBListDisplay::kSetBackground | 0x80;
  // The creation colours of a part's first `count` columns, shaded as the lists shade them.
  static void ColourColumns(CBListDisplay* part, const uint32_t* colours, int count);

  std::vector<std::unique_ptr<CBListDisplay>> parts_;  // save and hit-test order
  std::vector<CBListDisplay*> drawOrder_;
  CBListDisplay* title_ = nullptr;
  CBListDisplay* header_ = nullptr;
  CBListDisplay* body_ = nullptr;
  CBListDisplay* footer_ = nullptr;
  CBListDisplaySlider* slider_ = nullptr;
  CBListDisplay* hovered_ = nullptr;
  std::unique_ptr<TableModel> model_;
  std::function<void()> onClose_;
};
