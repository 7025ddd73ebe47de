/*
 * A tool bar made of child buttons that are toggled by a left click and can be dragged one by one.
 * HitTest stores the button under the pointer in hoveredIndex_, and the release and drag handlers
 * act on that index. A click goes through SetPressed for the flag and colour, then ApplyCommand
 * for the effect on the scene switches or a linked window. Child positions are relative to the
 * bar, so each change to them needs UpdateBounds before the next hit test or clamp.
 */
#include "globe/places/CButtonArry.h"

#include <algorithm>
#include <cmath>

#include "platform/os/WindowSystem.h"
#include "scene/SceneSwitches.h"
#include "widgets/CButtons.h"
#include "widgets/WidgetState.h"

namespace {

constexpr const char* kCaptions[CButtonArry::kCount] = {"City", "Country", "Day/N", "Terr",  "Distance",
                                                        "Info", "Help",    "Exit",  "Center"};

// The window each button shows, or -1 for the buttons that switch something else.
constexpr int WindowOf(int index) {
  switch (index) {
    case kToolCity:
      return CButtonArry::kCityList;
    case kToolCountry:
      return CButtonArry::kCountryList;
    case kToolInfo:
      return CButtonArry::kInfoWindow;
    case kToolHelp:
      return CButtonArry::kHelpWindow;
    default:
      return -1;
  }
}

// Nearest multiple of `step`.
float Snap(float v, float step) { return step > 0 ? step * std::floor(v / step + 0.5f) : v; }

}  // namespace

CButtonArry::CButtonArry(CButtons* manager) : CButton(manager) {}

CButtonArry::~CButtonArry() = default;

const char* CButtonArry::Caption(int index) { return index >= 0 && index < kCount ? kCaptions[index] : ""; }

void CButtonArry::Destroy() {
  // Once the children are gone, the cleared index makes the release and drag handlers return
  // early.
  for (auto& child : children_) {
    if (child) child->Destroy();
    child.reset();
  }
  hoveredIndex_ = -1;
  CButton::Destroy();
}

void CButtonArry::Create(int style, float width, float height, float spare, int maxChars, uint32_t background,
                         uint32_t frame, uint32_t text) {
  for (auto& child : children_) child.reset();
  pressed_.fill(0);
  hoveredIndex_ = -1;
  CButton::Create(style, width, height, spare, maxChars, background, frame, text);
  PlaceAt(1, 8, 30);
  animating_ = 1;
  // With cells of 10 x 10 the children are 8 x 8 and sit at y = 0, -10, -20 and so on, which
  // leaves 2 units between neighbours.
  cellWidth_ = width / float(count_);
  cellHeight_ = height / float(count_);
  gap_ = 0.2f * cellWidth_;
  for (int i = 0; i < count_; ++i) {
    auto child = std::make_unique<CButton>(manager_);
    child->Create(style, 0.8f * cellWidth_, 0.8f * cellHeight_, 0, maxChars, background, frame, text);
    // One column with a pitch of one cell width.
    child->PlaceAt(0, -float(i) * cellWidth_, 0);
    child->SetText(kCaptions[i], 1);
    children_[i] = std::move(child);
  }
  UpdateBounds();
}

void CButtonArry::Rebuild() {
  CButton::Rebuild();
  for (int i = 0; i < count_; ++i) {
    if (!children_[i]) continue;
    children_[i]->Rebuild();
    // The pressed colour has to follow the child's Rebuild, since that is the call SetPressed uses
    // to take the colour off again.
    if (pressed_[i]) children_[i]->SetBackgroundColour(topColour_);
  }
  SetSwitches();
}

// Copies the pressed flags to the scene, so that flags restored by Load take effect through
// Rebuild. Linked windows are left alone here; ApplyCommand shows and hides them.
void CButtonArry::SetSwitches() const {
  auto& s = scene::Switches();
  s.dayNight = pressed_[kToolDayNight] != 0;
  s.borders = pressed_[kToolBorders] != 0;
  s.distanceMode = pressed_[kToolDistance] != 0;
  s.centred = pressed_[kToolCenter] != 0;
}

