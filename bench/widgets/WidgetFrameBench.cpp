// Every window open on the recording device: a City-like list of 32,000 rows, a Country-like
// list, a text window, the tool bar and the colour popup. Goals: update + draw well under 1 ms
// of CPU per frame, no heap allocation per frame once running, and sorting 32,000 rows by any
// column under 20 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "AllWindows.h"
#include "bench/support/AllocationCounter.h"
#include "tests/widgets/WidgetTestScene.h"

namespace {

using widgetbench::kCityRows;

struct AllWindows : widgettest::Scene {
  CButtonList* city = nullptr;

  AllWindows() {
    device->SetRecordVertexData(false);
    city = widgetbench::OpenAllWindows(*manager).city;
    // Let the windows settle where they were placed.
    for (int i = 0; i < 200; ++i) Frame(i);
  }

  // One frame: the pointer moves over the City List's body (routing, hit tests, hover), the
  // wheel scrolls a little, then everything is animated and drawn.
  void Frame(int i) {
    Move(300 + (i % 40), 300 + (i % 25));
    if (i % 8 == 0) Send(os::WheelInput((i / 8) % 2 ? 40 : -40, 300, 300));
    device->BeginScene();
    manager->DrawAll(*device, 0.016f);
    device->EndScene();
    device->ClearRecords();
  }
};

void BM_AllWindowsFrame(benchmark::State& state) {
  AllWindows scene;
  int frame = 0;
  benchsupport::RunFramesCountingAllocations(state, [&] { scene.Frame(frame++); });
  scene.device->BeginScene();
  scene.manager->DrawAll(*scene.device, 0.016f);
  scene.device->EndScene();
  state.counters["draws_per_frame"] = double(scene.device->Draws().size());
  state.counters["city_first_row"] = scene.city->Body()->FirstVisible();
}
BENCHMARK(BM_AllWindowsFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Sorting the City List by one column from the header (sort, then every row laid out again).
void BM_SortColumn(benchmark::State& state) {
  AllWindows scene;
  const int column = int(state.range(0));
  for (auto _ : state) scene.city->Body()->SortBy(column);
  state.SetLabel(std::to_string(kCityRows) + " rows");
}
BENCHMARK(BM_SortColumn)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);

}  // namespace
