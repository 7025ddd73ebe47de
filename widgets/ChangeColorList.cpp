/*
 * Builds the popup that edits up to kMaxColours packed 32-bit colours in place, with one group of
 * four sliders per colour and one slider per byte. The colours stay where their owner keeps them;
 * the popup holds only pointers. Moving a knob writes one byte through its pointer and has the
 * target rebuild itself, so the change shows during the drag. SetTarget has to run before Create,
 * which reads the colours to size the window and set the knobs.
 */
#include "widgets/ChangeColorList.h"

#include <algorithm>
#include <cmath>

#include "widgets/CButtons.h"

namespace {

constexpr float kTitleWeights[] = {0.003f, 0.9625f, 0.05f, 0.005f};
constexpr float kBodyWeights[] = {0.003f, 0.06f, 0.93f, 0.03f, 0.003f};
constexpr float kFooterWeights[] = {0.003f, 0.9625f, 0.005f};
constexpr float kSliderWeights[] = {1.0f};
constexpr uint32_t kTitleColours[] = {0xF0FFFFFF, 0xA0F08080, 0xF0908080, 0xF0FFFFFF};
constexpr uint32_t kBodyColours[] = {0xF0FFFFFF, 0x80F0F080, 0xA080F0F0, 0x80F08090, 0xF0F0F0F0};
constexpr uint32_t kFooterColours[] = {0xF0FFFFFF, 0xF08080F0, 0xF0FFFFFF};
constexpr uint32_t kBarStart = 0xFF000000;

}  // namespace

ChangeColorList::ChangeColorList(CButtons* manager) : CButtonList(manager) {}

ChangeColorList::~ChangeColorList() = default;

std::unique_ptr<CButton> ChangeColorList::Make(CButtons& manager, uint32_t* const* colours, int count,
                                               CButton* target) {
  auto popup = std::make_unique<ChangeColorList>(&manager);
  popup->SetTarget(colours, count, target);
  popup->Create(CButton::kTextStyle, CButtons::kPopupWidth, CButtons::kPopupHeight, 0.001f, count,
                CButtons::kPopupBackground, CButtons::kPopupFrame, CButtons::kPopupText);
  return popup;
}

// Stops at the first null pointer, so {a, null, c} leaves one editable colour. The pointers are
// borrowed and must stay valid while the popup is open.
void ChangeColorList::SetTarget(uint32_t* const* colours, int count, CButton* target) {
  colours_.fill(nullptr);
  count_ = 0;
  // Only the leading colours that exist are edited.
  for (int i = 0; colours && i < std::min(count, kMaxColours) && colours[i]; ++i)
    colours_[size_t(count_++)] = colours[i];
  target_ = target;
}

// The height argument is ignored: the window is 5n + 3 rows of width / 22, so four colours at
// width 9 give 23 rows, about 9.41.
void ChangeColorList::Create(int style, float width, float, float spare, int maxChars, uint32_t background,
                             uint32_t frame, uint32_t text) {
  RemoveParts();
  // These are bare pointers to the parts just removed, so they must go with them.
  channels_.clear();
  const int n = std::clamp(maxChars, 0, count_);
  const float u = width / 22.0f;
  CButton::Create(style, width, float(5 * n + 3) * u, spare, 0, background, frame, text);
  const float W = width_, H = height_;
  // Sliders are added before the body that covers the same area, so the hit test reaches them
  // first.
  for (int g = 0; g < n; ++g) {
    for (int k = 0; k < 4; ++k) {
      CBListDisplaySlider* s = AddPart<CBListDisplaySlider>(CBListDisplay::kSlider, 1.5f * u,
                                                            (-2.0f - 5.0f * float(g) - 1.1f * float(k)) * u, W - 3 * u,
                                                            u, 1, 1, 40, kSliderWeights);
      s->SetColumnColour(0, kBarStart, CBListDisplay::kSetBackground);
      *s->LowerColour(0) = kChannelEnds[k];
      s->ApplyColours();
      s->Knob()->SetGradient(kKnobColour, kKnobColour);
      // Byte k counts from the top: for 0x9090A0F0 and k = 2 the shift is 8, the byte 0xA0, and
      // the knob starts at 160 / 255.
      s->SetPosition(float((*colours_[size_t(g)] >> (24 - 8 * k)) & 0xFF) / 255.0f);
      channels_.push_back(s);
    }
  }
  count_ = n;
  CBListDisplay* title = AddPart<CBListDisplay>(CBListDisplay::kTitle, 0, 0, W, u, 4, 1, 200, kTitleWeights);
  ColourColumns(title, kTitleColours, 4);
  title->SetClickable(2, true);
  CBListDisplay* body = AddPart<CBListDisplay>(CBListDisplay::kBody, 0, -u, W, H - 2 * u, 5, 25, 40, kBodyWeights);
  ColourColumns(body, kBodyColours, 5);
  CBListDisplay* footer = AddPart<CBListDisplay>(CBListDisplay::kFooter, 0, -(H - u), W, u, 3, 1, 40, kFooterWeights);
  ColourColumns(footer, kFooterColours, 3);
  SetTitle("Change Color");
  PlaceAt(1, 8, 30);
}

void ChangeColorList::SetChannel(int slider) {
  const int g = slider / 4, k = slider % 4;
  if (g >= count_ || !colours_[size_t(g)]) return;
  const int shift = 24 - 8 * k;
  // The extra half keeps truncation from losing a step: 160 / 255 comes back as 160.31, hence 160.
  // Position 1 gives 255.
  const uint32_t value = std::min(uint32_t(channels_[size_t(slider)]->Position() * 255.5f), 255u);
  uint32_t& colour = *colours_[size_t(g)];
  colour = (colour & ~(0xFFu << shift)) | value << shift;
  if (target_) target_->Rebuild();
}

int ChangeColorList::OnDragLeft(float dx, float dy) {
  const auto it = std::find(channels_.begin(), channels_.end(), hovered_);
  if (hovered_ && it != channels_.end()) {
    state_ |= kLeftDragged;
    (*it)->MoveKnob(dx * UnitsPerPixel() * z_);
    SetChannel(int(it - channels_.begin()));
    return 1;
  }
  return CButton::OnDragLeft(dx, dy);
}

int ChangeColorList::OnLeftUp(os::WindowHandle window, const os::InputMessage& input) {
  bool close = false;
  if (!(state_ & kLeftDragged) && hovered_ && hovered_ == title_) {
    float x, y;
    PointerInWindow(&x, &y);
    // Decided before the base handler gets to work on state_; a release that ends a drag never
    // closes.
    close = title_->CellAt(x, y).column == 2;
  }
  const int result = CButton::OnLeftUp(window, input);
  if (close) {
    state_ &= ~uint32_t(kVisible);
    target_ = nullptr;
    // The manager destroys the popup once the message is done with it.
    if (manager_) manager_->Remove(kPopupId);
  }
  return result;
}

// Replaces the list's right-click recolouring, since opening a colour popup first removes the one
// already open, which is this window.
int ChangeColorList::OnRightUp(os::WindowHandle, const os::InputMessage&) {
  state_ &= ~uint32_t(kRightHeld | kRightDragged);
  animating_ = 1;
  return 0;
}
