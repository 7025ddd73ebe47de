#pragma once
// A scene for the tool bar and command button tests: recording device, fake window system,
// a glyph atlas from a fake rasteriser and a widget manager built on them.
#include <cmath>
#include <memory>
#include <vector>

#include "platform/font/GlyphAtlasRasterizer.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/os/FakeWindowSystem.h"
#include "resources/FontTexture.h"
#include "shell/scenepart/MouseTracker.h"
#include "shell/scenepart/SceneSwitches.h"
#include "widgets/CButtons.h"

namespace toolbartest {

// Glyphs half as wide as high; each character has its own atlas cell, so text vertices tell
// the characters apart.
class FakeRasterizer : public font::GlyphAtlasRasterizer {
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

struct Scene {
  static constexpr uint32_t kWidth = 1024;
  static constexpr uint32_t kHeight = 768;
  static constexpr float kFov = 0.7853982f;  // 45 degrees across

  explicit Scene(MusicCommands* music = nullptr) {
    scene::Switches() = {};
    MouseTracker().Reset();
    device = MakeDevice(kWidth, kHeight);
    gfx::SetCurrentDevice(device.get());
    font = std::make_unique<CFontTexture>("Arial", 20, 700, false, device.get(), nullptr, rasterizer);
    mainWindow = windows.CreateWindow(
        os::WindowDesc{}, [](os::WindowHandle, uint32_t, os::WParam, os::LParam) { return os::LResult(0); });
    SceneContext context;
    context.device = device.get();
    context.fieldOfView = kFov;
    context.width = int(kWidth);
    context.height = int(kHeight);
    context.font = font.get();
    context.musicCommands = music;
    context.host.windows = &windows;
    manager = std::make_unique<CButtons>(context);
  }
  ~Scene() {
    manager.reset();
    gfx::SetCurrentDevice(nullptr);
    MouseTracker().Reset();
    scene::Switches() = {};
  }

  // Feeds a message the way the scene root does: the tracker first, then the manager.
  int Send(const os::InputMessage& input) {
    const os::Message m = os::EncodeInput(input);
    MouseTracker().Update(m.message, m.wParam, m.lParam);
    return manager->RouteMouse(mainWindow, m.message, m.wParam, m.lParam);
  }

  // Pixel of a camera-space point (x, y) at depth z.
  void PixelOf(float x, float y, float z, int* px, int* py) const {
    const float upp = manager->UnitsPerPixel();
    *px = int(std::lround(x / z / upp + float(manager->HalfWidth())));
    *py = int(std::lround(float(manager->HalfHeight()) - y / z / upp));
  }

  // WM_CLOSE messages waiting for the main window (taken off the queue).
  int TakeCloses() {
    int closes = 0;
    os::Message m;
    while (windows.PeekMessage(&m, true)) {
      if (m.message == os::WM_CLOSE && m.hwnd == mainWindow) ++closes;
    }
    return closes;
  }

  FakeRasterizer rasterizer;
  std::unique_ptr<gfx::RecordingDevice> device;
  std::unique_ptr<CFontTexture> font;
  os::FakeWindowSystem windows;
  os::WindowHandle mainWindow = 0;
  std::unique_ptr<CButtons> manager;
};

}  // namespace toolbartest
