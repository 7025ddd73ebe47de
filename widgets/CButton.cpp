/*
 * Draws a coloured rectangle with a fading frame, a hover glow and text or icon cells, and lets
 * the mouse drag it in x, y and depth. One vertex block holds the background and frame first and
 * the text cells after them; Create allocates it, and Rebuild rewrites the front part from the
 * stored size and colours. Each button has a current place and a target: input and ClampToView set
 * the target, Animate eases the place towards it, and HitTest and Draw use the current place. Save
 * and Load carry the state but not the vertices.
 */
#include "widgets/CButton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/MouseTracker.h"
#include "widgets/CButtons.h"

namespace {

constexpr uint32_t kFadedGrey = 0x00A0A0A0;
constexpr uint32_t kGlowInner = 0xF090FFF0;
constexpr uint32_t kGlowInnerHeld = 0xC0F0A0A0;
constexpr uint32_t kGlowOuter = 0x00A0F0FF;
constexpr float kSettled = 0.0001f;

void Put(WidgetVertex& v, float x, float y, float z, uint32_t colour) {
  v.x = x;
  v.y = y;
  v.z = z;
  v.diffuse = colour;
}

void PutUv(WidgetVertex& v, float u, float t) {
  v.u = u;
  v.v = t;
}

// Four quads between the rectangle (0, 0)-(w, -h) at z 0 and the same rectangle grown by `b`
// at z `outerZ`: top, right, bottom, left, each top-left, bottom-left, top-right, bottom-right.
void BuildBand(WidgetVertex* v, float w, float h, float b, float outerZ, uint32_t inner, uint32_t outer) {
  // top
  Put(v[0], -b, b, outerZ, outer);
  // Neighbouring bands share their corner points, so the ring closes without gaps. The vertex
  // order within each quad has to match the shared index list that DrawQuads uses.
  Put(v[1], 0, 0, 0, inner);
  Put(v[2], w + b, b, outerZ, outer);
  Put(v[3], w, 0, 0, inner);
  // right
  Put(v[4], w, 0, 0, inner);
  Put(v[5], w, -h, 0, inner);
  Put(v[6], w + b, b, outerZ, outer);
  Put(v[7], w + b, -h - b, outerZ, outer);
  // bottom
  Put(v[8], 0, -h, 0, inner);
  Put(v[9], -b, -h - b, outerZ, outer);
  Put(v[10], w, -h, 0, inner);
  Put(v[11], w + b, -h - b, outerZ, outer);
  // left
  Put(v[12], -b, b, outerZ, outer);
  Put(v[13], -b, -h - b, outerZ, outer);
  Put(v[14], 0, 0, 0, inner);
  Put(v[15], 0, -h, 0, inner);
  for (int i = 0; i < 16; ++i) PutUv(v[i], 0, 0);
}

// Eases one axis; true when it had already arrived.
bool EaseAxis(float& current, float target, float step) {
  const float d = target - current;
  current += d * step;
  // The test uses the distance before this step, so the call that ends the motion also snaps to
  // the exact target. With a step of 0.3, a distance of 1 shrinks to 0.7, then 0.49.
  if (std::fabs(d) < kSettled) {
    current = target;
    return true;
  }
  return false;
}

}  // namespace

CButton::CButton(CButtons* manager) : manager_(manager) {}

CButton::~CButton() = default;

void CButton::Destroy() {
  vertices_.reset();
  // textVertices_ points into the block just released, so it must be cleared along with it. Draw,
  // Rebuild and SetText return early on the null pointers until Create runs again.
  textVertices_ = nullptr;
  textVertexCount_ = 0;
  textVertexCapacity_ = 0;
}

