#include "widgets/CButtons.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/ScopedRenderStates.h"
#include "scene/SceneSwitches.h"
#include "widgets/CButtonList.h"
#include "widgets/ChangeColorList.h"
#include "widgets/ClockButton.h"

namespace {

constexpr const char* kButtonAtlas = "pack\\button.jpg";

}  // namespace

CButtons::CButtons(const SceneContext& context) : context_(context) {
  halfWidth_ = context.width / 2;
  halfHeight_ = context.height / 2;
  const float tanHalf = std::tan(context.fieldOfView / 2);
  unitsPerPixel_ = halfWidth_ > 0 ? tanHalf / float(halfWidth_) : 0.0f;
  extentX_ = tanHalf;
  extentY_ = context.width > 0 ? tanHalf * float(context.height) / float(context.width) : 0.0f;
  buttonTexture_ = LoadColorTexture(kButtonAtlas, 1, gfx::Format::R5G6B5);
  makeColourPopup = ChangeColorList::Make;
}

CButtons::~CButtons() {
  zOrder_.clear();
  for (auto& widget : created_) widget->Destroy();
  created_.clear();
  removed_.clear();
}

int CButtons::Add(std::unique_ptr<CButton> widget) {
  if (!widget || created_.size() >= size_t(kCapacity)) return -1;
  zOrder_.push_back(widget.get());
  created_.push_back(std::move(widget));
  return int(created_.size() - 1);
}

void CButtons::Remove(int id) {
  auto it = std::find_if(created_.begin(), created_.end(), [id](const auto& w) { return w->Id() == id; });
  if (it == created_.end()) return;
  CButton* widget = it->get();
  // The popup holds pointers into the widget it edits: it goes first.
  if (popupTarget_ == widget && id != kPopupId) {
    Remove(kPopupId);
    it = std::find_if(created_.begin(), created_.end(), [widget](const auto& w) { return w.get() == widget; });
  }
  if (id == kPopupId) popupTarget_ = nullptr;
  RemoveAt(size_t(it - created_.begin()));
}

void CButtons::RemoveAt(size_t creationIndex) {
  std::unique_ptr<CButton> widget = std::move(created_[creationIndex]);
  created_.erase(created_.begin() + std::ptrdiff_t(creationIndex));
  const int z = ZIndexOf(widget.get());
  if (z >= 0) {
    zOrder_.erase(zOrder_.begin() + z);
    for (int* index : {&captureIndex_, &hoverIndex_}) {
      if (*index == z)
        *index = -1;
      else if (*index > z)
        --*index;
    }
  }
  // A widget removed while a message is routed to it may still be running: it dies after.
  if (routing_ > 0) {
    removed_.push_back(std::move(widget));
  } else {
    widget->Destroy();
  }
}

CButton* CButtons::Find(int id) const {
  for (const auto& w : created_)
    if (w->Id() == id) return w.get();
  return nullptr;
}

CButton* CButtons::At(int creationIndex) const {
  if (creationIndex < 0 || creationIndex >= int(created_.size())) return nullptr;
  return created_[size_t(creationIndex)].get();
}

CButton* CButtons::InZOrder(int index) const {
  if (index < 0 || index >= int(zOrder_.size())) return nullptr;
  return zOrder_[size_t(index)];
}

int CButtons::ZIndexOf(const CButton* widget) const {
  for (size_t i = 0; i < zOrder_.size(); ++i)
    if (zOrder_[i] == widget) return int(i);
  return -1;
}

void CButtons::MoveToZ(CButton* widget, int index) {
  const int from = ZIndexOf(widget);
  if (from < 0) return;
  index = std::clamp(index, 0, int(zOrder_.size()) - 1);
  if (from == index) return;
  // Capture and hover keep naming the widgets they named.
  CButton* captured = InZOrder(captureIndex_);
  CButton* hovered = InZOrder(hoverIndex_);
  zOrder_.erase(zOrder_.begin() + from);
  zOrder_.insert(zOrder_.begin() + index, widget);
  captureIndex_ = captured ? ZIndexOf(captured) : -1;
  hoverIndex_ = hovered ? ZIndexOf(hovered) : -1;
}

