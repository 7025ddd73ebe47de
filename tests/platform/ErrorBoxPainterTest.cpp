// The error box must reach the screen through the window's own surface, and leave a device on
// the same window able to draw afterwards.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "QtTestEnvironment.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

using namespace gfx;

bool Dark(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }
bool Light(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

TEST(ErrorBoxPainter, LightBoxWithDarkWrappedTextOnBlackThenTheDeviceDrawsAgain) {
  auto* ws = dynamic_cast<platform::QtWindowSystem*>(SharedQtWindowSystem());
  if (!ws) GTEST_SKIP() << QtSkipReason();
  const os::WindowHandle w = CreatePlainTopMostWindow(*ws, 240, 160);
  ASSERT_NE(w, 0u);
  auto pump = [&] { PumpMessages(*ws); };
  pump();
  QWindow* qw = ws->NativeWindow(w);
  ASSERT_TRUE(qw && qw->isExposed());

  // A device first, as when a frame loop fails and the error takes over its window.
  auto system = platform::CreateGlSystem(*ws);
  std::unique_ptr<Device> dev;
  if (system && system->GetAdapterCount() > 0) {
    PresentParameters p;
    p.windowed = true;
    p.deviceWindow = w;
    ASSERT_EQ(system->CreateDevice(0, DeviceType::Sw, w, kCreateSoftwareVertexProcessing, p, &dev), kOk);
  }

  const Rect screen{0, 0, 240, 160}, box{40, 30, 200, 130};
  platform::PaintErrorBox(*ws, w, screen, box, "A message long enough to need more than one line");
  pump();
  QImage shot = qw->screen()->grabWindow(qw->winId()).toImage();
  ASSERT_EQ(shot.width(), 240);
  EXPECT_TRUE(Dark(shot.pixel(10, 10)));  // outside the box
  EXPECT_TRUE(Dark(shot.pixel(230, 150)));
  EXPECT_TRUE(Dark(shot.pixel(40, 80)));   // frame
  EXPECT_TRUE(Light(shot.pixel(44, 34)));  // box fill
  EXPECT_TRUE(Light(shot.pixel(195, 125)));
  // Text: dark pixels inside the box, on more than one line, clear of its edges.
  int dark = 0, top = 160, bottom = 0;
  for (int y = 32; y < 128; ++y)
    for (int x = 42; x < 198; ++x)
      if (Dark(shot.pixel(x, y))) {
        ++dark;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GT(dark, 50);
  EXPECT_GT(bottom - top, 16) << "the text is not wrapped onto a second line";
  EXPECT_GT(top, 40);
  EXPECT_LT(bottom, 120);

  if (!dev) return;
  ASSERT_EQ(dev->Clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0), kOk);
  ASSERT_EQ(dev->Present(), kOk);
  pump();
  shot = qw->screen()->grabWindow(qw->winId()).toImage();
  EXPECT_EQ(qGreen(shot.pixel(120, 80)), 255);
  EXPECT_EQ(qRed(shot.pixel(120, 80)), 0);
  dev.reset();
  ws->DestroyWindow(w);
}

}  // namespace
