// The find box over the shipped tables: building the index, and one keystroke's search for
// texts a person types ("c", "cape t", "sao", a miss) over every place and country.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "globe/places/CountryTable.h"
#include "globe/places/PlaceSearch.h"
#include "globe/places/PlaceTable.h"
#include "resources/Pack.h"

namespace {

namespace fs = std::filesystem;

// Loads the place and country tables once, on first use, and lets both benchmarks share them.
// Countries are read before places because the place loader is handed the country table, and the
// index is built last from both. Build indexes those records again into a new object, while
// Keystroke searches the shared index. Both check the loaded flag before their loops and skip the
// run when it is false.
struct Tables {
  places::CountryTable countries;
  std::vector<places::PlaceRecord> places;
  places::PlaceSearch search;
  bool ok = false;

  Tables() {
    CPack pack;
    const fs::path data = fs::path(VELDARIS_SOURCE_DIR) / "data" / "pack.dat";
    // Returning here leaves ok false and the tables empty.
    if (!pack.Open(data.string().c_str())) return;
    std::vector<unsigned char> bytes;
    if (pack.ReadWhole("pack\\country.bin", &bytes)) countries.Load(bytes.data(), bytes.size());
    if (pack.ReadWhole("pack\\site.bin", &bytes))
      places::LoadPlaces(bytes.data(), bytes.size(), 1e-3f, &countries, &places);
    search.Build(places, countries);
    // A nearly empty table would give flattering times, so 1000 places or fewer count as missing
    // data.
    ok = places.size() > 1000;
  }
};

Tables& TheTables() {
  static Tables* tables = new Tables;  // kept to the end of the process
  return *tables;
}

void Build(benchmark::State& state) {
  Tables& t = TheTables();
  if (!t.ok) return state.SkipWithError("no data/pack.dat");
  for (auto _ : state) {
    // A new index each pass measures a full build, its destruction included, and leaves the shared
    // one untouched.
    places::PlaceSearch search;
    search.Build(t.places, t.countries);
    benchmark::DoNotOptimize(search.Size());
  }
  state.counters["entries"] = double(t.search.Size());
}
BENCHMARK(Build)->Unit(benchmark::kMillisecond);

void Keystroke(benchmark::State& state, const std::string& text) {
  Tables& t = TheTables();
  if (!t.ok) return state.SkipWithError("no data/pack.dat");
  size_t hits = 0;
  for (auto _ : state) {
    // Assigned, not summed, so the counter shows the matches of one search however many iterations
    // run.
    hits = t.search.Find(text).size();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = double(hits);
  state.counters["entries"] = double(t.search.Size());
}
BENCHMARK_CAPTURE(Keystroke, c, std::string("c"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, cape_t, std::string("cape t"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, sao, std::string("sao"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, zurich, std::string("zurich"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Keystroke, miss, std::string("qqxz"))->Unit(benchmark::kMicrosecond);

}  // namespace
