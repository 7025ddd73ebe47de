#pragma once
// A widget manager on the recording device at 1024 x 768 with a glyph atlas from a fake
// rasteriser, fed with window messages the way the scene root feeds it.
#include <cmath>
#include <memory>
#include <vector>

#include "platform/font/GlyphAtlasRasterizer.h"
#include "platform/gfx/RecordingDevice.h"
#include "resources/FontTexture.h"
#include "scene/MouseTracker.h"
#include "scene/SceneSwitches.h"
#include "widgets/CButtons.h"

namespace widgettest {

// Every character is a cell half as wide as high, marked in the canvas by its code so the
// atlas tells the characters apart.
class HalfWidthRasterizer : public font::GlyphAtlasRasterizer {
 public:
  bool CreateFont(const char*, uint32_t pointSize, int, bool) override {
    size_ = int(pointSize);
    return true;
  }
  void Measure(unsigned char, int* w, int* h) override {
    *w = size_ / 2;
    *h = size_;
  }
  bool BeginCanvas(int w, int h) override {
    width_ = w;
    canvas_.assign(size_t(w) * size_t(h), 0xFF000000u);
    return true;
  }
  void DrawGlyph(unsigned char c, int x, int y) override { canvas_[size_t(y) * size_t(width_) + size_t(x)] = c; }
  const uint32_t* Canvas() const override { return canvas_.data(); }

 private:
  int size_ = 0, width_ = 0;
  std::vector<uint32_t> canvas_;
};

inline std::unique_ptr<gfx::RecordingDevice> MakeDevice(uint32_t width, uint32_t height) {
  gfx::PresentParameters params;
  params.backBufferWidth = width;
  params.backBufferHeight = height;
  gfx::DeviceCaps caps;
  caps.maxTextureWidth = caps.maxTextureHeight = 4096;
  return std::make_unique<gfx::RecordingDevice>(params, caps, 64u << 20,
                                                gfx::DisplayMode{width, height, 60, gfx::Format::X8R8G8B8});
}

// The pixel of the manager's view showing camera-space point (x, y) at depth z.
inline void PixelOf(const CButtons& manager, float x, float y, float z, int* px, int* py) {
  const float upp = manager.UnitsPerPixel();
  *px = int(std::lround(x / z / upp + float(manager.HalfWidth())));
  *py = int(std::lround(float(manager.HalfHeight()) - y / z / upp));
}

struct Scene {
  static constexpr uint32_t kWidth = 1024;
  static constexpr uint32_t kHeight = 768;
  static constexpr float kFov = 0.7853982f;

  // uiScale: device pixels per layout pixel, as on a dense screen.
  explicit Scene(shell::RunMode mode = shell::RunMode::Viewer, uint32_t width = kWidth, uint32_t height = kHeight,
                 float uiScale = 1.0f) {
    scene::Switches() = {};
    MouseTracker().Reset();
    device = MakeDevice(width, height);
    gfx::SetCurrentDevice(device.get());
    // Draws count only inside a scene, as on a real device.
    device->BeginScene();
    font = std::make_unique<CFontTexture>("Arial", 20, 400, false, device.get(), nullptr, rasterizer, uiScale);
    SceneContext context;
    context.device = device.get();
    context.fieldOfView = kFov;
    context.width = int(width);
    context.height = int(height);
    context.uiScale = uiScale;
    context.runMode = mode;
    context.font = font.get();
    manager = std::make_unique<CButtons>(context);
    device->ClearRecords();
  }
  ~Scene() {
    manager.reset();
    gfx::SetCurrentDevice(nullptr);
    MouseTracker().Reset();
    scene::Switches() = {};
  }

  // A text widget of w x h placed (position and target) at (x, y, z).
  CButton* AddWidget(int id, float x, float y, float z, float w = 3, float h = 1, int maxChars = 8) {
    auto widget = std::make_unique<CButton>(manager.get());
    widget->Create(CButton::kTextStyle, w, h, 0.001f, maxChars, 0xC0203040, 0xFF8090A0, 0xFFFFFFFF);
    widget->SetId(id);
    widget->PlaceAt(x, y, z);
    CButton* raw = widget.get();
    return manager->Add(std::move(widget)) >= 0 ? raw : nullptr;
  }

  // The tracker first, then the manager, as the scene root does.
  int Send(const os::InputMessage& input) {
    const os::Message m = os::EncodeInput(input);
    MouseTracker().Update(os::DecodeInput(m));
    return manager->RouteMouse(kWindow, os::DecodeInput(m));
  }
  int Move(int x, int y, uint32_t keys = 0) { return Send(os::MouseMoveInput(x, y, keys)); }
  int Down(os::MouseButton b, int x, int y, uint32_t keys) {
    return Send(os::MouseButtonInput(os::InputKind::ButtonDown, b, x, y, keys));
  }
  int Up(os::MouseButton b, int x, int y, uint32_t keys = 0) {
    return Send(os::MouseButtonInput(os::InputKind::ButtonUp, b, x, y, keys));
  }

  // The pixel showing camera-space point (x, y) at depth z.
  void PixelOf(float x, float y, float z, int* px, int* py) const { widgettest::PixelOf(*manager, x, y, z, px, py); }

  static constexpr os::WindowHandle kWindow = 1;
  HalfWidthRasterizer rasterizer;
  std::unique_ptr<gfx::RecordingDevice> device;
  std::unique_ptr<CFontTexture> font;
  std::unique_ptr<CButtons> manager;
};

}  // namespace widgettest