void CButton::Create(int style, float width, float height, float /*spare*/, int maxChars, uint32_t background,
                     uint32_t frame, uint32_t text) {
  maxChars = std::max(maxChars, 0);
  style_ = style;
  width_ = width;
  height_ = height;
  topColour_ = background;
  bottomColour_ = background;
  textColour_ = text;
  frameColour_ = frame;
  state_ = kVisibleEnabled;
  glowLevel_ = 0;
  animating_ = 1;
  frameVertexCount_ = kFrameVertices;
  frameTriangleCount_ = kFrameTriangles;
  textVertexCount_ = 0;
  textVertexCapacity_ = 4 * maxChars;
  // Each character takes one quad: 10 characters add 40 vertices behind the frame's. The text
  // pointer is an offset into this block and must be set again whenever the block is replaced.
  vertices_ = std::make_unique<WidgetVertex[]>(size_t(kFrameVertices + textVertexCapacity_));
  textVertices_ = vertices_.get() + kFrameVertices;
  ResetTextCells();
  // Every cell starts with the whole texture. The coordinates are set here and not in
  // ResetTextCells, so a later resize or recolouring keeps an atlas rectangle given to an icon
  // cell.
  for (int i = 0; i < maxChars; ++i) {
    WidgetVertex* q = textVertices_ + 4 * i;
    PutUv(q[0], 0, 0);
    PutUv(q[1], 0, 1);
    PutUv(q[2], 1, 0);
    PutUv(q[3], 1, 1);
  }
  Rebuild();
}

void CButton::ResetTextCells() {
  if (!textVertices_) return;
  for (int i = 0; i < textVertexCapacity_ / 4; ++i) {
    WidgetVertex* q = textVertices_ + 4 * i;
    // Cells stand side by side, each as large as the button: with width 2, cell 0 covers the
    // button itself and cell 1 spans x from 2 to 4.
    const float left = float(i) * width_, right = float(i + 1) * width_;
    Put(q[0], left, 0, 0, textColour_);
    Put(q[1], left, -height_, 0, textColour_);
    Put(q[2], right, 0, 0, textColour_);
    Put(q[3], right, -height_, 0, textColour_);
  }
}

void CButton::Rebuild() {
  if (!vertices_) return;
  WidgetVertex* v = vertices_.get();
  Put(v[0], 0, 0, 0, topColour_);
  Put(v[1], 0, -height_, 0, bottomColour_);
  Put(v[2], width_, 0, 0, topColour_);
  Put(v[3], width_, -height_, 0, bottomColour_);
  PutUv(v[0], 0, 0);
  PutUv(v[1], 0, 1);
  PutUv(v[2], 1, 0);
  PutUv(v[3], 1, 1);
  // The frame is a fifth of the height wide, and its outer edge lies 0.1 deeper than the face.
  // Glyphs of a text-style button are not touched here; after a change of size they need a new
  // SetText to fit.
  BuildBand(v + 4, width_, height_, 0.2f * height_, 0.1f, frameColour_, kFadedGrey);
  // Icon cells keep their atlas rectangle; only their place and colour follow the size.
  if (style_ == kIconStyle) ResetTextCells();
}

int CButton::HandleMouse(os::WindowHandle window, const os::InputMessage& input) {
  switch (input.kind) {
    case os::InputKind::MouseMove: {
      const CMouseTracker& tracker = MouseTracker();
      if (!(tracker.flags & (CMouseTracker::kDraggedLeft | CMouseTracker::kDraggedRight))) return 0;
      const float dx = float(tracker.dx), dy = float(tracker.dy);
      // Both buttons together must be tested first, because either single-button test below would
      // match that state too.
      if (input.Has(os::MK_LBUTTON | os::MK_RBUTTON))
        OnDragBoth(dx, dy);
      else if (input.keys & os::MK_RBUTTON)
        OnDragRight(dx, dy);
      else if (input.keys & os::MK_LBUTTON)
        OnDragLeft(dx, dy);
      return 1;
    }
    case os::InputKind::ButtonDown:
      if (input.button == os::MouseButton::Left) OnLeftDown(window, input);
      if (input.button == os::MouseButton::Right) OnRightDown(window, input);
      return 0;
    case os::InputKind::ButtonUp:
      if (input.button == os::MouseButton::Left) OnLeftUp(window, input);
      if (input.button == os::MouseButton::Right) OnRightUp(window, input);
      return 0;
    case os::InputKind::Wheel:
      OnWheel(window, input);
      return 0;
    default:
      return 0;
  }
}

int CButton::OnLeftUp(os::WindowHandle, const os::InputMessage&) {
  animating_ = 1;
  state_ &= ~uint32_t(kLeftHeld | kLeftDragged);
  // Each release flips the latch, so a second one restores it. Setting animating_ above resumes
  // the easing that the press stopped.
  state_ ^= kLatched;
  return 0;
}

