// The globe's data files from arbitrary bytes, through the readers the globe calls at start and
// the services that use what they read. The first byte picks the file (0 country.bin, 1 site.bin,
// 2 CARTE.BIN2, 3 CARTE.ZONES); the rest is its contents. The other files are the real ones from
// pack.dat, read in the globe's order (countries, places, borders, zones).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "globe/borders/CBorders.h"
#include "globe/places/BorderOutlines.h"
#include "globe/places/CountryTable.h"
#include "globe/places/OutlineTree.h"
#include "globe/places/PlaceSearch.h"
#include "globe/places/PlaceTable.h"
#include "platform/gfx/RecordingDevice.h"
#include "resources/Pack.h"

namespace {

constexpr float kAltitudeScale = 100 * 1e-5f;  // the shipped amplification

struct RealData {
  std::vector<unsigned char> country, site, borders, zones;
  places::CountryTable countries;  // country.bin with site.bin's countries added
  globe::CBorders outlines;        // CARTE.BIN2

  RealData() {
    const char* dir = std::getenv("VELDARIS_FUZZ_DATA");
    const std::string pack = std::string(dir ? dir : VELDARIS_DATA_DIR) + "/pack.dat";
    CPack archive;
    if (!archive.Open(pack.c_str()))
      std::fprintf(stderr, "globe_data_fuzz: no %s: the other files are empty\n", pack.c_str());
    archive.ReadWhole("pack\\country.bin", &country);
    archive.ReadWhole("pack\\site.bin", &site);
    archive.ReadWhole("pack\\CARTE.BIN2", &borders);
    archive.ReadWhole("pack\\CARTE.ZONES", &zones);
    countries.Load(country.data(), country.size());
    std::vector<places::PlaceRecord> placeTable;
    places::LoadPlaces(site.data(), site.size(), kAltitudeScale, &countries, &placeTable);
    outlines.LoadBytes(borders.data(), borders.size(), nullptr);
  }
};

const RealData& Real() {
  static const RealData* real = new RealData;
  return *real;
}

gfx::RecordingDevice& Device() {
  static gfx::RecordingDevice* device = [] {
    gfx::PresentParameters params;
    params.backBufferWidth = 640;
    params.backBufferHeight = 480;
    auto* d = new gfx::RecordingDevice(params, gfx::DeviceCaps{}, 32u << 20,
                                       gfx::DisplayMode{640, 480, 60, gfx::Format::X8R8G8B8});
    d->SetRecordVertexData(false);
    return d;
  }();
  return *device;
}

// What the place layer asks of the outlines: countries under points across the world.
void LookUpCountries(const places::OutlineTree& tree, const places::CountryTable& countries) {
  for (int32_t lat = -9000; lat <= 9000; lat += 1500)
    for (int32_t lon = -18000; lon <= 18000; lon += 1500) {
      const places::OutlineTree::Hit hit = tree.Lookup(lon, lat);
      if (hit.node != 0 && (hit.node < 1 || hit.node > tree.Count())) __builtin_trap();
      if (hit.country != 0 && !countries.Valid(hit.country)) __builtin_trap();
    }
}

void UsePlaces(const std::vector<places::PlaceRecord>& placeTable, const places::CountryTable& countries) {
  places::PlaceGrid grid;
  grid.Build(placeTable);
  for (int index : grid.Visible())
    for (int32_t p : grid.ByIndex(index).places)
      if (p < 1 || size_t(p) >= placeTable.size()) __builtin_trap();
  places::PlaceSearch search;
  search.Build(placeTable, countries);
  for (const char* text : {"a", "sao", "new y", "\xe9"})
    for (const places::PlaceSearch::Hit& hit : search.Find(text))
      if (size_t(hit.place) >= placeTable.size() || (hit.country && !countries.Valid(hit.country))) __builtin_trap();
}

void UseBorders(const globe::CBorders& borders) {
  for (int i = 0; i < borders.RecordCount(); i += 1 + borders.RecordCount() / 64) {
    const int records[2] = {i, borders.RecordCount() - 1 - i};
    const globe::CBorders::Box box = borders.BoundingBox(2, records);
    borders.Inside(box.minX / 2 + box.maxX / 2, box.minY / 2 + box.maxY / 2, 2, records, box);
  }
  const int unknown[3] = {-1, borders.RecordCount(), 1 << 30};
  borders.Inside(0, 0, 3, unknown, globe::CBorders::Box{});
  borders.DrawOverlay(&Device());
  borders.DrawRecords(&Device(), 3, unknown);
  Device().ClearRecords();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const RealData& real = Real();
  const int file = data[0] & 3;
  const unsigned char* bytes = data + 1;
  const size_t length = size - 1;

  switch (file) {
    case 0: {  // country.bin, then what follows it at start
      places::CountryTable countries;
      countries.Load(bytes, length);
      std::vector<places::PlaceRecord> placeTable;
      places::LoadPlaces(real.site.data(), real.site.size(), kAltitudeScale, &countries, &placeTable);
      UsePlaces(placeTable, countries);
      places::BorderOutlines shapes(real.outlines);
      places::OutlineTree tree;
      tree.Load(reinterpret_cast<const char*>(real.zones.data()), real.zones.size(), &countries, &shapes);
      LookUpCountries(tree, countries);
      break;
    }
    case 1: {  // site.bin
      places::CountryTable countries;
      countries.Load(real.country.data(), real.country.size());
      std::vector<places::PlaceRecord> placeTable;
      places::LoadPlaces(bytes, length, kAltitudeScale, &countries, &placeTable);
      if (placeTable.empty()) __builtin_trap();  // entry 0 is always there
      UsePlaces(placeTable, countries);
      break;
    }
    case 2: {  // CARTE.BIN2, with the real zones over it
      globe::CBorders borders;
      borders.LoadBytes(bytes, length, nullptr);
      UseBorders(borders);
      places::CountryTable countries = real.countries;
      places::BorderOutlines shapes(borders);
      places::OutlineTree tree;
      tree.Load(reinterpret_cast<const char*>(real.zones.data()), real.zones.size(), &countries, &shapes);
      LookUpCountries(tree, countries);
      break;
    }
    case 3: {  // CARTE.ZONES over the real borders
      places::CountryTable countries = real.countries;
      places::BorderOutlines shapes(real.outlines);
      places::OutlineTree tree;
      tree.Load(reinterpret_cast<const char*>(bytes), length, &countries, &shapes);
      LookUpCountries(tree, countries);
      break;
    }
  }
  return 0;
}