int CButtonArry::HandleMouse(os::WindowHandle window, const os::InputMessage& input) {
  if (input.kind == os::InputKind::Wheel) return 0;
  return CButton::HandleMouse(window, input);
}

// A release ends either a drag or a click, and kLeftDragged, set by OnDragLeft, tells them apart.
// After a drag the button is snapped into place and its pressed flag stays as it was.
int CButtonArry::OnLeftUp(os::WindowHandle window, const os::InputMessage&) {
  if (hoveredIndex_ < 0 || hoveredIndex_ >= count_ || !children_[hoveredIndex_]) return 1;
  state_ &= ~uint32_t(kLeftHeld);
  CButton& child = *children_[hoveredIndex_];
  if (state_ & kLeftDragged) {
    // The end of a move: the button lands on the grid of a tenth of a cell.
    state_ &= ~uint32_t(kLeftDragged);
    // With a cell width of 10 the step is 1, so a button dropped at 3.6 lands on 4.
    const float x = Snap(child.X(), 0.1f * cellWidth_);
    const float y = Snap(child.Y(), 0.1f * cellHeight_);
    child.PlaceAt(x, y, child.Z());
    UpdateBounds();
    return 1;
  }
  // The flag is flipped first because ApplyCommand reads the new value from pressed_.
  SetPressed(hoveredIndex_, pressed_[hoveredIndex_] ? 0 : 1);
  ApplyCommand(hoveredIndex_, window);
  return 1;
}

void CButtonArry::ApplyCommand(int index, os::WindowHandle window) {
  const bool on = pressed_[index] != 0;
  auto& s = scene::Switches();
  switch (index) {
    case kToolDayNight:
      s.dayNight = on;
      return;
    case kToolBorders:
      s.borders = on;
      return;
    case kToolDistance:
      s.distanceMode = on;
      return;
    case kToolCenter:
      s.centred = on;
      return;
    case kToolExit: {
      // Closing goes through the main window's normal close path; the button never stays down.
      os::WindowSystem* windows = manager_ ? manager_->Windows() : nullptr;
      if (windows && window) windows->PostMessage(window, os::WM_CLOSE, 0, 0);
      SetPressed(index, 0);
      return;
    }
    default:
      break;
  }
  const int link = WindowOf(index);
  // A link that was never set is null; the button then changes only its own flag and colour.
  if (link < 0 || !windows_[link]) return;
  CButton& target = *windows_[link];
  // Only the visible bit changes, so the window keeps its other state bits. It is placed on
  // opening only, after it has been marked visible.
  target.SetState(on ? target.State() | kVisible : target.State() & ~uint32_t(kVisible));
  if (on && manager_) manager_->PlaceOpeningWindow(&target);
}

int CButtonArry::OnRightUp(os::WindowHandle window, const os::InputMessage& input) {
  if (input.Has(os::MK_LBUTTON)) {
    // A right click during a left press opens nothing; the right button is up all the same.
    state_ &= ~uint32_t(kRightHeld | kRightDragged);
    return 0;
  }
  // Read before the drag bits are cleared below, so that releasing after a drag does not open the
  // popup.
  const bool dragged = (state_ & (kLeftDragged | kRightDragged)) != 0;
  if (!dragged && hoveredIndex_ >= 0 && hoveredIndex_ < count_ && children_[hoveredIndex_]) {
    children_[hoveredIndex_]->OnRightUp(window, input);  // the colour popup opens on the button
  }
  animating_ = 1;
  state_ &= ~uint32_t(kRightHeld | kRightDragged);
  return 0;
}

