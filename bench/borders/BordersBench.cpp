// The outline overlay's cost per frame and the inside test behind the country lookup, on the
// generated border arcs and country outlines.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "globe/borders/CBorders.h"
#include "platform/gfx/RecordingDevice.h"
#include "resources/Pack.h"
#include "scene/CViewFrustum.h"
#include "scene/SceneSwitches.h"
#ifdef VELDARIS_BENCH_GL
#include "tests/support/GlTestDevice.h"
#endif

namespace {

using Polygons = std::vector<std::vector<int>>;

struct Data {
  std::vector<unsigned char> arcs;
  globe::CBorders borders;
  std::map<std::string, Polygons> countries;
  bool ok = false;
};

// Polygons (arc lists) per country from the outline text.
std::map<std::string, Polygons> ParseZones(const std::vector<unsigned char>& text) {
  std::map<std::string, Polygons> countries;
  std::istringstream in(std::string(text.begin(), text.end()));
  std::string line, country;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (std::isdigit(static_cast<unsigned char>(line[0])) && country.empty()) {
      country = line.substr(line.find(' ') + 1);
    } else if (line == "E") {
      country.clear();
    } else if (std::isalpha(static_cast<unsigned char>(line[0]))) {
      countries[country].emplace_back();
    } else if (!countries[country].empty() && line.rfind("0 +", 0) != 0) {
      std::istringstream numbers(line);
      for (int arc; numbers >> arc;)
        if (arc <= 4999) countries[country].back().push_back(arc);
    }
  }
  return countries;
}

Data& Loaded() {
  static Data* data = [] {
    auto* d = new Data;
    CPack pack;
    const std::string path = std::string(VELDARIS_SOURCE_DIR) + "/data/pack.dat";
    std::vector<unsigned char> zones;
    if (pack.Open(path.c_str()) && pack.ReadWhole("pack\\CARTE.BIN2", &d->arcs) != CPack::kNotFound &&
        pack.ReadWhole("pack\\CARTE.ZONES", &zones) != CPack::kNotFound) {
      d->borders.LoadBytes(d->arcs.data(), d->arcs.size(), nullptr);
      d->countries = ParseZones(zones);
      d->ok = true;
    }
    return d;
  }();
  return *data;
}

// Points spread evenly (a fixed sequence) over a box, in file units.
std::vector<std::pair<int, int>> Points(const globe::CBorders::Box& box, int count) {
  std::vector<std::pair<int, int>> points;
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  };
  for (int i = 0; i < count; ++i)
    points.emplace_back(box.minX + next() * (box.maxX - box.minX) / 32768,
                        box.minY + next() * (box.maxY - box.minY) / 32768);
  return points;
}