void CButtons::SetIcon(int index, int column, int row) {
  CButton* w = At(index);
  if (!w || w->TextVertexCapacity() < 4) return;
  w->SetTextVertexCount(4);
  WidgetVertex* v = w->TextVertices();
  const float u0 = float(column) * 0.25f, u1 = u0 + 0.25f;
  const float v0 = float(row) * 0.25f, v1 = v0 + 0.25f;
  v[0].u = u0, v[0].v = v0;
  v[1].u = u0, v[1].v = v1;
  v[2].u = u1, v[2].v = v0;
  v[3].u = u1, v[3].v = v1;
}

int CButtons::RouteMouse(os::WindowHandle window, const os::InputMessage& input) {
  if (!scene::Switches().toolBarsShown || context_.runMode == shell::RunMode::Saver) return 0;
  if (!input.IsMouse()) return 0;
  pointerX_ = float(input.x - halfWidth_) * unitsPerPixel_;
  pointerY_ = float(halfHeight_ - input.y) * unitsPerPixel_;

  CButton* target = InZOrder(captureIndex_);
  if (!target) {
    captureIndex_ = -1;
    int hit = -1;
    for (size_t i = 0; i < zOrder_.size(); ++i) {
      if (hit < 0) {
        if (zOrder_[i]->HitTest(pointerX_, pointerY_)) hit = int(i);
      } else {
        // Hidden behind the hit widget: no longer under the pointer.
        zOrder_[i]->ClearBits(kHover);
      }
    }
    if (hit < 0) {
      hoverIndex_ = -1;
      return 0;
    }
    target = zOrder_[size_t(hit)];
    // While the popup is open it stays in front; the touched widget comes second.
    const int front = (zOrder_[0]->Id() == kPopupId && hit != 0) ? 1 : 0;
    if (hit != hoverIndex_) {
      MoveToZ(target, front);
      hoverIndex_ = front;
    }
  }

  ++routing_;
  const int result = target->HandleMouse(window, input);
  --routing_;
  // The handler may have opened the popup or removed widgets: capture the widget, not a slot.
  const int index = ZIndexOf(target);
  captureIndex_ = (result != 0 && index >= 0) ? index : -1;
  if (routing_ == 0 && !removed_.empty()) {
    for (auto& w : removed_) w->Destroy();
    removed_.clear();
  }
  return 1;
}

void CButtons::AnimateAll(float dt) {
  for (const auto& w : created_)
    if (w->Animating()) w->Animate(dt);
}