int CButton::OnRightUp(os::WindowHandle, const os::InputMessage&) {
  // The popup does not open on itself: opening first closes the open one.
  if (!(state_ & (kLeftDragged | kRightDragged)) && manager_ && id_ != kPopupId) {
    // The popup receives the addresses of the members themselves, in the same order as ColourSlot.
    // The drag flags are cleared only further down, since the test above needs them to tell a
    // click from the end of a drag.
    uint32_t* colours[4] = {&topColour_, &bottomColour_, &textColour_, &frameColour_};
    manager_->OpenColourPopup(colours, 4, this);
  }
  animating_ = 1;
  state_ &= ~uint32_t(kRightHeld | kRightDragged);
  return 0;
}

void CButton::OnLeftDown(os::WindowHandle, const os::InputMessage&) {
  // Easing stops while the button is held, so it does not slide away under the pointer. The small
  // step in z_ leaves targetZ_ alone, so after a plain click the button eases back; a drag copies
  // the new depth into the target.
  animating_ = 0;
  state_ |= kLeftHeld;
  z_ += 0.001f;
}

void CButton::OnRightDown(os::WindowHandle, const os::InputMessage&) {
  animating_ = 0;
  state_ |= kRightHeld;
  z_ += 0.001f;
}

int CButton::OnDragLeft(float dx, float dy) {
  state_ |= kLeftDragged;
  return MoveWithPointer(dx, dy);
}

int CButton::OnDragRight(float dx, float dy) {
  state_ |= kRightDragged;
  return MoveWithPointer(dx, dy);
}

int CButton::MoveWithPointer(float dx, float dy) {
  // A pixel covers more units the deeper the button lies: 10 pixels at 0.002 units per pixel and
  // depth 5 move it by 0.1. Pointer y grows downwards and widget y upwards, hence the subtraction
  // below. Without a manager the factor is 0 and the button stays put.
  const float upp = manager_ ? manager_->UnitsPerPixel() : 0.0f;
  x_ += dx * upp * z_;
  y_ -= dy * upp * z_;
  // The target follows the pointer, or the next Animate would pull the button back. ClampToView
  // then corrects only the target, so a button dragged past the edge glides back into view.
  targetX_ = x_;
  targetY_ = y_;
  targetZ_ = z_;
  if (manager_) ClampToView(manager_->ExtentX(), manager_->ExtentY());
  return 1;
}

int CButton::OnDragBoth(float /*dx*/, float dy) {
  state_ |= kLeftDragged | kRightDragged;
  // The same hand movement pushes as far back at any pixel ratio.
  const float scale = manager_ ? manager_->UiScale() : 1.0f;
  // Moving the pointer down brings the button nearer: 50 pixels at scale 1 take 0.5 off the depth.
  // targetZ_ must be updated before ClampToView, which computes the visible area from it.
  z_ = std::clamp(z_ - dy / scale * 0.01f, kMinDepth, kMaxDepth);
  targetZ_ = z_;
  if (manager_) ClampToView(manager_->ExtentX(), manager_->ExtentY());
  return 1;
}

int CButton::OnWheel(os::WindowHandle, const os::InputMessage&) { return 0; }

int CButton::LayoutLine(const char* text, int length, float height, int first, float* right) {
  *right = 0;
  const CFontTexture* font = manager_ ? manager_->Font() : nullptr;
  if (!font || length <= 0) return 0;
  // The count goes in as the number of characters and is read back as the number of quads to use,
  // so the loop and the right edge below rely on the returned value.
  uint32_t count = uint32_t(length);
  WidgetVertex* q = textVertices_ + 4 * first;
  font->BuildGlyphQuads(0, 0, height, q, text, &count);
  for (uint32_t i = 0; i < 4 * count; ++i) {
    q[i].z = 0;
    q[i].diffuse = textColour_;
  }
  // Vertex 2 of a quad is its top-right corner, so this is the right edge of the last glyph,
  // measured before any fitting.
  if (count > 0) *right = q[4 * (count - 1) + 2].x;
  return int(count);
}

namespace {

void Transform(WidgetVertex* v, int chars, float scaleX, float shiftX, float scaleY, float shiftY) {
  for (int i = 0; i < 4 * chars; ++i) {
    v[i].x = v[i].x * scaleX + shiftX;
    v[i].y = v[i].y * scaleY + shiftY;
  }
}

}  // namespace

