// Every window open on the OpenGL device at 1024x768: the widget manager's update and draw per
// frame (goal < 2 ms), in-process. Needs an X display (run under Xvfb):
// DISPLAY=:n widgets_gl_frame_bench [frames]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "AllWindows.h"
#include "resources/FontTexture.h"
#include "scene/MouseTracker.h"
#include "tests/support/GlTestDevice.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  constexpr uint32_t kWidth = 1024, kHeight = 768;
  testsupport::GlWindow gl;
  if (const std::string why = gl.Open(kWidth, kHeight, "widgets_gl_frame_bench"); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  gfx::Device* device = gl.device.get();
  {
    CFontTexture font("Arial", 25, 700, false, device);
    SceneContext context;
    context.device = device;
    context.width = int(kWidth);
    context.height = int(kHeight);
    const float tanX = float(kWidth / 2) / float(kHeight);
    context.fieldOfView = 2 * std::atan(tanX);
    context.font = &font;
    CButtons manager(context);
    widgetbench::OpenAllWindows(manager);
    const float tanY = tanX * float(kHeight) / float(kWidth);
    device->SetTransform(gfx::TransformState::Projection,
                         MatrixPerspectiveOffCenterLH(-tanX, tanX, -tanY, tanY, 1, 1000));
    device->SetTransform(gfx::TransformState::View, MatrixLookAtLH({0, 0, -200}, {0, 0, 0}, {0, 1, 0}));
    device->SetRenderState(gfx::RenderState::Lighting, 0);

    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    // Process time counts a software rasterizer's threads too; the main thread's time is what
    // the widgets and the driver's front end cost the frame loop.
    auto cpuMs = [](clockid_t clock) {
      timespec t{};
      clock_gettime(clock, &t);
      return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    };
    auto frame = [&](bool widgets) {
      device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF102040, 1.0f, 0);
      device->BeginScene();
      if (widgets) manager.DrawAll(*device, 0.016f);
      device->EndScene();
      device->Present();
    };
    auto time = [&](const char* name, bool widgets) {
      for (int i = 0; i < 30; ++i) frame(widgets);
      device->ReadBackBuffer(pixels.data(), kWidth, kHeight);
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
      const double threadStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
      for (int i = 0; i < frames; ++i) frame(widgets);
      // Reading the picture back waits for every queued frame.
      device->ReadBackBuffer(pixels.data(), kWidth, kHeight);
      const double wall =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
      const double cpu = (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) / frames;
      const double thread = (cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadStart) / frames;
      std::printf("%-34s %7.3f ms wall  %7.3f ms cpu  %7.3f ms main thread\n", name, wall, cpu, thread);
      return thread;
    };
    const double base = time("clear + present", false);
    const double all = time("all windows open", true);
    std::printf("%-34s %7.3f ms main thread\n", "widgets alone (difference)", all - base);
    MouseTracker().Reset();
  }
  return 0;
}