int CButtonArry::OnDragLeft(float dx, float dy) {
  if (hoveredIndex_ < 0 || hoveredIndex_ >= count_ || !children_[hoveredIndex_] || !manager_) return 1;
  state_ |= kLeftDragged;
  CButton& child = *children_[hoveredIndex_];
  // Turns pixels into units at the bar's current depth: at 0.01 units per pixel and z_ = 30, a
  // drag of 10 pixels moves the button by 3. The y step is subtracted because pixel rows grow
  // downwards while the bar's y grows upwards.
  const float step = manager_->UnitsPerPixel() * z_;
  float cx = child.X() + step * dx;
  float cy = child.Y() - step * dy;
  // Half the view at the bar's depth, cut down to the snapping grid.
  const float gx = 0.1f * cellWidth_, gy = 0.1f * cellHeight_;
  // Truncation rounds the limit inwards: a half view of 12.7 with gx = 1 gives hx = 12.
  const float hx = gx * std::trunc(manager_->ExtentX() * targetZ_ / gx);
  const float hy = gy * std::trunc(manager_->ExtentY() * targetZ_ / gy);
  if (x_ + cx < -hx) {
    cx = -hx - x_;
  } else if (x_ + cx > hx - cellWidth_) {
    cx = hx - x_ - cellWidth_;
  }
  // A button's Y is its top edge and its cell hangs below it, so the top may rise to hy but must
  // stay at least one cell above -hy.
  if (y_ + cy > hy) {
    cy = hy - y_;
  } else if (y_ + cy < cellHeight_ - hy) {
    cy = cellHeight_ - y_ - hy;
  }
  child.PlaceAt(cx, cy, child.Z());
  // Taking the current place as the target stops any flight under way, so the bar does not slide
  // while one of its buttons is dragged. ClampToView then refreshes the bounds for the moved
  // button and may shift the target to keep the whole bar in view.
  targetX_ = x_;
  targetY_ = y_;
  targetZ_ = z_;
  ClampToView(manager_->ExtentX(), manager_->ExtentY());
  return 1;
}

void CButtonArry::UpdateBounds() {
  Bounds b{width_, 0, -height_, 0};
  for (const auto& child : children_) {
    if (!child) continue;
    b.minX = std::min(b.minX, child->X());
    b.maxX = std::max(b.maxX, child->X());
    b.maxY = std::max(b.maxY, child->Y());
    b.minY = std::min(b.minY, child->Y());
  }
  // Child positions are top-left corners, so the box grows by one cell to the right and downwards:
  // with the rightmost child at x = 15 and cells 10 wide, maxX is 25.
  b.maxX += cellWidth_;
  b.minY -= cellHeight_;
  bounds_ = b;
}

void CButtonArry::ClampToView(float extentX, float extentY) {
  UpdateBounds();
  // The bounds are relative to the bar, so they are taken off the view limits: with hx = 50 and
  // bounds from 0 to 20, targetX_ may run from -50 to 30. Only the target is corrected; x_ and y_
  // stay as they are.
  const float hx = extentX * targetZ_, hy = extentY * targetZ_;
  if (targetX_ < -hx - bounds_.minX) {
    targetX_ = -hx - bounds_.minX;
  } else if (targetX_ > hx - bounds_.maxX) {
    targetX_ = hx - bounds_.maxX;
  }
  if (targetY_ < -hy - bounds_.minY) {
    targetY_ = -hy - bounds_.minY;
  } else if (targetY_ > hy - bounds_.maxY) {
    targetY_ = hy - bounds_.maxY;
  }
  animating_ = 1;
}