int CButton::SetText(const char* text, uint32_t options) {
  if (!text || !textVertices_) {
    textVertexCount_ = 0;
    return 0;
  }
  const int maxChars = MaxChars();
  const int lines = int(options & kLineCountMask);
  int laidOut = 0;
  // Without a line count the text is fitted by its width. For a button 10 wide, a text of 8 is
  // centred with a shift of 1, one of 15 is squeezed by 10/15, and one of 18 or more is broken
  // into two lines.
  if (lines == 0) {
    const int length = int(strnlen(text, size_t(maxChars)));
    float w = 0;
    laidOut = LayoutLine(text, length, height_, 0, &w);
    const float breakWidth = 1.8f * width_;
    if (w <= width_) {
      Transform(textVertices_, laidOut, 1, (width_ - w) / 2, 1, 0);
    } else if (w < breakWidth) {
      Transform(textVertices_, laidOut, width_ / w, 0, 1, 0);
    } else {
      // Two half-height lines; the second starts with the character before the first one
      // that passes 1.8 widths (the last one when the text ends exactly there).
      int over = laidOut - 1;
      for (int i = 0; i < laidOut; ++i) {
        if (textVertices_[4 * i + 2].x > breakWidth) {
          over = i;
          break;
        }
      }
      // If character 12 is the first whose right edge passes the limit, split is 11: characters 0
      // to 10 form the first line and 11 starts the second. The max keeps a single character from
      // giving a negative split.
      const int split = std::max(over - 1, 0);
      const float scale = width_ / breakWidth;
      Transform(textVertices_, split, scale, 0, 0.5f, 0);
      // Only the characters before split have been transformed so far, so this edge is still in
      // unscaled units, as the shift below expects.
      const float start = textVertices_[4 * split].x;
      Transform(textVertices_ + 4 * split, laidOut - split, scale, -start * scale, 0.5f, -height_ / 2);
    }
  } else {
    // The text holds one zero-terminated string per line, back to back, and the caller must supply
    // as many as the options announce. With height 4 and two lines, each line is 2 high and the
    // second is shifted down by 2. An empty string leaves its line blank.
    const float h = height_ / float(lines);
    const char* p = text;
    for (int j = 0; j < lines && laidOut < maxChars; ++j) {
      const int length = int(std::strlen(p));
      const int take = std::min(length, maxChars - laidOut);
      float w = 0;
      const int n = LayoutLine(p, take, h, laidOut, &w);
      WidgetVertex* line = textVertices_ + 4 * laidOut;
      if (w > width_)
        Transform(line, n, width_ / w, 0, 1, -float(j) * h);
      else if (options & kCentreLines)
        Transform(line, n, 1, (width_ - w) / 2, 1, -float(j) * h);
      else
        Transform(line, n, 1, 0, 1, -float(j) * h);
      laidOut += n;
      // A line cut short means the cell buffer is full, so no later string is laid out.
      if (take < length) break;
      p += length + 1;
    }
  }
  textVertexCount_ = 4 * laidOut;
  return 1;
}

void CButton::Animate(float dt) {
  // The results are stored first so that all three axes move on every call; calling EaseAxis
  // inside the && below would skip the later axes while an earlier one is still moving. At dt
  // 0.016 x and y cover 4.8% of the remaining distance.
  const bool sx = EaseAxis(x_, targetX_, 3 * dt);
  const bool sy = EaseAxis(y_, targetY_, 3 * dt);
  // Depth eases by a fixed fraction per call.
  const bool sz = EaseAxis(z_, targetZ_, 0.3f);
  if (sx && sy && sz) animating_ = 0;
}

void CButton::ClampToView(float extentX, float extentY) {
  // The extents are half sizes of the view at depth 1 and grow with depth. The place is the
  // top-left corner, so width and height come off the right and bottom limits: extent 0.5, depth
  // 10 and width 2 allow x from -5 to 3.
  const float hx = extentX * targetZ_, hy = extentY * targetZ_;
  if (targetX_ < -hx)
    targetX_ = -hx;
  else if (targetX_ > hx - width_)
    targetX_ = hx - width_;
  if (targetY_ < height_ - hy)
    targetY_ = height_ - hy;
  else if (targetY_ > hy)
    targetY_ = hy;
  animating_ = 1;
}

void CButton::TargetBox(float* left, float* top, float* right, float* bottom) const {
  *left = targetX_;
  *top = targetY_;
  *right = targetX_ + width_;
  *bottom = targetY_ - height_;
}

