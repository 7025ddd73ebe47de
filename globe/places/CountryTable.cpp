/*
 * Reads the country file into fixed-size records and finds them again by name. Each complete file
 * record passes through FindOrAdd, which searches with Lookup and appends only when nothing
 * matches, so a name already stored is reused and its values are overwritten. The resulting index
 * is what other tables keep to refer to a country, with 0 as the answer for none.
 */
#include "globe/places/CountryTable.h"

#include <cctype>
#include <cstring>

#include "platform/base/ByteOrder.h"

namespace places {

bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

CountryTable::CountryTable() { records_.resize(1); }

int CountryTable::Lookup(const char* name) const {
  for (size_t i = 1; i < records_.size(); ++i)
    if (SameName(records_[i].name, name)) return int(i);
  return 0;
}

int CountryTable::FindOrAdd(const char* name) {
  if (const int found = Lookup(name)) return found;
  // The limit counts the empty entry 0, so 499 countries fit. Appending can move the records, so a
  // reference taken before this call must not be used after it.
  if (records_.size() >= size_t(kCapacity)) return 0;
  records_.emplace_back();
  CopyName(records_.back().name, name);
  return int(records_.size() - 1);
}

void CountryTable::Load(const unsigned char* data, size_t size) {
  records_.assign(1, CountryRecord{});
  if (!data || size < 4) return;
  const int32_t count = int32_t(base::Le32(data));
  size_t pos = 4;
  // A zero-ended string at pos; false when the data ends first.
  auto text = [&](const char** out, size_t* length) {
    // The search is bounded by the bytes left; at pos == size it examines nothing and fails.
    const void* end = std::memchr(data + pos, 0, size - pos);
    if (!end) return false;
    *out = reinterpret_cast<const char*>(data + pos);
    *length = size_t(static_cast<const unsigned char*>(end) - (data + pos));
    pos += *length + 1;
    return true;
  };
  for (int32_t i = 0; i < count && pos < size; ++i) {
    const char *name, *capital, *background, *overview;
    size_t nameLength, capitalLength, backgroundLength, overviewLength;
    if (!text(&name, &nameLength) || !text(&capital, &capitalLength) || !text(&background, &backgroundLength) ||
        !text(&overview, &overviewLength) || size - pos < 20)
      return;
    float values[5];
    for (float& v : values) {
      v = base::LeF32(data + pos);
      pos += 4;
    }
    const int index = FindOrAdd(name);
    // A full table skips only new names; later records that match an entry still update it.
    if (!index) continue;
    CountryRecord& r = records_[size_t(index)];
    CopyName(r.capital, capital, capitalLength);
    r.background.assign(background, backgroundLength);
    r.overview.assign(overview, overviewLength);
    r.population = values[0];
    r.areaTotal = values[1];
    r.areaLand = values[2];
    // The file keeps the latitude first.
    r.latitude = values[3];
    r.longitude = values[4];
  }
}

}  // namespace places