int CButtonArry::HitTest(float px, float py) {
  if ((state_ & kVisibleEnabled) != kVisibleEnabled) return 0;
  // Scales the pointer to the plane at the bar's depth, where x_, y_ and the bounds are measured.
  const float X = px * z_, Y = py * z_;
  const bool inBounds =
      x_ + bounds_.minX < X && X < x_ + bounds_.maxX && y_ + bounds_.minY < Y && Y < y_ + bounds_.maxY;
  if (!inBounds) {
    // Leaving the box clears the hover bits but not hoveredIndex_, so a handler called after a
    // miss still acts on the last button hit.
    if (state_ & kHover) {
      state_ &= ~uint32_t(kHover);
      if (CButton* hovered = Child(hoveredIndex_)) hovered->SetState(hovered->State() & ~uint32_t(kHover));
    }
    return 0;
  }
  const float lx = X - x_, ly = Y - y_;
  int hit = -1;
  for (int i = 0; i < count_; ++i) {
    CButton* child = children_[i].get();
    if (!child) continue;
    // Where buttons overlap, the lowest index wins. The loop still runs to the end so that the
    // hover bit is cleared on all the others.
    const bool inside = hit < 0 && child->X() < lx && lx < child->X() + child->Width() &&
                        child->Y() - child->Height() < ly && ly < child->Y();
    if (inside) {
      hit = i;
      child->SetState(child->State() | kHover);
    } else {
      child->SetState(child->State() & ~uint32_t(kHover));
    }
  }
  // The pointer is inside the box but between buttons, which counts as a miss.
  if (hit < 0) {
    state_ &= ~uint32_t(kHover);
    return 0;
  }
  hoveredIndex_ = hit;
  state_ |= kHover;
  return 1;
}

void CButtonArry::Draw(gfx::Device& device, gfx::Texture* buttonTexture, const Matrix4& inverseView, float dt) {
  if ((state_ & kVisibleEnabled) != kVisibleEnabled) return;
  // The bar's translation is applied ahead of inverseView, so the children can keep positions
  // relative to the bar.
  const Matrix4 world = MatrixTranslation(x_, y_, z_) * inverseView;
  if (CButton* hovered = Child(hoveredIndex_)) {
    // The pressed glow shows on the button under the pointer, not on the bar.
    const uint32_t held = state_ & (kLeftHeld | kRightHeld);
    // The held bits are replaced rather than added, so a release also reaches the child.
    hovered->SetState((hovered->State() & ~uint32_t(kLeftHeld | kRightHeld)) | held);
  }
  for (const auto& child : children_) {
    if (child) child->Draw(device, buttonTexture, world, dt);
  }
}

// Sets the flag and the colour only; callers that want the command carried out call ApplyCommand
// afterwards.
void CButtonArry::SetPressed(int index, int value) {
  if (index < 0 || index >= count_ || !children_[index]) return;
  pressed_[index] = value;
  if (value) {
    children_[index]->SetBackgroundColour(topColour_);
  } else {
    children_[index]->Rebuild();
  }
}

// Uses the target place rather than the animated one, so the box is where the bar will come to
// rest.
void CButtonArry::TargetBox(float* left, float* top, float* right, float* bottom) const {
  const Bounds b = ChildBounds();
  *left = targetX_ + b.minX;
  *right = targetX_ + b.maxX;
  *top = targetY_ + b.maxY;
  *bottom = targetY_ + b.minY;
}

// The pointer is stored without taking ownership, and null removes the link. The window must stay
// alive while it is linked, because ApplyCommand dereferences it.
void CButtonArry::SetWindow(WindowLink link, CButton* window) {
  if (link >= 0 && link < kWindowLinks) windows_[link] = window;
}

// Writes the target place, so saving in mid-flight keeps the resting position. All pressed flags
// come before the first button's fields, and Load depends on this order.
void CButtonArry::Save(record::Writer& w) const {
  const size_t start = w.Begin(kTag);
  w.I32(id_);
  w.F32(targetX_);
  w.F32(targetY_);
  w.F32(targetZ_);
  w.U32(topColour_);
  w.U32(bottomColour_);
  w.U32(textColour_);
  w.U32(frameColour_);
  for (int i = 0; i < count_; ++i) w.I32(pressed_[i]);
  for (int i = 0; i < count_; ++i) {
    const CButton* c = children_[i].get();
    // The bar's own id fills this slot, and Load skips it. A missing child is written as zeros, so
    // each button takes the same 32 bytes and the count can be worked out from the length.
    w.I32(id_);
    w.F32(c ? c->X() : 0);
    w.F32(c ? c->Y() : 0);
    w.F32(c ? c->Z() : 0);
    w.U32(c ? c->TopColour() : 0);
    w.U32(c ? c->BottomColour() : 0);
    w.U32(c ? c->TextColour() : 0);
    w.U32(c ? c->FrameColour() : 0);
  }
  w.End(start);
}