int CButton::HitTest(float px, float py) {
  // The pointer comes in as a point at depth 1 and is scaled to the button's present depth, so the
  // test follows the button while it is still easing. Points exactly on an edge count as outside,
  // and a button that is not shown loses its hover.
  const float x = px * z_, y = py * z_;
  const bool inside = Shown() && x_ < x && x < x_ + width_ && y_ - height_ < y && y < y_;
  if (inside)
    state_ |= kHover;
  else
    state_ &= ~uint32_t(kHover);
  return inside ? 1 : 0;
}

void CButton::DrawGlow(gfx::Device& device, float dt) {
  // The glow rises fifteen times faster than it fades: a step of 0.016 adds 480 or takes off 32.
  // Draw keeps calling this after the pointer has left until the level is back at 0.
  if (state_ & kHover)
    glowLevel_ = std::min(glowLevel_ + int32_t(dt * 30000.0f), kGlowMax);
  else
    glowLevel_ = std::max(glowLevel_ + int32_t(dt * -2000.0f), 0);
  // The glow's width follows the button's height within limits: height 4 gives k 0.4, and at level
  // 1000 the band is 0.08 wide.
  const float k = std::clamp(0.1f * height_, 0.2f, 1.0f);
  const float g = k * float(glowLevel_) * 0.0002f;
  const uint32_t inner = (state_ & (kLeftHeld | kRightHeld)) ? kGlowInnerHeld : kGlowInner;
  WidgetVertex band[16];
  BuildBand(band, width_, height_, g, 0, inner, kGlowOuter);
  device.SetTexture(0, nullptr);
  DrawQuads(device, band, 4);
}

void CButton::Draw(gfx::Device& device, gfx::Texture* buttonTexture, const Matrix4& inverseView, float dt) {
  if (!Shown() || !vertices_) return;
  device.SetTexture(0, nullptr);
  // The button's own offset is applied first and the given matrix after it, so a caller can pass
  // the matrix of a parent panel to draw the button as a part of it.
  device.SetTransform(gfx::TransformState::World, MatrixTranslation(x_, y_, z_) * inverseView);
  DrawQuads(device, vertices_.get(), kFrameVertices / 4);
  if ((state_ & kHover) || glowLevel_ != 0) DrawGlow(device, dt);
  if (textVertexCount_ > 0) {
    gfx::Texture* texture = nullptr;
    if (style_ == kTextStyle && manager_ && manager_->Font()) texture = manager_->Font()->Texture();
    if (style_ == kIconStyle) texture = buttonTexture;
    // The text texture has to be set after the glow, because DrawGlow clears stage 0. A text-style
    // button without a font gets a null texture here.
    device.SetTexture(0, texture);
    DrawQuads(device, textVertices_, textVertexCount_ / 4);
  }
}

void CButton::SetBackgroundColour(uint32_t colour) {
  // Only the drawn gradient changes: the stored colours come back with the next Rebuild.
  if (!vertices_) return;
  for (int i = 0; i < 4; ++i) vertices_[size_t(i)].diffuse = colour;
}

void CButton::Save(record::Writer& w) const {
  const size_t start = w.Begin(kTag);
  // Load reads these fields back by position, so a change of order or width here must be made
  // there too.
  w.U32(0);
  w.I32(style_);
  w.U32(state_);
  w.I32(glowLevel_);
  w.F32(x_);
  w.F32(y_);
  w.F32(z_);
  w.F32(targetX_);
  w.F32(targetY_);
  w.F32(targetZ_);
  w.F32(width_);
  w.F32(height_);
  w.I32(animating_);
  w.I32(id_);
  w.I32(reserved1_);
  w.U32(topColour_);
  w.U32(bottomColour_);
  w.U32(textColour_);
  w.U32(frameColour_);
  w.I32(reserved2_);
  w.I32(frameVertexCount_);
  w.I32(frameTriangleCount_);
  w.I32(textVertexCount_);
  w.I32(textVertexCapacity_);
  // Where the vertex block, the text vertices and the manager were: nothing to keep.
  w.Zeros(12);
  w.End(start);
}

