#pragma once
// The tool bar: one widget holding nine toggle buttons in a column. Pressing a button shows or
// hides a list or text window, or switches a globe feature; the buttons can be dragged around
// inside the bar and snap to a tenth of a cell when let go.
#include <array>
#include <memory>

#include "widgets/CButton.h"

// Index of each button of the bar, in creation order.
enum ToolBarCommand : int {
  kToolCity = 0,
  kToolCountry = 1,
  kToolDayNight = 2,
  kToolBorders = 3,
  kToolDistance = 4,
  kToolInfo = 5,
  kToolHelp = 6,
  kToolExit = 7,
  kToolCenter = 8,
};

class CButtonArry : public CButton {
 public:
  static constexpr const char* kTag = "savecbuttonarry";
  static constexpr int kCount = 9;
  // The windows some buttons show and hide; the place layer links them after creating them.
  enum WindowLink : int { kCityList = 0, kCountryList = 1, kInfoWindow = 2, kHelpWindow = 3, kWindowLinks = 4 };
  // Smallest x, largest right edge, largest y, lowest bottom edge of the children (bar-local).
  struct Bounds {
    float minX = 0, maxX = 0, maxY = 0, minY = 0;
  };

  explicit CButtonArry(CButtons* manager);
  ~CButtonArry() override;

  void Destroy() override;
  void Create(int style, float width, float height, float spare, int maxChars, uint32_t background, uint32_t frame,
              uint32_t text) override;
  void Rebuild() override;
  int HandleMouse(os::WindowHandle window, const os::InputMessage& input) override;
  int OnLeftUp(os::WindowHandle window, const os::InputMessage& input) override;
  int OnRightUp(os::WindowHandle window, const os::InputMessage& input) override;
  int OnDragLeft(float dx, float dy) override;
  void ClampToView(float extentX, float extentY) override;
  int HitTest(float px, float py) override;
  void Draw(gfx::Device& device, gfx::Texture* buttonTexture, const Matrix4& inverseView, float dt) override;
  void Save(record::Writer& w) const override;
  record::Result Load(record::Bytes bytes) override;
  // The column of buttons, not the bar's nominal rectangle.
  void TargetBox(float* left, float* top, float* right, float* bottom) const override;

  // Used by list windows closing themselves: changes the pressed look only, not the windows or
  // the switches.
  void SetPressed(int index, int value);
  void SetWindow(WindowLink link, CButton* window);

  int Count() const { return count_; }
  int Pressed(int index) const { return index >= 0 && index < count_ ? pressed_[index] : 0; }
  int HoveredIndex() const { return hoveredIndex_; }
  CButton* Child(int index) const { return index >= 0 && index < count_ ? children_[index].get() : nullptr; }
  const Bounds& ChildBounds() const { return bounds_; }

  static const char* Caption(int index);

 private:
  void UpdateBounds();
  void ApplyCommand(int index, os::WindowHandle window);
  void SetSwitches() const;

  int count_ = kCount;
  int hoveredIndex_ = -1;
  float cellWidth_ = 0;
  float cellHeight_ = 0;
  float gap_ = 0;
  Bounds bounds_;
  std::array<int, kCount> pressed_{};
  std::array<std::unique_ptr<CButton>, kCount> children_;
  std::array<CButton*, kWindowLinks> windows_{};
};
