#pragma once
// A scene for the tool bar and command button tests: the widget scene's recording device and
// fake rasteriser, plus a fake window system and a music transport in the manager's context.
#include <memory>

#include "WidgetTestScene.h"
#include "platform/os/FakeWindowSystem.h"

namespace toolbartest {

struct Scene {
  static constexpr uint32_t kWidth = 1024;
  static constexpr uint32_t kHeight = 768;
  static constexpr float kFov = 0.7853982f;  // 45 degrees across

  explicit Scene(MusicCommands* music = nullptr) {
    scene::Switches() = {};
    MouseTracker().Reset();
    device = widgettest::MakeDevice(kWidth, kHeight);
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
    MouseTracker().Update(os::DecodeInput(m));
    return manager->RouteMouse(mainWindow, os::DecodeInput(m));
  }

  // Pixel of a camera-space point (x, y) at depth z.
  void PixelOf(float x, float y, float z, int* px, int* py) const { widgettest::PixelOf(*manager, x, y, z, px, py); }

  // WM_CLOSE messages waiting for the main window (taken off the queue).
  int TakeCloses() {
    int closes = 0;
    os::Message m;
    while (windows.PeekMessage(&m, true)) {
      if (m.message == os::WM_CLOSE && m.hwnd == mainWindow) ++closes;
    }
    return closes;
  }

  widgettest::HalfWidthRasterizer rasterizer;
  std::unique_ptr<gfx::RecordingDevice> device;
  std::unique_ptr<CFontTexture> font;
  os::FakeWindowSystem windows;
  os::WindowHandle mainWindow = 0;
  std::unique_ptr<CButtons> manager;
};

}  // namespace toolbartest
