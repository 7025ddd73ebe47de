// The astronomy and camera work of one frame; the goal is well under 20 microseconds.
#include <benchmark/benchmark.h>

#include "globe/astro/Astronomy.h"
#include "globe/camera/CCamera.h"

namespace {

astro::CalendarTime FrameTime(int frame) {
  astro::CalendarTime t;
  t.year1900 = 126;
  t.month0 = 5;
  t.day = 21;
  t.hour = 12;
  t.minute = (frame / 60) % 60;
  t.second = frame % 60;
  return t;
}

void BM_SkyOnly(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    astro::SkyState sky = astro::ComputeSkyAt(FrameTime(frame++), 250, true);
    benchmark::DoNotOptimize(sky);
  }
}
BENCHMARK(BM_SkyOnly);

void BM_Moon(benchmark::State& state) {
  double jd = 2461213.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(astro::Moon(jd));
    jd += 1e-6;
  }
}
BENCHMARK(BM_Moon);

// Whole frame: clock record to Julian day, sidereal time, sun, moon, hour angles and scene
// azimuths, then the camera update (screensaver path, mode 3, the costliest).
void BM_FrameAstronomyAndCamera(benchmark::State& state) {
  CCamera camera(10000, 30000, 3, 50, 1280, 1024, nullptr, state.range(0) ? 999.9f : 0.0f);
  int frame = 0;
  for (auto _ : state) {
    astro::SkyState sky = astro::ComputeSkyAt(FrameTime(frame++), 250, true);
    const Matrix4& view = camera.Update(0.016f, static_cast<float>(sky.earthAngle));
    benchmark::DoNotOptimize(sky);
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_FrameAstronomyAndCamera)->Arg(0)->Arg(1)->ArgName("userControl");

}  // namespace