void BM_Load(benchmark::State& state) {
  Data& d = Loaded();
  if (!d.ok) return state.SkipWithError("generated data missing");
  globe::CBorders b;
  for (auto _ : state) benchmark::DoNotOptimize(b.LoadBytes(d.arcs.data(), d.arcs.size(), nullptr));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Submitting the overlay (groups 2, 3 and 7) to a device that only records the calls.
void BM_OverlaySubmit(benchmark::State& state) {
  Data& d = Loaded();
  if (!d.ok) return state.SkipWithError("generated data missing");
  gfx::PresentParameters p;
  p.backBufferWidth = 64;
  p.backBufferHeight = 64;
  gfx::RecordingDevice device(p, gfx::DeviceCaps{}, 1u << 20, gfx::DisplayMode{64, 64, 60, gfx::Format::X8R8G8B8});
  device.SetRecordVertexData(false);
  scene::Switches().borders = true;
  device.BeginScene();
  for (auto _ : state) {
    d.borders.DrawOverlay(&device);
    device.ClearRecords();
  }
  device.EndScene();
  size_t lines = 0;
  for (int g : {2, 3, 7}) lines += d.borders.GroupIndexCount(g) / 2;
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_OverlaySubmit)->Unit(benchmark::kMicrosecond);

#ifdef VELDARIS_BENCH_GL
// How the overlay is given the view: as the globe gives it (the frame's frustum, the far side
// hidden by the opaque surface), with a see-through surface, or without a frustum (every line).
enum class Culling { kOpaque, kSeeThrough, kNone };

// A frame of the overlay on the OpenGL device (software rendering under a private Xvfb),
// against the same frame without it. The eye looks at the Earth's centre from eyeDistance;
// lookAway turns it round, so that every line falls outside the view.
void OverlayGl(benchmark::State& state, bool withOverlay, float eyeDistance = 200, bool lookAway = false,
               Culling culling = Culling::kOpaque) {
  Data& d = Loaded();
  if (!d.ok) return state.SkipWithError("generated data missing");
  // Made for each run (the benchmark library runs the function a few times) and closed with
  // it, so that its Xvfb never outlives the program.
  testsupport::GlTestDevice gl(800, 600, "borders_bench");
  gfx::Device* device = gl.Device();
  if (!device) return state.SkipWithError(gl.Why().c_str());
  scene::Switches().borders = true;
  const Vector3 eye{0, 0, -eyeDistance}, at{0, 0, lookAway ? -2 * eyeDistance : 0};
  const Matrix4 view = MatrixLookAtLH(eye, at, {0, 1, 0});
  device->SetTransform(gfx::TransformState::View, view);
  device->SetTransform(gfx::TransformState::Projection, MatrixPerspectiveFovLH(0.8f, 4.0f / 3, 1, 400));
  device->SetRenderState(gfx::RenderState::Lighting, 0);
  CViewFrustum frustum(800, 600);  // a little wider than the projection above
  frustum.Update(view);
  const CViewFrustum* given = culling == Culling::kNone ? nullptr : &frustum;
  if (withOverlay) {
    // What the view submits, counted once on a device that records the calls.
    gfx::PresentParameters p;
    gfx::RecordingDevice recorder(p, gfx::DeviceCaps{}, 1u << 20, gfx::DisplayMode{64, 64, 60, gfx::Format::X8R8G8B8});
    recorder.SetRecordVertexData(false);
    recorder.BeginScene();
    d.borders.DrawOverlay(&recorder, given, culling == Culling::kOpaque);
    double lines = 0;
    for (const gfx::RecordedDraw& draw : recorder.Draws()) lines += draw.primitiveCount;
    state.counters["lines"] = lines;
    state.counters["draws"] = double(recorder.Draws().size());
  }
  for (auto _ : state) {
    device->Clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    if (withOverlay) d.borders.DrawOverlay(device, given, culling == Culling::kOpaque);
    device->EndScene();
    device->Present();
  }
}
void BM_FrameGlEmpty(benchmark::State& state) { OverlayGl(state, false); }
void BM_FrameGlOverlay(benchmark::State& state) { OverlayGl(state, true); }
// Close over the surface (most lines outside the view) and with every line outside it: what
// the lines cost before any of them is drawn.
void BM_FrameGlOverlayClose(benchmark::State& state) { OverlayGl(state, true, 75); }
void BM_FrameGlOverlayOutOfView(benchmark::State& state) { OverlayGl(state, true, 200, true); }
// The far side drawn too, and every line submitted whatever the view.
void BM_FrameGlOverlaySeeThrough(benchmark::State& state) { OverlayGl(state, true, 200, false, Culling::kSeeThrough); }
void BM_FrameGlOverlayUnculled(benchmark::State& state) { OverlayGl(state, true, 200, false, Culling::kNone); }
BENCHMARK(BM_FrameGlEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameGlOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameGlOverlayClose)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameGlOverlayOutOfView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameGlOverlaySeeThrough)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameGlOverlayUnculled)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// One polygon: the inside test over its arcs for points spread over its box.
void InsidePolygon(benchmark::State& state, const char* country) {
  Data& d = Loaded();
  if (!d.ok || !d.countries.count(country)) return state.SkipWithError("generated data missing");
  const std::vector<int>& arcs = d.countries.at(country).front();
  const globe::CBorders::Box box = d.borders.BoundingBox(int(arcs.size()), arcs.data());
  const auto points = Points(box, 1024);
  size_t i = 0, inside = 0;
  for (auto _ : state) {
    const auto& [x, y] = points[i++ % points.size()];
    inside += d.borders.Inside(x, y, int(arcs.size()), arcs.data(), box);
  }
  state.counters["inside share"] = double(inside) / double(state.iterations());
}
void BM_InsideFrance(benchmark::State& state) { InsidePolygon(state, "France"); }
void BM_InsideRussia(benchmark::State& state) { InsidePolygon(state, "Russia"); }
BENCHMARK(BM_InsideFrance);
BENCHMARK(BM_InsideRussia);

// Every country's polygons, each tested when the point lies in its box: a lookup without the
// country grid that narrows the candidates, so an upper bound for one pointer position.
void BM_LookupAllCountries(benchmark::State& state) {
  Data& d = Loaded();
  if (!d.ok) return state.SkipWithError("generated data missing");
  struct Polygon {
    std::vector<int> arcs;
    globe::CBorders::Box box;
  };
  std::vector<Polygon> polygons;
  for (const auto& [name, list] : d.countries)
    for (const std::vector<int>& arcs : list)
      polygons.push_back({arcs, d.borders.BoundingBox(int(arcs.size()), arcs.data())});
  const auto points = Points({-18000, -9000, 18000, 9000}, 1024);
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const auto& [x, y] = points[i++ % points.size()];
    for (const Polygon& p : polygons) {
      if (x <= p.box.minX || x >= p.box.maxX || y <= p.box.minY || y >= p.box.maxY) continue;
      if (d.borders.Inside(x, y, int(p.arcs.size()), p.arcs.data(), p.box)) {
        ++found;
        break;
      }
    }
  }
  state.counters["on land"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_LookupAllCountries)->Unit(benchmark::kMicrosecond);

}  // namespace
