/*
 * Builds a table window out of stacked display parts and routes pointer input to them. Create
 * fills parts_, which owns the parts, while drawOrder_ and the named pointers only alias them, so
 * both are valid just as long as parts_ is. HitTest records the part under the pointer in
 * hovered_, and the click, drag and wheel handlers act on that, so it has to run before them. Code
 * here that scrolls, sorts or marks the body then calls FollowBody to bring the slider into line.
 * Save and Load walk parts_ in creation order, which makes that order part of the record format.
 */
#include "widgets/CButtonList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "widgets/CButtons.h"

namespace {

// The weight tables are passed as bare pointers, so their lengths must match the column counts in
// Create: 4, 9, 3 and 1.
constexpr float kTitleWeights[] = {0.003f, 0.9625f, 0.05f, 0.005f};
constexpr float kTableWeights[] = {0.003f, 0.0625f, 0.125f, 0.125f, 0.1f, 0.1f, 0.1f, 0.125f, 0.003f};
constexpr float kFooterWeights[] = {0.003f, 0.9625f, 0.005f};
constexpr float kSliderWeights[] = {1.0f};
constexpr uint32_t kTitleColours[] = {0xF0FFFFFF, 0xA0F08080, 0xF0908080, 0xF0FFFFFF};
constexpr uint32_t kHeaderColours[] = {0xF0FFFFFF, 0x80808080, 0xF080A0A0, 0x80608090, 0x70707070,
                                       0x90903030, 0x50A0A0A0, 0x60907060, 0xF0F0F0F0};
constexpr uint32_t kBodyColours[] = {0xF0FFFFFF, 0x80F0F080, 0xA080F0F0, 0x80F08090, 0x70F070F0,
                                     0x90F03030, 0x50A0F0A0, 0x609070F0, 0xF0F0F0F0};
constexpr uint32_t kFooterColours[] = {0xF0FFFFFF, 0xF08080F0, 0xF0FFFFFF};
constexpr uint32_t kSliderColour = 0xF0FFFFFF;
// Column colours darken their lower edge to half.

int DrawRank(int kind) {
  // Kinds 1 and 2 swap places in the drawing order; a kind outside 0 to 4 gets rank 5 and is drawn
  // last.
  static constexpr int kRank[] = {0, 2, 1, 3, 4};  // title, body, header, footer, slider
  return kind >= 0 && kind < 5 ? kRank[kind] : 5;
}

}  // namespace

CButtonList::CButtonList(CButtons* manager) : CButton(manager) {}

CButtonList::~CButtonList() = default;

// Clears the aliases together with their owner. A stale hovered_ would otherwise be dereferenced
// by the next mouse message.
void CButtonList::RemoveParts() {
  parts_.clear();
  drawOrder_.clear();
  title_ = header_ = body_ = footer_ = nullptr;
  slider_ = nullptr;
  hovered_ = nullptr;
}

void CButtonList::Destroy() {
  // The parts go before the model because the body holds a plain pointer to it.
  RemoveParts();
  model_.reset();
  CButton::Destroy();
}

template <typename Part>
Part* CButtonList::AddPart(int kind, float x, float y, float width, float height, int columns, int rows, int chars,
                           const float* weights) {
  std::unique_ptr<Part> part;
  // The slider's constructor takes no kind. With if constexpr the branch not taken is never
  // instantiated, so the two constructor forms can share one template.
  if constexpr (std::is_same_v<Part, CBListDisplaySlider>)
    part = std::make_unique<Part>(manager_);
  else
    part = std::make_unique<Part>(manager_, kind);
  part->Create(width, height, columns, rows, rows, chars, weights);
  part->SetOrigin(x, y, 0);
  for (int c = 0; c < columns; ++c) part->SetColumnColour(c, textColour_, CBListDisplay::kSetText);
  Part* raw = part.get();
  parts_.push_back(std::move(part));
  // Finds the first part of higher rank and inserts before it, so parts of equal rank keep their
  // creation order. The raw pointers survive growth of parts_, since only the owning pointers
  // move.
  auto at = std::upper_bound(drawOrder_.begin(), drawOrder_.end(), DrawRank(kind),
                             [](int rank, const CBListDisplay* p) { return rank < DrawRank(p->Kind()); });
  drawOrder_.insert(at, raw);
  switch (kind) {
    case CBListDisplay::kTitle:
      title_ = raw;
      break;
    case CBListDisplay::kHeader:
      header_ = raw;
      break;
    case CBListDisplay::kBody:
      body_ = raw;
      break;
    case CBListDisplay::kFooter:
      footer_ = raw;
      break;
    // The slider ends up here; Create stores slider_ from the return value, because in the
    // base-type instantiation raw could not convert to the slider type.
    default:
      break;
  }
  return raw;
}

