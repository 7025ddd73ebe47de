#pragma once
// Made-up but plausible place tables for the list window tests, screenshots and benchmark:
// city names from syllables (with repeats and mixed case), countries, coordinates, signed
// altitudes around sea level and populations with ties.
#include <cstdio>
#include <memory>

#include "widgets/TableModel.h"

namespace listtest {

// Fields: 0 load position, 1 position, 2 city, 3 country, 4 longitude, 5 latitude, 6 altitude,
// 7 population (the City List's columns).
inline std::unique_ptr<TableModel> MakePlaceTable(int rows, uint32_t seed) {
  static const uint8_t kTypes[] = {1, 1, 4, 4, 2, 2, 3, 1};
  static const char* const kFirst[] = {"Ash", "Bren", "Cal", "Dun", "El",  "Fen", "Gar", "Hol", "Ir",  "Kel",
                                       "Lor", "Mar",  "Nor", "Ost", "Pel", "Rav", "Sel", "Tor", "Val", "Wes"};
  static const char* const kLast[] = {"ford",  "moor",  "bury", "dale", "wick", "haven", "stead",
                                      "mouth", "field", "gate", "ton",  "by",   "port",  "mere"};
  static const char* const kCountries[] = {"Aldoria", "Belmark", "Corvania", "Dravia", "Estmere",       "Feroe",
                                           "Galdan",  "Hestria", "Isolde",   "Jarvik", "Kestrel Isles", "Lunmark"};
  auto model = std::make_unique<TableModel>();
  model->Reset(8, kTypes, rows, size_t(rows) * 40 + 64);
  uint32_t state = seed;
  auto next = [&state] { return (state = state * 214013u + 2531011u) >> 16 & 0x7FFF; };
  char name[40];
  for (int i = 0; i < rows; ++i) {
    const int r = model->AddRecord();
    if (i == 0) {
      std::snprintf(name, sizeof name, "ashford");  // lower case among the capitals
    } else if (i == 1) {
      std::snprintf(name, sizeof name, "Brenmoor");
    } else {
      std::snprintf(name, sizeof name, "%s%s", kFirst[next() % 20], kLast[next() % 14]);
    }
    model->SetText(r, 2, name);
    model->SetText(r, 3, kCountries[next() % 12]);
    model->SetF32(r, 4, float(int(next() % 36000) - 18000) * 0.01f);
    model->SetF32(r, 5, float(int(next() % 15000) - 6000) * 0.01f);
    model->SetI32(r, 6, int(next() % 3000) - 400);
    model->SetU32(r, 7, (next() % 50) * 1000u + (next() % 4 == 0 ? 3000000u : 0u));
  }
  return model;
}

}  // namespace listtest
