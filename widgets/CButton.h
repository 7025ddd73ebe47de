#pragma once
// The widget base: a colour-graded, framed rectangle that lives in camera space at (x, y, z),
// z being its distance from the eye, so it stays put on the screen while the globe turns.
// It eases towards a target position, glows under the pointer, is dragged with the mouse
// (right button moves it, both buttons change its depth), opens the colour popup on a right
// click and keeps a "savecbutton" record. Derived widgets keep the order of the virtual
// operations and append their own.
#include <cstdint>
#include <memory>

#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"
#include "platform/os/InputMessages.h"
#include "resources/Record.h"
#include "widgets/WidgetState.h"
#include "widgets/WidgetVertex.h"

class CButtons;

class CButton {
 public:
  enum Style : int32_t { kTextStyle = 1, kIconStyle = 2 };
  static constexpr const char* kTag = "savecbutton";
  static constexpr uint32_t kPayloadSize = 108;
  static constexpr uint32_t kRecordSize = 4 + 12 + kPayloadSize;  // 124
  static constexpr int kFrameVertices = 20;
  static constexpr int kFrameTriangles = 10;
  static constexpr int kGlowMax = 5000;
  static constexpr float kMinDepth = 5.0f;
  static constexpr float kMaxDepth = 55.0f;
  // SetText options: the low byte is the number of lines (0 = one line, fitted to the width);
  // with several lines, kCentreLines centres the lines narrower than the widget.
  static constexpr uint32_t kLineCountMask = 0xFF;
  static constexpr uint32_t kCentreLines = 0x200;

  // Position (0, 1, 0), target (0, 1, 15), no vertices until Create.
  explicit CButton(CButtons* manager);
  virtual ~CButton();
  CButton(const CButton&) = delete;
  CButton& operator=(const CButton&) = delete;

  // ---- The virtual operations, in this order. ----
  // Releases the vertex block.
  virtual void Destroy();
  // spare is ignored; maxChars sizes the text quads (4 vertices each).
  virtual void Create(int style, float width, float height, float spare, int maxChars, uint32_t background,
                      uint32_t frame, uint32_t text);
  // Recomputes the 20 frame vertices from size and colours.
  virtual void Rebuild();
  // 1 keeps the mouse captured for this widget.
  virtual int HandleMouse(os::WindowHandle window, const os::InputMessage& input);
  virtual int OnLeftUp(os::WindowHandle window, const os::InputMessage& input);
  virtual int OnRightUp(os::WindowHandle window, const os::InputMessage& input);
  virtual void OnLeftDown(os::WindowHandle window, const os::InputMessage& input);
  virtual void OnRightDown(os::WindowHandle window, const os::InputMessage& input);
  // Pointer movement in pixels since the last message.
  virtual int OnDragLeft(float dx, float dy);
  virtual int OnDragRight(float dx, float dy);
  virtual int OnDragBoth(float dx, float dy);
  virtual int OnWheel(os::WindowHandle window, const os::InputMessage& input);
  // Lays out text (null clears it); see kLineCountMask. The widget keeps no pointer to text.
  // Several lines come as consecutive zero-ended strings. Returns 1 when laid out, 0 cleared.
  virtual int SetText(const char* text, uint32_t options);
  virtual void Animate(float dt);
  // Keeps the target rectangle inside the view at the target depth (extents at distance 1).
  virtual void ClampToView(float extentX, float extentY);
  // Pointer in camera space at distance 1; sets or clears Hover; 1 when inside.
  virtual int HitTest(float px, float py);
  virtual void DrawGlow(gfx::Device& device, float dt);
  virtual void Draw(gfx::Device& device, gfx::Texture* buttonTexture, const Matrix4& inverseView, float dt);
  // Both ends of the background gradient.
  virtual void SetBackgroundColour(uint32_t colour);
  // Writes the 124-byte "savecbutton" record.
  virtual void Save(record::Writer& w) const;
  // 0 loaded; 1 another widget's record (keep searching); -1 foreign tag; -2 damaged.
  virtual record::Result Load(record::Bytes bytes);
  // What the widget covers at its target, in camera units at its target depth: left, top,
  // right, bottom (top > bottom).
  virtual void TargetBox(float* left, float* top, float* right, float* bottom) const;