void CButtons::DrawAll(gfx::Device& device, float dt) {
  if (zOrder_.empty() || !scene::Switches().toolBarsShown) return;
  // A fixed step per frame: the easing looks the same at every frame rate the program aims for.
  AnimateAll(0.1f);
  Matrix4 view, inverseView;
  device.GetTransform(gfx::TransformState::View, &view);
  if (!MatrixInverse(view, inverseView)) inverseView = MatrixIdentity();
  gfx::ScopedRenderStates states(device);
  states.SetStage(0, gfx::TextureStageState::ColorOp, gfx::kTopModulate);
  states.SetStage(0, gfx::TextureStageState::AlphaOp, gfx::kTopModulate);
  // Gradients, fading frame bands and glyphs are all blended over the scene in z-order.
  states.Set(gfx::RenderState::AlphaBlendEnable, 1);
  states.Set(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  states.Set(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  states.Set(gfx::RenderState::ZEnable, 0);
  states.Set(gfx::RenderState::ZWriteEnable, 0);
  states.Set(gfx::RenderState::CullMode, gfx::kCullNone);
  states.Set(gfx::RenderState::Lighting, 0);
  device.SetVertexShader(kWidgetFvf);
  gfx::Texture* atlas = buttonTexture_.get();
  for (size_t i = zOrder_.size(); i-- > 0;) zOrder_[i]->Draw(device, atlas, inverseView, dt);
  device.SetTexture(0, nullptr);
}

widgets::ViewMetrics CButtons::View() const {
  return {float(2 * halfWidth_), float(2 * halfHeight_), unitsPerPixel_, UiScale()};
}

widgets::PixelRect CButtons::TargetRect(const CButton& widget) const {
  float left, top, right, bottom;
  widget.TargetBox(&left, &top, &right, &bottom);
  return View().RectOf(left, top, widget.TargetZ(), right - left, top - bottom);
}

namespace {

// Depth limits of a window that is being placed.
void DepthLimits(const CButton& window, float* nearest, float* farthest) {
  if (dynamic_cast<const CButtonList*>(&window)) {
    *nearest = CButtonList::kNearest * window.Height();
    *farthest = CButtonList::kFarthest * window.Height();
  } else {
    *nearest = CButton::kMinDepth;
    *farthest = CButton::kMaxDepth;
  }
}

}  // namespace

void CButtons::PlaceOpeningWindow(CButton* window) { PlaceWindowBeside(window, {}); }

void CButtons::PlaceWindowBeside(CButton* window, const std::vector<const CButton*>& ignored) {
  if (!window || halfWidth_ <= 0 || halfHeight_ <= 0) return;
  // Other windows and the tool bar are kept clear of; one-line labels and the clock (a few
  // thousand layout pixels) may be covered, or two windows would not fit side by side.
  const widgets::ViewMetrics view = View();
  const float significant = view.Pixels(view.Pixels(8000.0f));
  std::vector<widgets::PixelRect> obstacles;
  for (const auto& w : created_) {
    if (w.get() == window || !w->Shown() || w->Id() == kPopupId) continue;
    if (std::find(ignored.begin(), ignored.end(), w.get()) != ignored.end()) continue;
    const widgets::PixelRect r = TargetRect(*w);
    if (r.Area() >= significant) obstacles.push_back(r);
  }
  float nearest, farthest;
  DepthLimits(*window, &nearest, &farthest);
  const widgets::WindowSpot spot =
      widgets::PlaceWindow(view, window->Width(), window->Height(), nearest, farthest, obstacles);
  window->SetTarget(spot.x, spot.y, spot.z);
}

void CButtons::FitShownWindows() {
  const widgets::PixelRect view{0, 0, float(2 * halfWidth_), float(2 * halfHeight_)};
  std::vector<const CButton*> windows;
  for (const auto& w : created_)
    if (w->Shown() && dynamic_cast<const CButtonList*>(w.get())) windows.push_back(w.get());
  // Each window in turn against those before it; the ones after it do not count yet.
  for (size_t i = 0; i < windows.size(); ++i) {
    const widgets::PixelRect r = TargetRect(*windows[i]);
    bool fits = r.Area() > 0 && widgets::OverlapArea(r, view) >= r.Area() * 0.999f;
    for (size_t j = 0; j < i && fits; ++j) {
      const widgets::PixelRect o = TargetRect(*windows[j]);
      fits = widgets::OverlapArea(r, o) < 0.1f * std::min(r.Area(), o.Area());
    }
    if (!fits)
      PlaceWindowBeside(const_cast<CButton*>(windows[i]),
                        std::vector<const CButton*>(windows.begin() + long(i) + 1, windows.end()));
  }
}

float CButtons::SecondsUntilChange() const {
  // Widgets are drawn, eased and made to glow only while the tool bars are shown.
  if (zOrder_.empty() || !scene::Switches().toolBarsShown) return kStill;
  float soonest = kStill;
  for (const auto& w : created_) {
    if (w->Animating()) return 0.0f;
    if (!w->Shown()) continue;
    const int32_t glow = w->GlowLevel();
    if (w->Has(kHover) ? glow < CButton::kGlowMax : glow > 0) return 0.0f;
    if (const auto* clock = dynamic_cast<const ClockButton*>(w.get()))
      soonest = std::min(soonest, clock->SecondsUntilChange());
  }
  return soonest;
}

void CButtons::GetPointer(float* x, float* y, float* unitsPerPixel) const {
  if (x) *x = pointerX_;
  if (y) *y = pointerY_;
  if (unitsPerPixel) *unitsPerPixel = unitsPerPixel_;
}

void CButtons::OpenColourPopup(uint32_t* const colours[4], int count, CButton* target) {
  Remove(kPopupId);
  if (!makeColourPopup) return;
  std::unique_ptr<CButton> popup = makeColourPopup(*this, colours, count, target);
  if (!popup) return;
  popup->SetId(kPopupId);
  CButton* raw = popup.get();
  if (Add(std::move(popup)) < 0) return;
  MoveToZ(raw, 0);
  popupTarget_ = target;
}

void CButtons::Save(record::Writer& w) {
  Remove(kPopupId);
  const size_t start = w.Begin(kTag);
  // The manager's own block: its size, then the view the widgets were placed on (pixels and
  // pixels per unit at distance 1).
  w.U32(0);
  w.U32(kBlockSize);
  // In layout pixels, so the same screen at another pixel ratio moves nothing.
  w.U32(uint32_t(std::lround(float(2 * halfWidth_) / UiScale())));
  w.U32(uint32_t(std::lround(float(2 * halfHeight_) / UiScale())));
  w.F32(unitsPerPixel_ > 0 ? 1.0f / (unitsPerPixel_ * UiScale()) : 0.0f);
  w.Zeros(kBlockSize - 20);
  for (const auto& widget : created_) widget->Save(w);
  w.End(start);
}

record::Result CButtons::Load(record::Bytes bytes) {
  record::Result result = LoadWidgets(bytes);
  // The screensaver shows no widgets, whatever the state file says.
  if (context_.runMode == shell::RunMode::Saver)
    for (const auto& w : created_) w->ClearBits(kVisibleEnabled);
  return result;
}

void CButtons::KeepEdgeDistances(CButton& widget, const SavedView& saved) {
  // All in layout pixels, as saved.
  const float scale = UiScale();
  const float w0 = float(saved.width), h0 = float(saved.height);
  const float w = float(std::lround(float(2 * halfWidth_) / scale)),
              h = float(std::lround(float(2 * halfHeight_) / scale));
  const float z = widget.TargetZ(), before = saved.pixelsPerUnit;
  if (w0 <= 0 || h0 <= 0 || w0 > 65536 || h0 > 65536 || (w0 == w && h0 == h) || !(z > 0) || unitsPerPixel_ <= 0 ||
      !(before > 0) || !std::isfinite(before))
    return;
  const float after = 1.0f / (unitsPerPixel_ * scale);
  float l, t, r, b;
  widget.TargetBox(&l, &t, &r, &b);
  const float left = w0 / 2 + l * before / z, right = w0 / 2 + r * before / z;
  const float top = h0 / 2 - t * before / z, bottom = h0 / 2 - b * before / z;
  const float width = (r - l) * after / z, height = (t - b) * after / z;
  // The nearer edge keeps its distance in pixels.
  const float newLeft = left <= w0 - right ? left : w - (w0 - right) - width;
  const float newTop = top <= h0 - bottom ? top : h - (h0 - bottom) - height;
  const float dx = (newLeft - w / 2) * z / after - l, dy = (h / 2 - newTop) * z / after - t;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  widget.SetTarget(widget.TargetX() + dx, widget.TargetY() + dy, z);
}

record::Result CButtons::LoadWidgets(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(kTag)) return r.Mismatch();
  r.Skip(4);
  uint32_t blockSize = 0;
  if (!r.U32(&blockSize) || blockSize != kBlockSize) return {r.Length(), 1};
  // Zero in files written before the view's size was kept: nothing is moved.
  SavedView saved;
  r.U32(&saved.width);
  r.U32(&saved.height);
  r.F32(&saved.pixelsPerUnit);
  // Each widget looks for its record from the first one on, until one is not another widget's
  // (so a widget stops at the first record of a class it does not know).
  for (const auto& widget : created_) {
    record::Reader scan(bytes);
    scan.Enter(kTag);
    scan.Skip(kBlockSize);
    for (size_t k = 0; k < created_.size(); ++k) {
      if (scan.Position() + 4 > std::min<uint64_t>(scan.Length(), bytes.size)) break;
      const record::Result loaded = widget->Load(scan.Child());
      if (loaded.status == 1) continue;
      if (loaded.status == record::kLoaded) {
        KeepEdgeDistances(*widget, saved);
        widget->ClampToView(extentX_, extentY_);
      }
      break;
    }
  }
  if (context_.runMode != shell::RunMode::Saver) FitShownWindows();
  return {r.Length(), r.Length() <= bytes.size ? record::kLoaded : record::kOverrun};
}

namespace widgets {

ScenePartFactories::WidgetManager MakeWidgetManagerPart(const SceneContext& context) {
  auto manager = std::make_unique<CButtons>(context);
  CButtons* raw = manager.get();
  return {std::move(manager), raw};
}

}  // namespace widgets