// The template body lives in this source file, so other sources can link only against the part
// types instantiated here.
template CBListDisplay* CButtonList::AddPart<CBListDisplay>(int, float, float, float, float, int, int, int,
                                                            const float*);
template CBListDisplaySlider* CButtonList::AddPart<CBListDisplaySlider>(int, float, float, float, float, int, int, int,
                                                                        const float*);

void CButtonList::ColourColumns(CBListDisplay* part, const uint32_t* colours, int count) {
  for (int c = 0; c < count; ++c) part->SetColumnColour(c, colours[c], kColumnShade);
}

void CButtonList::Create(int style, float width, float height, float spare, int maxChars, uint32_t background,
                         uint32_t frame, uint32_t text) {
  // Dropping the old parts first lets Create run again without leaving two sets.
  RemoveParts();
  CButton::Create(style, width, height, spare, maxChars, background, frame, text);
  // f is 1/52 of the height, one text row. With H = 52, f is 1: the title covers 0 to -1, the
  // header -1 to -2, the body -2 to -51 and the footer -51 to -52. Y falls downwards from the top
  // left corner, and the slider takes the last f of width beside the body.
  const float W = width_, H = height_, f = H * 0.01923077f;
  CBListDisplay* title = AddPart<CBListDisplay>(CBListDisplay::kTitle, 0, 0, W, f, 4, 1, 200, kTitleWeights);
  ColourColumns(title, kTitleColours, 4);
  title->SetClickable(2, true);
  CBListDisplay* header = AddPart<CBListDisplay>(CBListDisplay::kHeader, 0, -f, W, f, 9, 1, 200, kTableWeights);
  ColourColumns(header, kHeaderColours, 9);
  for (int c = 2; c <= 7; ++c) header->SetClickable(c, true);
  CBListDisplay* body =
      AddPart<CBListDisplay>(CBListDisplay::kBody, 0, -2 * f, W - f, H - 3 * f, 9, 40, 400, kTableWeights);
  ColourColumns(body, kBodyColours, 9);
  for (int c = 1; c <= 7; ++c) body->SetClickable(c, true);
  CBListDisplay* footer = AddPart<CBListDisplay>(CBListDisplay::kFooter, 0, -(H - f), W, f, 3, 1, 400, kFooterWeights);
  ColourColumns(footer, kFooterColours, 3);
  slider_ = AddPart<CBListDisplaySlider>(CBListDisplay::kSlider, W - f, -2 * f, f, H - 3 * f, 1, 1, 40, kSliderWeights);
  slider_->SetColumnColour(0, kSliderColour, kColumnShade);
  slider_->SetBody(body);
  PlaceAt(1, 8, 30);
}

void CButtonList::Rebuild() {
  CButton::Rebuild();
  for (auto& part : parts_) part->ApplyColours();
}

CBListDisplay* CButtonList::Part(int kind) const {
  for (const auto& part : parts_)
    if (part->Kind() == kind) return part.get();
  return nullptr;
}

void CButtonList::SetTable(std::unique_ptr<TableModel> model) {
  // The window owns the model and the body only borrows it. A null model is accepted and shows
  // "Total 0". The total is taken once here, so later changes in the row count do not reach the
  // footer.
  model_ = std::move(model);
  if (model_) model_->firstVisible = 0;
  if (body_) body_->SetModel(model_.get());
  if (slider_) slider_->FollowBody();
  char total[32];
  std::snprintf(total, sizeof total, "Total %d", model_ ? model_->RowCount() : 0);
  SetFooter(total);
}

