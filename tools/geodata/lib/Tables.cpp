/*
 * Reads both tables record by record through a ByteReader. Counts are checked against the data
 * size before their loops start, so a damaged count cannot cause a huge loop. Running out of data
 * shows in the reader's failed state, which is turned into an exception.
 */
#include "Tables.h"

#include "Bytes.h"

#include <stdexcept>

namespace geodata {

SiteFile ParseSiteFile(const std::vector<uint8_t>& bytes) {
  ByteReader r(bytes);
  SiteFile f;
  f.groupCount = r.i32();
  f.placeCount = r.i32();
  while (!r.failed() && r.remaining() > 0) {
    if (bytes[r.pos()] == 0) break;  // end marker
    SiteGroup g;
    g.country = r.cstr();
    int32_t n = r.i32();
    // A place takes at least 12 bytes: 1 for the end of an empty name, 1 for kind, 6 for three
    // shorts and 4 for the population.
    if (n < 0 || static_cast<size_t>(n) > r.remaining() / 12) throw std::runtime_error("site: bad place count");
    for (int32_t k = 0; k < n; ++k) {
      SitePlace p;
      p.name = r.cstr();
      p.kind = r.u8();
      p.lat = r.i16();
      p.lon = r.i16();
      p.altitude = r.i16();
      p.population = r.i32();
      g.places.push_back(std::move(p));
    }
    f.groups.push_back(std::move(g));
  }
  if (r.failed()) throw std::runtime_error("site: truncated");
  return f;
}

std::vector<CountryEntry> ParseCountryFile(const std::vector<uint8_t>& bytes) {
  ByteReader r(bytes);
  int32_t n = r.i32();
  // The smallest entry has four string terminators and five floats, 4 + 20 = 24 bytes.
  if (n < 0 || static_cast<size_t>(n) > bytes.size() / 24) throw std::runtime_error("country: bad count");
  std::vector<CountryEntry> out;
  for (int32_t k = 0; k < n; ++k) {
    CountryEntry c;
    c.name = r.cstr();
    c.capital = r.cstr();
    c.background = r.cstr();
    c.overview = r.cstr();
    c.population = r.f32();
    c.areaTotal = r.f32();
    c.areaLand = r.f32();
    c.lat = r.f32();
    c.lon = r.f32();
    if (r.failed()) throw std::runtime_error("country: truncated");
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace geodata
