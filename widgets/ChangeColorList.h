#pragma once
// The colour popup: alpha, red, green and blue sliders for each of up to four colours of
// another widget. Every knob movement rewrites the channel and rebuilds the target, so the
// target shows the change at once. It is never saved; "Close" removes it.
#include <array>
#include <memory>
#include <vector>

#include "widgets/CButtonList.h"

class ChangeColorList : public CButtonList {
 public:
  static constexpr int kMaxColours = 4;
  static constexpr uint32_t kKnobColour = 0xFF000000;
  static constexpr uint32_t kChannelEnds[4] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

  explicit ChangeColorList(CButtons* manager);
  ~ChangeColorList() override;

  // The manager's popup factory: constructs the popup for `colours` of `target` and creates it
  // with the manager's popup frame.
  static std::unique_ptr<CButton> Make(CButtons& manager, uint32_t* const* colours, int count, CButton* target);

  // Before Create: the colours to edit (top, bottom, text, frame of a plain widget) and the
  // widget to rebuild after each change.
  void SetTarget(uint32_t* const* colours, int count, CButton* target);

  // maxChars is the colour count (at most the colours given). The height follows from it:
  // (5 n + 3) units of width / 22.
  void Create(int style, float width, float height, float spare, int maxChars, uint32_t background, uint32_t frame,
              uint32_t text) override;
  int OnLeftUp(os::WindowHandle window, const os::InputMessage& input) override;
  int OnRightUp(os::WindowHandle window, const os::InputMessage& input) override;
  int OnDragLeft(float dx, float dy) override;

  int ColourCount() const { return count_; }
  CButton* Target() const { return target_; }
  int SliderCount() const { return int(channels_.size()); }
  CBListDisplaySlider* ChannelSlider(int i) const {
    return i >= 0 && i < SliderCount() ? channels_[size_t(i)] : nullptr;
  }

 private:
  void SetChannel(int slider);

  std::array<uint32_t*, kMaxColours> colours_{};
  int count_ = 0;
  CButton* target_ = nullptr;
  std::vector<CBListDisplaySlider*> channels_;  // slider 4 g + k: colour g, channel k (alpha, red, green, blue)
};