void CButtonList::SetTitle(const char* title) {
  // "Close" sits in column 2, the cell Create made clickable.
  const char* cells[] = {"", title ? title : "", "Close", ""};
  if (title_) title_->SetCells(cells, 4);
}

void CButtonList::SetHeader(const char* const* captions, int count) {
  if (!header_) return;
  const char* cells[CBListDisplay::kMaxColumns] = {};
  // Captions start at column 1, so captions[0] lands there and column 0 stays blank. With nine
  // columns at most eight captions are used; columns without one get an empty string.
  count = std::clamp(count, 0, header_->Columns() - 1);
  for (int c = 0; c < header_->Columns(); ++c) cells[c] = c >= 1 && c <= count && captions ? captions[c - 1] : "";
  header_->SetCells(cells, header_->Columns());
}

void CButtonList::SetFooter(const char* text) {
  const char* cells[] = {"", text ? text : "", ""};
  if (footer_) footer_->SetCells(cells, 3);
}

void CButtonList::MarkRecord(int recordPlusOne) {
  if (!body_) return;
  // The argument is one-based: 5 marks record 4, and 0 passes -1 to the body.
  body_->MarkRecord(recordPlusOne - 1);
  if (slider_) slider_->FollowBody();
}

// Without a manager a pixel is worth 0 units, so drags scroll nothing, while UiScale falls back to
// 1 because OnDragBoth divides by it.
float CButtonList::UnitsPerPixel() const { return manager_ ? manager_->UnitsPerPixel() : 0.0f; }
float CButtonList::UiScale() const { return manager_ ? manager_->UiScale() : 1.0f; }

// Scales the pointer from distance 1 to the window's current depth, then makes it relative to the
// top left corner. With px = 0.5, z_ = 30 and x_ = 1 the result is 14 units from the left edge; y
// is negative inside the window.
void CButtonList::PointerInWindow(float* x, float* y) const {
  const float px = manager_ ? manager_->PointerX() : 0.0f, py = manager_ ? manager_->PointerY() : 0.0f;
  *x = px * z_ - x_;
  *y = py * z_ - y_;
}

void CButtonList::CloseWindow() {
  // Clearing this one bit is enough to hide the window, as Shown needs both visible and enabled.
  // Parts and model stay, and the callback already sees the new state.
  state_ &= ~uint32_t(kVisible);
  if (onClose_) onClose_();
}

void CButtonList::OnBodyClick(const CBListDisplay::Cell&) {}

int CButtonList::OnLeftUp(os::WindowHandle window, const os::InputMessage& input) {
  // A release that ends a drag is not a click. The base handler still runs in either case.
  if (!(state_ & kLeftDragged) && hovered_) {
    float x, y;
    PointerInWindow(&x, &y);
    CBListDisplay* part = hovered_;
    switch (part->Kind()) {
      case CBListDisplay::kTitle:
        if (part->CellAt(x, y).column == CloseCell()) CloseWindow();
        break;
      case CBListDisplay::kHeader: {
        const int column = part->CellAt(x, y).column;
        // Sorting is limited to columns 2 to 7, the same range Create makes clickable in the
        // header.
        if (column >= 2 && column <= 7 && body_) {
          body_->SortBy(column);
          if (slider_) slider_->FollowBody();
        }
        break;
      }
      case CBListDisplay::kBody: {
        const CBListDisplay::Cell cell = part->CellAt(x, y);
        if (cell.Hit()) OnBodyClick(cell);
        break;
      }
      case CBListDisplay::kSlider:
        if (part == slider_) {
          slider_->Page(slider_->Classify(x, y));
          slider_->FollowBody();
        }
        break;
      default:
        break;
    }
  }
  return CButton::OnLeftUp(window, input);
}

