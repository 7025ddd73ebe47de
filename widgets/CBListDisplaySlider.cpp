/*
 * Turns knob movement and page clicks into row scrolling of a body display, and the body's first
 * visible row back into a knob position. The share p_, kept between 0 and 1, is the common state:
 * SetPosition clamps it and places the knob from it. Create has to run before there is a knob to
 * place, and SetBody before anything scrolls.
 */
#include "widgets/CBListDisplaySlider.h"

#include <algorithm>
#include <cmath>

CBListDisplaySlider::CBListDisplaySlider(CButtons* manager) : CBListDisplay(manager, kSlider) {}

CBListDisplaySlider::~CBListDisplaySlider() = default;

void CBListDisplaySlider::Create(float width, float height, int columns, int rowBlocks, int rows, int charsPerRow,
                                 const float* weights) {
  CBListDisplay::Create(width, height, columns, rowBlocks, rows, charsPerRow, weights);
  const float side = kKnobSize * (Vertical() ? width_ : height_);
  knob_ = std::make_unique<CButton>(manager_);
  knob_->Create(CButton::kTextStyle, side, side, 0.001f, 0, kKnobColour, kKnobFrame, 0xFFFFFFFF);
  p_ = 0;
  PlaceKnob();
}

void CBListDisplaySlider::PlaceKnob() {
  if (!knob_) return;
  const float side = knob_->Width();
  // The knob travels the length less its own side, and y runs up: height 10, side 1 and p_ 0.5
  // give a top edge at -4.5.
  if (Vertical())
    knob_->PlaceAt((width_ - side) / 2, -(height_ - side) * p_, 0);
  else
    knob_->PlaceAt((width_ - side) * p_, -(height_ - side) / 2, 0);
}

float CBListDisplaySlider::Range() const {
  if (!body_ || !body_->Model()) return 0;
  return float(body_->Model()->RowCount() - body_->Rows() + 2);
}

void CBListDisplaySlider::SetPosition(float p) {
  p_ = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
  PlaceKnob();
}

void CBListDisplaySlider::FollowBody() {
  const float range = Range();
  SetPosition(range > 0 ? float(body_->FirstVisible()) / range : 0.0f);
}

void CBListDisplaySlider::MoveKnob(float delta) {
  const float length = Vertical() ? height_ : width_;
  if (length <= 0 || !std::isfinite(delta)) return;
  const float old = p_;
  SetPosition(p_ + delta / length);
  if (!Vertical() || !body_) return;
  // The body follows the knob: the change of p in rows, as hundredths of a row.
  lastScroll_ = (p_ - old) * Range();
  if (lastScroll_ != 0) body_->Scroll(0, lastScroll_ * 100.0f, true);
}

int CBListDisplaySlider::Classify(float x, float y) const {
  if (!knob_ || !Vertical() || !Contains(x, y)) return 0;
  const float side = knob_->Width();
  // Measured from the knob's centre: with side 1, a click 0.3 below it pages and one 0.1 below
  // does not.
  const float below = (y_ + knob_->Y() - side / 2) - y;
  if (below > 0.2f * side) return 1;
  if (below < -0.2f * side) return -1;
  return 0;
}

void CBListDisplaySlider::Page(int direction) {
  if (!body_ || direction == 0) return;
  const float rows = float(std::max(body_->Rows() - 2, 1));
  lastScroll_ = float(direction) * rows;
  body_->Scroll(0, lastScroll_ * 100.0f, true);
  FollowBody();
}

void CBListDisplaySlider::ApplyColours() {
  CBListDisplay::ApplyColours();
  if (knob_) knob_->Rebuild();
  if (Vertical() || background_.size() < 4) return;
  // A horizontal bar shades from its upper colour at the left end to its lower one at the right.
  SetQuad(background_.data(), 0, 0, width_, -height_, upper_[0], upper_[0]);
  background_[2].diffuse = background_[3].diffuse = lower_[0];
}

void CBListDisplaySlider::Draw(gfx::Device& device, const Matrix4& windowWorld) {
  CBListDisplay::Draw(device, windowWorld);
  // The zero time step keeps the knob's glow level unchanged.
  if (knob_) knob_->Draw(device, nullptr, MatrixTranslation(x_, y_, z_) * windowWorld, 0);
}