// Parses the record into locals and commits them only after Finish reports kLoaded, so a damaged
// record leaves the bar unchanged.
record::Result CButtonArry::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  // Another widget's record: let the manager try the next one.
  if (!r.Enter(kTag)) return {r.Length(), 1};
  int32_t id = 0;
  if (!r.I32(&id)) return r.Finish();
  if (id != id_) return {r.Length(), 1};

  // The stored button count follows from the length; a bar with a different count keeps what
  // the record does not cover.
  constexpr size_t kFixed = 4 + 12 + 16;
  constexpr size_t kPerButton = 4 + 32;  // pressed flag and button fields
  // Stepping back 4 bytes counts the id already read as payload. Nine buttons make 32 + 9 * 36 =
  // 356 bytes, from which the count below comes out as (356 - 32) / 36 = 9.
  const size_t payload = r.Length() > r.Position() - 4 ? r.Length() - (r.Position() - 4) : 0;
  if (r.Length() > bytes.size || payload < kFixed || (payload - kFixed) % kPerButton != 0) {
    return {r.Length(), record::kOverrun};
  }
  const int stored = int((payload - kFixed) / kPerButton);

  float target[3] = {};
  uint32_t colours[4] = {};
  for (float& t : target) r.F32(&t);
  for (uint32_t& c : colours) r.U32(&c);
  std::array<int32_t, kCount> pressed{};
  // Flags beyond count_ are read and dropped, because the reader must get past them to reach the
  // button fields.
  for (int i = 0; i < stored; ++i) {
    int32_t p = 0;
    r.I32(&p);
    if (i < count_) pressed[i] = i == kToolExit ? 0 : p;  // a click on a pressed "Exit" would not close
  }
  struct ChildState {
    float x, y, z;
    uint32_t colours[4];
  };
  std::array<ChildState, kCount> kids{};
  for (int i = 0; i < stored; ++i) {
    ChildState c{};
    r.Skip(4);  // the bar id again
    r.F32(&c.x);
    r.F32(&c.y);
    r.F32(&c.z);
    for (uint32_t& colour : c.colours) r.U32(&colour);
    if (i < count_) kids[i] = c;
  }
  const record::Result result = r.Finish();
  if (result.status != record::kLoaded) return result;

  targetX_ = target[0];
  targetY_ = target[1];
  targetZ_ = target[2];
  topColour_ = colours[0];
  bottomColour_ = colours[1];
  textColour_ = colours[2];
  frameColour_ = colours[3];
  for (int i = 0; i < std::min(stored, count_); ++i) {
    pressed_[i] = pressed[i];
    if (CButton* c = children_[i].get()) {
      c->PlaceAt(kids[i].x, kids[i].y, kids[i].z);
      c->SetGradient(kids[i].colours[0], kids[i].colours[1]);
      c->SetTextColour(kids[i].colours[2]);
      c->SetFrameColour(kids[i].colours[3]);
    }
  }
  // Fly in from far away to the saved place.
  x_ = 0;
  y_ = 0;
  z_ = 100;
  animating_ = 1;
  // Has to come after the flags and colours are in place, since it recolours the pressed buttons
  // and sets the scene switches from them. The bounds follow because the children have moved.
  Rebuild();
  UpdateBounds();
  return {r.Length(), record::kLoaded};
}