void CButtonList::OpenPopupFor(CBListDisplay* part, int column) {
  if (!manager_ || !part) return;
  if (part->Kind() == CBListDisplay::kSlider) {
    CButton* knob = static_cast<CBListDisplaySlider*>(part)->Knob();
    if (!knob) return;
    // Slots 0, 1 and 3 are the knob's top, bottom and frame colours; slot 2, the text colour, is
    // left out. The popup receives pointers to the colours themselves, not copies.
    uint32_t* colours[4] = {knob->ColourSlot(0), knob->ColourSlot(1), knob->ColourSlot(3), nullptr};
    manager_->OpenColourPopup(colours, 3, this);
    return;
  }
  if (column < 0) return;
  uint32_t* colours[4] = {part->UpperColour(column), part->LowerColour(column), part->TextColour(column), nullptr};
  if (!colours[0]) return;
  manager_->OpenColourPopup(colours, 3, this);
}

int CButtonList::OnRightUp(os::WindowHandle, const os::InputMessage&) {
  // A drag with either button suppresses the popup. The base handler is not called, so the right
  // button bits are cleared below.
  if (!(state_ & (kLeftDragged | kRightDragged)) && hovered_) OpenPopupFor(hovered_, hovered_->HoveredColumn());
  animating_ = 1;
  state_ &= ~uint32_t(kRightHeld | kRightDragged);
  return 0;
}

int CButtonList::OnDragLeft(float dx, float dy) {
  // Converts pixels into camera units at the window's depth, so the content keeps pace with the
  // pointer.
  const float k = UnitsPerPixel() * z_;
  if (hovered_ && hovered_ == body_) {
    // Marks the gesture as a drag so that OnLeftUp does not take the release for a click. Over the
    // other parts the base handler gets the drag.
    state_ |= kLeftDragged;
    body_->Scroll(dx * k, dy * k, false);
    if (slider_) slider_->FollowBody();
    return 1;
  }
  if (hovered_ && hovered_ == slider_) {
    state_ |= kLeftDragged;
    slider_->MoveKnob(dy * k);
    return 1;
  }
  return CButton::OnDragLeft(dx, dy);
}

int CButtonList::OnDragBoth(float, float dy) {
  state_ |= kLeftDragged | kRightDragged;
  // At UI scale 1, a dy of 50 brings the window 5 units nearer; at scale 2 it takes 100 pixels.
  // The limits grow with the window's height.
  z_ = std::clamp(z_ - dy / UiScale() * 0.1f, kNearest * height_, kFarthest * height_);
  // The target depth follows at once so that nothing eases back, and it must be set before
  // ClampToView, which works from targetZ_.
  targetZ_ = z_;
  if (manager_) ClampToView(manager_->ExtentX(), manager_->ExtentY());
  return 1;
}

int CButtonList::OnWheel(os::WindowHandle, const os::InputMessage& input) {
  // A notch scrolls as far on the screen at any pixel ratio.
  const float delta = float(input.wheelDelta) * UnitsPerPixel() * UiScale() * z_;
  if (hovered_ && hovered_ == body_) {
    body_->Scroll(0, delta, false);
    if (slider_) slider_->FollowBody();
  } else if (hovered_ && hovered_ == slider_) {
    // The knob moves against the body's direction and by a tenth of the distance.
    slider_->MoveKnob(-0.1f * delta);
  }
  return 0;
}

void CButtonList::ClampToView(float extentX, float extentY) {
  const float hx = extentX * targetZ_, hy = extentY * targetZ_;
  // Lets the window leave the view until a tenth of its width remains. With hx = 15 and a width of
  // 10, x runs from -24 to 14, leaving one unit visible at either end. std::max keeps the upper
  // bound from dropping below the lower one, which std::clamp requires.
  targetX_ = std::clamp(targetX_, -hx - 0.9f * width_, std::max(hx - 0.1f * width_, -hx - 0.9f * width_));
  targetY_ = std::clamp(targetY_, 0.1f * height_ - hy, std::max(hy + 0.9f * height_, 0.1f * height_ - hy));
  animating_ = 1;
}

