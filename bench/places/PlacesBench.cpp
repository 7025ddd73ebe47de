// The place layer over the shipped data: one frame of markers, stars, labels and the pointer
// search at a whole-Earth and a city-level view (recording device), the country lookup at
// random points, sorting the City List by population, and building the layer with its windows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "globe/borders/CBorders.h"
#include "globe/camera/CCamera.h"
#include "globe/places/BorderOutlines.h"
#include "globe/places/CCity.h"
#include "globe/places/PlaceLists.h"
#include "platform/os/InputMessages.h"
#include "resources/Pack.h"
#include "scene/CaptureState.h"
#include "tests/widgets/WidgetTestScene.h"

namespace {

namespace fs = std::filesystem;

// Measures the place layer on one shared World, built on first use. The frame benchmark puts the
// camera in position by loading a record and feeding it a pointer move, then draws the layer,
// which holds a pointer to that camera. Country lookup and list sorting query the same layer,
// while the building benchmark makes temporary layers with widgets of their own. Each benchmark
// checks the loaded flag first, since the layer is null after a failed load.
class NoOwner : public ICameraOwner {
 public:
  void CameraClick() override {}
  void CameraMenu(os::WindowHandle, int, int) override {}
};

// The shipped data, the layer and its widgets, made once.
struct World {
  // Member order matters: the camera is given the owner's address, and the layer gets pointers to
  // the camera, font, widget manager and outlines. Destruction runs in reverse, so the layer goes
  // before what it points to.
  CPack pack;
  widgettest::Scene scene;
  NoOwner owner;
  CCamera camera{100, 1000, 1, 10, 1024, 768, &owner, 999.9f};
  globe::CBorders borders;
  std::unique_ptr<places::BorderOutlines> shapes;
  std::unique_ptr<CCity> city;
  bool ok = false;

  World() {
    const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data" / "pack.dat";
    if (!pack.Open(data.string().c_str())) return;
    // Set before the loads below, which pass only a resource name and no pack.
    SetProcessPack(&pack);
    borders.Load(globe::CBorders::kFileName, nullptr);
    shapes = std::make_unique<places::BorderOutlines>(borders);
    city = std::make_unique<CCity>(Around());
    city->LoadOutlines("pack\\CARTE.ZONES");
    city->CreateWidgets();
    ok = city->PlaceCount() > 1;
  }
  ~World() {
    // The layer is released while the process pack is still set.
    city.reset();
    SetProcessPack(nullptr);
  }
  CCity::Surroundings Around() {
    CCity::Surroundings around;
    around.camera = &camera;
    around.font = scene.font.get();
    around.widgets = scene.manager.get();
    around.outlines = shapes.get();
    return around;
  }
  // Camera above (lon, lat) at `altitude` scene units, the pointer at the centre of the view.
  void View(float lonDeg, float latDeg, float altitude) {
    // The altitude is added to 63.71 to give the distance from the origin, with y as the polar
    // axis. For longitude 2.35, latitude 48.86 and altitude 5, d is 68.71 and the eye is at about
    // (45.2, 51.7, 1.9).
    const float lat = latDeg * kDegToRad, lon = lonDeg * kDegToRad, d = 63.71f + altitude;
    const Vector3 eye{d * std::cos(lat) * std::cos(lon), d * std::sin(lat), d * std::cos(lat) * std::sin(lon)};
    record::Writer w;
    const size_t start = w.Begin(CCamera::kRecordTag);
    // Nine floats in the order eye, origin, up vector; a change of order would load a different
    // view.
    for (const Vector3& v : {eye, Vector3{0, 0, 0}, Vector3{0, 1, 0}}) {
      w.F32(v.x);
      w.F32(v.y);
      w.F32(v.z);
    }
    w.End(start);
    camera.Load({w.Data(), w.Size()});
    // Half of the camera's 1024 by 768 view.
    const os::Message m = os::EncodeInput(os::MouseMoveInput(512, 384, 0));
    camera.Input(1, os::DecodeInput(m));
    camera.Update(0, 0);
  }
};

World& TheWorld() {
  static World* world = new World;  // kept to the end of the process, never destroyed
  return *world;
}

void Frame(benchmark::State& state, float altitude) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no generated data");
  scene::CaptureState() = scene::kCaptureGlobe;
  w.View(2.35f, 48.86f, altitude);
  w.scene.device->SetRecordVertexData(false);
  for (auto _ : state) {
    // Clearing before each draw stops the records from piling up over the iterations.
    w.scene.device->ClearRecords();
    w.city->Draw(*w.scene.device, 0.016f, 0);
  }
  state.counters["markers"] = w.city->MarkersDrawn();
  state.counters["hovered"] = w.city->HoveredPlace();
}
void WholeEarthFrame(benchmark::State& state) { Frame(state, 190); }
void CityLevelFrame(benchmark::State& state) { Frame(state, 5); }

void CountryLookup(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no generated data");
  std::vector<std::pair<float, float>> points(10000);
  uint32_t seed = 12345;
  // Yields 0 to 1, both ends included, in 32768 steps. The fixed seed gives the same points on
  // every run; the first draw is 7584 / 32767, about 0.231.
  auto next = [&] {
    seed = seed * 214013u + 2531011u;
    return float((seed >> 16) & 0x7FFF) / 32767.0f;
  };
  // Taking the arcsine of an even spread over -1 to 1 spreads the points evenly by area; evenly
  // spread latitudes would crowd the poles. A draw of 0.75 gives asin(0.5), or 30 degrees north,
  // and a quarter of the sphere lies beyond it.
  for (auto& p : points) p = {(next() * 2 - 1) * kPi, std::asin(next() * 2 - 1)};
  int found = 0;
  for (auto _ : state)
    for (const auto& p : points) found += w.city->CountryAt(p.first, p.second) != 0;
  // One iteration looks up all 10000 points, so the item rate is lookups per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
  state.counters["land share"] = double(found) / double(state.iterations() * points.size());
}

void CityListSortByPopulation(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no generated data");
  places::CityList* list = w.city->CityListWindow();
  // The list belongs to the shared World, so each pass starts from the order the previous one
  // left.
  for (auto _ : state) list->Body()->SortBy(7);
  state.counters["rows"] = list->Table()->RowCount();
}

void BuildLayerWithWindows(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("no generated data");
  SetProcessPack(&w.pack);
  // A separate widget manager keeps the temporary layers' windows out of the shared World. It is
  // declared outside the loop so that it outlives each layer.
  widgettest::Scene scene;
  for (auto _ : state) {
    CCity::Surroundings around = w.Around();
    around.widgets = scene.manager.get();
    CCity city(around);
    city.LoadOutlines("pack\\CARTE.ZONES");
    city.CreateWidgets();
    benchmark::DoNotOptimize(city.PlaceCount());
  }
}

BENCHMARK(WholeEarthFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(CityLevelFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(CountryLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(CityListSortByPopulation)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildLayerWithWindows)->Unit(benchmark::kMillisecond);

}  // namespace
