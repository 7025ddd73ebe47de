#pragma once
// The country table of "pack\country.bin": names, capitals, areas, population, the camera's
// centre and two background texts per country. Entry 0 is empty; countries start at 1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace places {

struct CountryRecord {
  char name[128] = {};
  char capital[128] = {};
  std::string background;
  std::string overview;
  int32_t capitalPlace = 0;  // index in the place table, 0 = none
  int32_t outline = 0;       // node of the outline tree, 0 = none
  float population = 0;
  float areaTotal = 0;  // km2
  float areaLand = 0;   // km2
  float longitude = 0;  // centre for the camera, radians
  float latitude = 0;
};

class CountryTable {
 public:
  static constexpr int kCapacity = 500;

  CountryTable();
  // Replaces the table with the records of a country file (entry 0 only when it is empty or
  // damaged; the records read before damage stay).
  void Load(const unsigned char* data, size_t size);

  // First entry whose name matches without regard to case, 0 for none.
  int Lookup(const char* name) const;
  // The matching entry, or a new empty one with that name; 0 when the table is full.
  int FindOrAdd(const char* name);

  int Count() const { return int(records_.size()); }
  bool Valid(int index) const { return index >= 1 && index < Count(); }
  const CountryRecord& operator[](int index) const { return records_[size_t(index)]; }
  CountryRecord& operator[](int index) { return records_[size_t(index)]; }

 private:
  std::vector<CountryRecord> records_;
};

// Copies a zero-ended name into a fixed field, cut to fit.
template <size_t N>
void CopyName(char (&field)[N], const char* text, size_t length = SIZE_MAX) {
  size_t n = 0;
  while (n + 1 < N && n < length && text[n]) {
    field[n] = text[n];
    ++n;
  }
  field[n] = 0;
}

// Case-insensitive equality of two zero-ended strings (single-byte text).
bool SameName(const char* a, const char* b);

}  // namespace places
