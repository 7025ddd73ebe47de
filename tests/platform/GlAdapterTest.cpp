// The adapter describes the renderer; the monitor is named after the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <algorithm>

#include "QtTestEnvironment.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindowSystem.h"

namespace {

std::string RendererString() {
  QOpenGLContext context;
  if (!context.create()) return {};
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) return {};
  const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::string renderer = text ? text : "";
  context.doneCurrent();
  return renderer;
}

TEST(GlAdapter, DescriptionIsTheRendererAndTheMonitorKeepsTheScreenName) {
  auto* ws = dynamic_cast<platform::QtWindowSystem*>(SharedQtWindowSystem());
  if (!ws) GTEST_SKIP() << QtSkipReason();
  auto system = platform::CreateGlSystem(*ws);
  if (!system || system->GetAdapterCount() == 0) GTEST_SKIP() << "no OpenGL on this display";
  const std::string renderer = RendererString();
  ASSERT_FALSE(renderer.empty());

  const std::vector<os::MonitorInfo> monitors = ws->EnumMonitors();
  for (uint32_t a = 0; a < system->GetAdapterCount(); ++a) {
    SCOPED_TRACE("adapter " + std::to_string(a));
    gfx::AdapterIdentifier id;
    ASSERT_EQ(system->GetAdapterIdentifier(a, 0, &id), gfx::kOk);
    EXPECT_EQ(id.description, renderer);

    const os::MonitorHandle handle = system->GetAdapterMonitor(a);
    const auto monitor =
        std::find_if(monitors.begin(), monitors.end(), [&](const os::MonitorInfo& m) { return m.handle == handle; });
    ASSERT_NE(monitor, monitors.end());
    QScreen* screen = ws->ScreenOf(handle);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(monitor->name, screen->name().toStdString());
    if (renderer.find("llvmpipe") != std::string::npos) {
      EXPECT_NE(id.description, monitor->name);
    }
  }
}

}  // namespace