int CButtonList::HitTest(float px, float py) {
  const float X = px * z_, Y = py * z_;
  const bool inside = Shown() && x_ < X && X < x_ + width_ && y_ - height_ < Y && Y < y_;
  CBListDisplay* hit = nullptr;
  if (inside) {
    state_ |= kHover;
    for (const auto& part : parts_) {
      // The first part hit in creation order wins, and the rest lose their hover. hovered_ stays
      // null when the pointer is inside the window but over no part.
      if (!hit && part->HitTest(X - x_, Y - y_))
        hit = part.get();
      else
        part->ClearHover();
    }
  } else {
    state_ &= ~uint32_t(kHover);
    for (const auto& part : parts_) part->ClearHover();
  }
  hovered_ = hit;
  return inside ? 1 : 0;
}

void CButtonList::Draw(gfx::Device& device, gfx::Texture*, const Matrix4& inverseView, float dt) {
  if (!Shown()) return;
  // The inverse view cancels the camera's own transform, which holds the window still on the
  // screen.
  const Matrix4 world = MatrixTranslation(x_, y_, z_) * inverseView;
  for (CBListDisplay* part : drawOrder_) part->Draw(device, world);
  // A non-zero glow level keeps the glow drawn after the pointer has left.
  if ((state_ & kHover) || glowLevel_ != 0) {
    device.SetTransform(gfx::TransformState::World, world);
    DrawGlow(device, dt);
  }
}

void CButtonList::Save(record::Writer& w) const {
  const size_t start = w.Begin(kTag);
  w.I32(id_);
  w.I32(reserved1_);
  w.U32(state_);
  // The target is stored rather than the current position, so saving in mid-ease keeps the
  // destination. The field order must match Load.
  w.F32(targetX_);
  w.F32(targetY_);
  w.F32(targetZ_);
  w.F32(width_);
  w.F32(height_);
  w.U32(topColour_);
  w.U32(bottomColour_);
  w.U32(textColour_);
  w.U32(frameColour_);
  for (const auto& part : parts_) part->Save(w);
  w.End(start);
}

record::Result CButtonList::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  // A foreign tag gives status 1, just as another window's id does below, so the caller can go on
  // searching.
  if (!r.Enter(kTag)) return {r.Length(), 1};
  int32_t id = 0, reserved = 0;
  uint32_t state = 0, top = 0, bottom = 0, text = 0, frame = 0;
  float tx = 0, ty = 0, tz = 0, width = 0, height = 0;
  r.I32(&id);
  r.I32(&reserved);
  r.U32(&state);
  r.F32(&tx);
  r.F32(&ty);
  r.F32(&tz);
  r.F32(&width);
  r.F32(&height);
  r.U32(&top);
  r.U32(&bottom);
  r.U32(&text);
  r.U32(&frame);
  // The values go into locals first, and one check after the last read catches a record too short
  // for them. The window's own fields change only once the parts and Finish have succeeded.
  if (r.Position() > r.Length()) return {r.Length(), record::kOverrun};
  if (id != id_) return {r.Length(), 1};
  // Create must have run before this, since the child records are matched to existing parts by
  // position.
  for (const auto& part : parts_) {
    const record::Result result = part->Load(r.Child());
    if (result.status != record::kLoaded) return {r.Length(), result.status};
  }
  const record::Result result = r.Finish();
  if (result.status != record::kLoaded) return result;
  // The size stays the one the window was built with: its parts are laid out for it.
  (void)width;
  (void)height;
  reserved1_ = reserved;
  // Hover, held and dragged bits belong to the moment of saving.
  state_ = state & (kVisible | kEnabled | kLatched);
  targetX_ = tx;
  targetY_ = ty;
  // Finiteness is tested first because NaN would pass through std::clamp unchanged. The fallback
  // of 30 is the depth Create places the window at.
  targetZ_ = std::isfinite(tz) ? std::clamp(tz, kNearest * height_, kFarthest * height_) : 30.0f;
  if (!std::isfinite(targetX_)) targetX_ = 0;
  if (!std::isfinite(targetY_)) targetY_ = 0;
  topColour_ = top;
  bottomColour_ = bottom;
  textColour_ = text;
  frameColour_ = frame;
  animating_ = 1;
  // The qualified call rebuilds only the base frame and skips this class's Rebuild, so
  // ApplyColours is not run on the parts from here.
  CButton::Rebuild();
  return result;
}
