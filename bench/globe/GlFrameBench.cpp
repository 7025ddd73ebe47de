// Frame time of the globe on the OpenGL device at 1280x1024, split by layer, in-process.
// Needs an X display (run under Xvfb): DISPLAY=:n globe_gl_frame_bench [frames]
// Run it from the data folder so the real grids and pictures are used.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "globe/CGlobe.h"
#include "globe/GlobeConfig.h"
#include "globe/astro/Astronomy.h"
#include "globe/sky/CStarSky.h"
#include "platform/qt/QtPlatform.h"
#include "resources/Pack.h"
#include "scene/SceneSwitches.h"

namespace {

void EquinoxNoon(astro::SkyState* out) {
  astro::CalendarTime t;
  t.year1900 = 124;
  t.month0 = 2;
  t.day = 20;
  t.hour = 12;
  *out = astro::ComputeSkyAt(t, 0, true);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  auto windows = CreateQtWindowSystem(argc, argv);
  os::WindowDesc desc;
  desc.title = "globe bench";
  desc.rect = {0, 0, 1280, 1024};
  const os::WindowHandle hwnd =
      windows->CreateWindow(desc, [](os::WindowHandle, uint32_t, os::WParam, os::LParam) { return os::LResult(0); });
  auto graphics = CreateGlSystem(*windows);
  if (!graphics || graphics->GetAdapterCount() == 0) {
    std::fprintf(stderr, "no OpenGL display\n");
    return 1;
  }
  std::unique_ptr<gfx::Device> device;
  gfx::PresentParameters params;
  params.backBufferWidth = 1280;
  params.backBufferHeight = 1024;
  params.deviceWindow = hwnd;
  for (gfx::DeviceType type : {gfx::DeviceType::Hal, gfx::DeviceType::Sw})
    if (!device) graphics->CreateDevice(0, type, hwnd, gfx::kCreateSoftwareVertexProcessing, params, &device);
  if (!device) return 1;
  gfx::SetCurrentDevice(device.get());
  using gfx::RenderState;
  device->SetRenderState(RenderState::CullMode, gfx::kCullCcw);
  device->SetRenderState(RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  device->SetRenderState(RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  device->SetRenderState(RenderState::Lighting, 1);

  CPack pack;
  pack.Open("pack.dat");
  SetProcessPack(&pack);
  CGlobe::Surroundings around;
  around.device = device.get();
  // The viewer's camera: still until the user moves it, so every frame shows the same view.
  around.cameraIdleDelay = 999.9f;
  auto t0 = std::chrono::steady_clock::now();
  CGlobe globe(16, 8, 8, around, globe::GlobeConfig::Defaults());
  globe.SetSkyFunction(EquinoxNoon);
  const double buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("globe construction: %.1f ms\n", buildMs);

  std::vector<uint32_t> pixels(size_t(1280) * 1024);
  // Reading the picture back waits for the renderer to finish every queued frame.
  auto finish = [&] { device->ReadBackBuffer(pixels.data(), 1280, 1024); };
  // On a shared machine the wall time mostly measures the other processes; the processor time
  // of all our threads (the renderer's included) is the steadier figure.
  auto cpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
  };
  auto time = [&](const char* name, const std::function<void()>& body) {
    for (int i = 0; i < 3; ++i) body();  // warm-up
    finish();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuMs();
    for (int i = 0; i < frames; ++i) body();
    finish();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
    const double cpu = (cpuMs() - cpuStart) / frames;
    std::printf("%-28s %7.2f ms wall (%5.1f fps)  %7.2f ms cpu\n", name, ms, 1000.0 / ms, cpu);
  };
  auto frame = [&](const std::function<void()>& draw) {
    device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0, 1.0f, 0);
    device->BeginScene();
    draw();
    device->EndScene();
    device->Present();
  };
  time("clear + present", [&] { frame([] {}); });
  time("whole globe frame", [&] { frame([&] { globe.Draw(device.get(), 0.016f); }); });
  // The sky alone, seen through the globe's camera with the sky's clip distances.
  const float t = 0.5f * 100.0f;
  const Matrix4 skyProjection = MatrixPerspectiveOffCenterLH(-t * 1.25f, t * 1.25f, -t, t, 100.0f, CGlobe::kFar);
  time("star sky", [&] {
    frame([&] {
      device->SetTransform(gfx::TransformState::Projection, skyProjection);
      device->SetTransform(gfx::TransformState::View, globe.Camera()->View());
      device->SetRenderState(gfx::RenderState::ZEnable, 0);
      globe.Stars()->Draw(device.get());
    });
  });
  std::printf("camera distance: %.1f\n", globe.Camera()->EyeDistance());
  if (const char* shot = std::getenv("GLOBE_BENCH_SHOT")) {
    // The whole-globe frame as a picture, to see what was measured.
    finish();
    if (FILE* f = std::fopen(shot, "wb")) {
      std::fprintf(f, "P6\n1280 1024\n255\n");
      for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
      }
      std::fclose(f);
    }
  }
  if (const char* v = std::getenv("GLOBE_BENCH_VARIANTS"); v && *v) {
    globe::GlobeConfig noGrid = globe::GlobeConfig::Defaults();
    noGrid.lineOpacity = 0;
    CGlobe plain(16, 8, 8, around, noGrid);
    plain.SetSkyFunction(EquinoxNoon);
    time("without grid lines", [&] { frame([&] { plain.Draw(device.get(), 0.016f); }); });
    scene::Switches().dayNight = false;
    time("without grid, unlit", [&] { frame([&] { plain.Draw(device.get(), 0.016f); }); });
    scene::Switches().dayNight = true;
  }
  SetProcessPack(nullptr);
  gfx::SetCurrentDevice(nullptr);
  return 0;
}
