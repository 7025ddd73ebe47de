// Present must put the back buffer on the window, scaled when a smaller full-screen "mode" is used.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <vector>

#include "QtTestEnvironment.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

using namespace gfx;

// A 200 x 100 window on the shared Qt window system and the OpenGL system to make devices on it.
class GlPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_ = dynamic_cast<platform::QtWindowSystem*>(SharedQtWindowSystem());
    if (!ws_) GTEST_SKIP() << QtSkipReason();
    system_ = platform::CreateGlSystem(*ws_);
    if (!system_ || system_->GetAdapterCount() == 0) GTEST_SKIP() << "no OpenGL on this display";
    window_ = CreatePlainTopMostWindow(*ws_, 200, 100);
    ASSERT_NE(window_, 0u);
    Pump();
  }
  void TearDown() override {
    if (ws_ && window_) ws_->DestroyWindow(window_);
  }
  void Pump() { PumpMessages(*ws_); }
  std::unique_ptr<Device> MakeDevice(PresentParameters p) {
    DeviceCaps caps;
    const DeviceType type =
        Succeeded(system_->GetDeviceCaps(0, DeviceType::Hal, &caps)) ? DeviceType::Hal : DeviceType::Sw;
    p.deviceWindow = window_;
    std::unique_ptr<Device> dev;
    EXPECT_EQ(system_->CreateDevice(0, type, window_, kCreateSoftwareVertexProcessing, p, &dev), kOk);
    return dev;
  }

  platform::QtWindowSystem* ws_ = nullptr;
  std::unique_ptr<gfx::System> system_;
  os::WindowHandle window_ = 0;
};

TEST_F(GlPresent, BackBufferIsScaledOntoTheWindow) {
  PresentParameters p;
  p.windowed = false;  // a 100x50 "mode" shown on a 200x100 window
  p.backBufferWidth = 100;
  p.backBufferHeight = 50;
  p.backBufferFormat = Format::R5G6B5;
  std::unique_ptr<Device> dev = MakeDevice(p);
  ASSERT_TRUE(dev);
  DisplayMode mode;
  dev->GetDisplayMode(&mode);
  EXPECT_EQ(mode.width, 100u);

  dev->Clear(0, nullptr, kClearTarget, 0xFF0000FF, 1.0f, 0);
  const Rect left{0, 0, 50, 50};
  dev->Clear(1, &left, kClearTarget, 0xFFFF0000, 1.0f, 0);
  ASSERT_EQ(dev->Present(), kOk);
  Pump();
  ASSERT_EQ(dev->Present(), kOk);  // the window may have been exposed only now

  QWindow* qw = ws_->NativeWindow(window_);
  const QImage shot = qw->screen()->grabWindow(qw->winId()).toImage();
  ASSERT_EQ(shot.width(), 200);
  EXPECT_EQ(shot.pixel(20, 50) & 0xFFFFFF, 0xFF0000u) << "left half of the back buffer, doubled";
  EXPECT_EQ(shot.pixel(180, 50) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(shot.pixel(90, 90) & 0xFFFFFF, 0xFF0000u);
}

// A back buffer of the window's size is the window's own; once the window is resized under
// it the device goes on with a separate back buffer scaled onto the window.
TEST_F(GlPresent, WindowSizedBackBufferThenResizedWindow) {
  PresentParameters p;
  p.windowed = true;
  p.backBufferWidth = 200;
  p.backBufferHeight = 100;
  p.backBufferFormat = Format::X8R8G8B8;
  p.swapEffect = SwapEffect::Copy;
  std::unique_ptr<Device> dev = MakeDevice(p);
  ASSERT_TRUE(dev);
  QWindow* qw = ws_->NativeWindow(window_);

  // Left half red, right half blue; shown, then presented again with nothing new drawn.
  const auto frame = [&](uint32_t left, uint32_t right) {
    ASSERT_EQ(dev->BeginScene(), kOk);
    dev->Clear(0, nullptr, kClearTarget | kClearZBuffer, right, 1.0f, 0);
    const Rect half{0, 0, 100, 100};
    dev->Clear(1, &half, kClearTarget, left, 1.0f, 0);
    dev->EndScene();
  };
  for (int attempt = 0; attempt < 2; ++attempt) {  // the window may be exposed only after the first
    frame(0xFFFF0000, 0xFF0000FF);
    ASSERT_EQ(dev->Present(), kOk);
    Pump();
  }
  ASSERT_EQ(dev->Present(), kOk);
  Pump();
  QImage shot = qw->screen()->grabWindow(qw->winId()).toImage();
  ASSERT_EQ(shot.width(), 200);
  EXPECT_EQ(shot.pixel(20, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shot.pixel(180, 50) & 0xFFFFFF, 0x0000FFu);

  qw->resize(300, 150);
  Pump();
  for (int attempt = 0; attempt < 2; ++attempt) {
    frame(0xFF00FF00, 0xFFFFFF00);
    std::vector<uint32_t> pixels(200 * 100);
    ASSERT_EQ(dev->ReadBackBuffer(pixels.data(), 200, 100), kOk);
    EXPECT_EQ(pixels[50 * 200 + 20], 0xFF00FF00u);
    EXPECT_EQ(pixels[50 * 200 + 180], 0xFFFFFF00u);
    ASSERT_EQ(dev->Present(), kOk);
    Pump();
  }
  shot = qw->screen()->grabWindow(qw->winId()).toImage();
  ASSERT_EQ(shot.width(), 300);
  EXPECT_EQ(shot.pixel(30, 75) & 0xFFFFFF, 0x00FF00u) << "left half of the back buffer, scaled";
  EXPECT_EQ(shot.pixel(270, 75) & 0xFFFFFF, 0xFFFF00u);
}

}  // namespace