record::Result CButton::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(kTag)) return r.Mismatch();
  // Everything is read into a local copy first, so a record that fails to parse or belongs to
  // another id leaves the button as it was.
  struct {
    int32_t style;
    uint32_t state;
    int32_t glow;
    float x, y, z, tx, ty, tz, width, height;
    int32_t animating, id, reserved;
    uint32_t top, bottom, text, frame;
  } in{};
  r.Skip(4);
  r.I32(&in.style);
  r.U32(&in.state);
  r.I32(&in.glow);
  r.F32(&in.x);
  r.F32(&in.y);
  r.F32(&in.z);
  r.F32(&in.tx);
  r.F32(&in.ty);
  r.F32(&in.tz);
  r.F32(&in.width);
  r.F32(&in.height);
  r.I32(&in.animating);
  r.I32(&in.id);
  r.I32(&in.reserved);
  r.U32(&in.top);
  r.U32(&in.bottom);
  r.U32(&in.text);
  r.U32(&in.frame);
  // The 76 bytes are the 4 skipped above plus 18 fields of 4 bytes. The rest holds reserved2_, the
  // vertex counts and the zeros, which are not taken over: the button keeps the buffer sizes from
  // its own Create.
  r.Skip(kPayloadSize - 76);
  const record::Result walked = r.Finish();
  if (walked.status != record::kLoaded) return walked;
  if (in.id != id_) return {r.Length(), 1};
  style_ = in.style;
  // Latched is the widget's saved choice (the clock's date and time); the other bits belong
  // to the moment of saving.
  state_ = (in.state & kLatched) | kVisibleEnabled;
  glowLevel_ = in.glow;
  targetX_ = in.tx;
  targetY_ = in.ty;
  targetZ_ = in.tz;
  width_ = in.width;
  height_ = in.height;
  id_ = in.id;
  reserved1_ = in.reserved;
  topColour_ = in.top;
  bottomColour_ = in.bottom;
  textColour_ = in.text;
  frameColour_ = in.frame;
  // Fly in from far away to the saved place.
  x_ = 0;
  y_ = 0;
  z_ = 100;
  animating_ = 1;
  // This recolours the background and frame; glyphs of a text-style button take the loaded text
  // colour at the next SetText.
  Rebuild();
  return {r.Length(), record::kLoaded};
}

void CButton::SetPosition(float x, float y, float z) {
  // The target stays where it was, so a later Animate eases from here back towards it. SetTarget
  // does the reverse and starts a glide, and PlaceAt sets both so that nothing moves.
  x_ = x;
  y_ = y;
  z_ = z;
}

void CButton::SetTarget(float x, float y, float z) {
  targetX_ = x;
  targetY_ = y;
  targetZ_ = z;
  animating_ = 1;
}

void CButton::PlaceAt(float x, float y, float z) {
  SetPosition(x, y, z);
  targetX_ = x;
  targetY_ = y;
  targetZ_ = z;
}

void CButton::SetSize(float width, float height) {
  width_ = width;
  height_ = height;
  Rebuild();
}

void CButton::SetGradient(uint32_t top, uint32_t bottom) {
  topColour_ = top;
  bottomColour_ = bottom;
  Rebuild();
}

void CButton::SetTextColour(uint32_t colour) {
  textColour_ = colour;
  // The whole capacity is recoloured, not just the cells in use, so cells shown later through
  // SetTextVertexCount have the new colour as well.
  if (textVertices_)
    for (int i = 0; i < textVertexCapacity_; ++i) textVertices_[i].diffuse = colour;
}

void CButton::SetFrameColour(uint32_t colour) {
  frameColour_ = colour;
  Rebuild();
}

uint32_t* CButton::ColourSlot(int i) {
  switch (i) {
    case 0:
      return &topColour_;
    case 1:
      return &bottomColour_;
    case 2:
      return &textColour_;
    case 3:
      return &frameColour_;
    default:
      return nullptr;
  }
}

// The count is in vertices, four to a cell, and is held within the buffer so that Draw cannot read
// past it. Draw divides by 4, so a count of 10 shows two cells.
void CButton::SetTextVertexCount(int32_t count) { textVertexCount_ = std::clamp(count, 0, textVertexCapacity_); }

void CButton::DrawQuads(gfx::Device& device, const WidgetVertex* vertices, int quads) const {
  if (!manager_ || !vertices) return;
  const uint16_t* indices = manager_->Indices().Data();
  // The shared index list covers kQuads quads, so longer runs go out in pieces. Each piece reuses
  // the indices from 0 and moves the vertex pointer on instead; a quad is 4 vertices and 2
  // triangles.
  for (int done = 0; done < quads; done += QuadIndexList::kQuads) {
    const uint32_t n = uint32_t(std::min(quads - done, QuadIndexList::kQuads));
    device.DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, 4 * n, 2 * n, indices, gfx::Format::Index16,
                                  vertices + 4 * done, sizeof(WidgetVertex));
  }
}
