// Every window open on the recording device: a City-like list of 32,000 rows, a Country-like
// list, a text window, the tool bar and the colour popup. Goals: update + draw well under 1 ms
// of CPU per frame, no heap allocation per frame once running, and sorting 32,000 rows by any
// column under 20 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ListTestData.h"
#include "WidgetTestScene.h"
#include "widgets/CButtonArry.h"
#include "widgets/CButtonList.h"
#include "widgets/ChangeColorList.h"
#include "widgets/TextList.h"

namespace {

std::atomic<uint64_t>& Allocations() {
  static std::atomic<uint64_t> count{0};
  return count;
}

}  // namespace

// Counting allocations in this executable: every operator new goes through these two. GCC
// takes malloc/free inside replaced operators for a mismatch, which they are not.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  Allocations().fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kCityRows = 32000;

struct AllWindows : widgettest::Scene {
  CButtonList* city = nullptr;
  CButtonList* country = nullptr;
  TextList* text = nullptr;

  AllWindows() {
    device->SetRecordVertexData(false);
    auto bar = std::make_unique<CButtonArry>(manager.get());
    bar->Create(1, 3.0f, 2.25f, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
    bar->PlaceAt(-14, 10, 30);
    manager->Add(std::move(bar));
    city = AddList(260, kCityRows, -12, 11, 40);
    country = AddList(262, 250, 0, 11, 45);
    static const char* const kCaptions[] = {"Rank",     "City",     "Country",   "Longitude",
                                            "Latitude", "Altitude", "Population"};
    city->SetTitle("City List");
    city->SetHeader(kCaptions, 7);
    country->SetTitle("Country List");
    country->SetHeader(kCaptions, 7);
    auto t = std::make_unique<TextList>(manager.get());
    t->Create(1, 20, 27, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
    t->SetId(263);
    t->PlaceAt(-5, 0, 50);
    std::string words;
    for (int i = 0; i < 3000; ++i) words += (i % 11 == 10) ? "paragraph\r\n" : "lorem ipsum ";
    t->SetTitle("Aldoria");
    t->SetData(words.c_str(), 1, true);
    text = t.get();
    manager->Add(std::move(t));
    // The popup on a body column of the City List.
    uint32_t* colours[4] = {city->Body()->UpperColour(3), city->Body()->LowerColour(3), city->Body()->TextColour(3),
                            nullptr};
    manager->OpenColourPopup(colours, 3, city);
    // Scroll the big list somewhere in the middle.
    city->Body()->Scroll(0, 1500000, true);
    // Let the windows settle where they were placed.
    for (int i = 0; i < 200; ++i) Frame(i);
  }

  CButtonList* AddList(int id, int rows, float x, float y, float z) {
    auto list = std::make_unique<CButtonList>(manager.get());
    list->Create(1, 25, 35, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
    list->SetId(id);
    list->PlaceAt(x, y, z);
    list->SetTable(listtest::MakePlaceTable(rows, uint32_t(id)));
    CButtonList* raw = list.get();
    manager->Add(std::move(list));
    return raw;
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
  uint64_t frames = 0;
  const uint64_t before = Allocations().load();
  for (auto _ : state) {
    scene.Frame(frame++);
    ++frames;
  }
  const uint64_t allocations = Allocations().load() - before;
  state.counters["allocs_per_frame"] = double(allocations) / double(frames ? frames : 1);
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
