// Feeds arbitrary bytes to the readers of the data files: the first byte picks the reader.
#include "Cp1252.h"
#include "GridFiles.h"
#include "Outlines.h"
#include "PlaneRle.h"
#include "Pn2.h"
#include "Tables.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace geodata;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  try {
    switch (data[0] % 8) {
      case 0:
        ParsePn2(bytes);
        break;
      case 1: {
        // Arc records, then zones text over them.
        size_t half = bytes.size() / 2;
        auto recs = ParseArcFile(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(half)));
        auto zones = ParseZones(std::string(bytes.begin() + static_cast<long>(half), bytes.end()), recs);
        FindZone(zones, recs, 100, -100);
        break;
      }
      case 2:
        ParseSiteFile(bytes);
        break;
      case 3:
        ParseCountryFile(bytes);
        break;
      case 4: {
        TiledGrid t;
        if (t.parse(bytes)) {
          std::vector<int16_t> tile;
          for (int l = 0; l < kTileLevels; ++l) t.readTile(l, 0, 0, tile);
          t.sample(0, 0);
        }
        break;
      }
      case 5:
        PlaneRleDecode(bytes.data(), bytes.size(), kTileBytes);
        break;
      case 6:
        DecodeRawGrid(bytes);
        break;
      default:
        Utf8ToCp1252(std::string(bytes.begin(), bytes.end()));
        break;
    }
  } catch (const std::runtime_error&) {
    // Rejecting damaged input is the expected outcome.
  }
  return 0;
}