  // ---- Accessors. ----
  CButtons* Manager() const { return manager_; }
  int32_t Style() const { return style_; }
  uint32_t State() const { return state_; }
  void SetState(uint32_t state) { state_ = state; }
  bool Has(uint32_t bits) const { return (state_ & bits) == bits; }
  void SetBits(uint32_t bits) { state_ |= bits; }
  void ClearBits(uint32_t bits) { state_ &= ~bits; }
  bool Shown() const { return Has(kVisibleEnabled); }
  int32_t GlowLevel() const { return glowLevel_; }
  void SetGlowLevel(int32_t level) { glowLevel_ = level; }
  int32_t Id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }

  float X() const { return x_; }
  float Y() const { return y_; }
  float Z() const { return z_; }
  float TargetX() const { return targetX_; }
  float TargetY() const { return targetY_; }
  float TargetZ() const { return targetZ_; }
  // Current position (the target is left alone).
  void SetPosition(float x, float y, float z);
  // Where the widget eases to; sets animating.
  void SetTarget(float x, float y, float z);
  // Position and target at once, no easing.
  void PlaceAt(float x, float y, float z);
  float Width() const { return width_; }
  float Height() const { return height_; }
  // Changes the size and rebuilds the frame.
  void SetSize(float width, float height);
  bool Animating() const { return animating_ != 0; }
  void SetAnimating(bool on) { animating_ = on ? 1 : 0; }

  uint32_t TopColour() const { return topColour_; }
  uint32_t BottomColour() const { return bottomColour_; }
  uint32_t TextColour() const { return textColour_; }
  uint32_t FrameColour() const { return frameColour_; }
  // Each rebuilds what it colours.
  void SetGradient(uint32_t top, uint32_t bottom);
  void SetTextColour(uint32_t colour);
  void SetFrameColour(uint32_t colour);
  // The four colours the popup edits: top, bottom, text, frame.
  uint32_t* ColourSlot(int i);

  int32_t TextVertexCount() const { return textVertexCount_; }
  int32_t TextVertexCapacity() const { return textVertexCapacity_; }
  int MaxChars() const { return textVertexCapacity_ / 4; }
  // The 20 frame vertices followed by the text vertices (null before Create).
  const WidgetVertex* Vertices() const { return vertices_.get(); }
  const WidgetVertex* TextVertices() const { return textVertices_; }
  WidgetVertex* TextVertices() { return textVertices_; }
  void SetTextVertexCount(int32_t count);

 protected:
  // Draws `quads` quads through the manager's shared index list (in runs of its 200 quads).
  void DrawQuads(gfx::Device& device, const WidgetVertex* vertices, int quads) const;
  // The text quads as a row of cells one width wide, in the text colour (icon layout).
  void ResetTextCells();
  // One line laid out by the font at height h from text vertex `first`; returns the
  // characters written and the right edge of the last one.
  int LayoutLine(const char* text, int length, float height, int first, float* right);
  // Moves the widget by a pointer step in pixels at its depth and keeps it in view (both drags).
  int MoveWithPointer(float dx, float dy);

  int32_t style_ = 0;
  uint32_t state_ = 0;
  int32_t glowLevel_ = 0;
  float x_ = 0, y_ = 1, z_ = 0;
  float targetX_ = 0, targetY_ = 1, targetZ_ = 15;
  float width_ = 0, height_ = 0;
  int32_t animating_ = 0;
  int32_t id_ = 0;
  int32_t reserved1_ = 0;
  uint32_t topColour_ = 0;
  uint32_t bottomColour_ = 0;
  uint32_t textColour_ = 0;
  uint32_t frameColour_ = 0;
  int32_t reserved2_ = 0;
  int32_t frameVertexCount_ = 0;
  int32_t frameTriangleCount_ = 0;
  int32_t textVertexCount_ = 0;
  int32_t textVertexCapacity_ = 0;
  std::unique_ptr<WidgetVertex[]> vertices_;
  WidgetVertex* textVertices_ = nullptr;
  CButtons* manager_;
};
