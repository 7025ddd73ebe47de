#pragma once
// A scroll bar: a one-cell display with a square knob. A vertical slider follows and moves the
// body display of its window; a horizontal one (the colour popup's channels) only holds a
// position between 0 and 1.
#include <memory>

#include "widgets/CBListDisplay.h"
#include "widgets/CButton.h"

class CBListDisplaySlider : public CBListDisplay {
 public:
  static constexpr const char* kTag = "savecblistdisplayslider";
  static constexpr uint32_t kKnobColour = 0xFF80FFA0;
  static constexpr uint32_t kKnobFrame = 0xFF506070;
  static constexpr float kKnobSize = 0.96f;  // of the slider's thickness

  explicit CBListDisplaySlider(CButtons* manager);
  ~CBListDisplaySlider() override;

  void Create(float width, float height, int columns, int rowBlocks, int rows, int charsPerRow,
              const float* weights) override;
  void Draw(gfx::Device& device, const Matrix4& windowWorld) override;
  void ApplyColours() override;

  // The display a vertical slider scrolls.
  void SetBody(CBListDisplay* body) { body_ = body; }
  bool Vertical() const { return width_ <= height_; }
  float Position() const { return p_; }
  // Horizontal sliders: places the knob at p (clamped to [0, 1]).
  void SetPosition(float p);
  // Vertical sliders: the knob shows where the body's first visible row is.
  void FollowBody();
  // Moves the knob by `delta` units along the slider (down or right is positive); a vertical
  // slider scrolls its body by the same share of the table.
  void MoveKnob(float delta);
  // Where a click at (x, y) (window coordinates) lands on a vertical slider: +1 below the knob
  // (a page forward), -1 above it (a page back), 0 on it.
  int Classify(float x, float y) const;
  // Scrolls the body a page (the body's rows less two) forward or back and follows it.
  void Page(int direction);
  CButton* Knob() const { return knob_.get(); }

 protected:
  const char* RecordTag() const override { return kTag; }

 private:
  // Rows the body can be scrolled through, as the knob's range measures them.
  float Range() const;
  void PlaceKnob();

  std::unique_ptr<CButton> knob_;
  CBListDisplay* body_ = nullptr;
  float p_ = 0;
  float lastScroll_ = 0;
};
