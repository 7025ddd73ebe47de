#pragma once
// Finding places and countries by name as the user types: names that start with the text
// first, then names that contain it, each group by population (a country before a place of
// the same population). Matching ignores case and accents of the tables' single-byte text
// (Windows-1252), so "sao" finds "São Paulo" and "zurich" finds "Zürich".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "globe/places/CountryTable.h"
#include "globe/places/PlaceTable.h"

namespace places {

// Lower-case ASCII form of a Windows-1252 text: accented letters lose their accents, ligatures
// and sharp s are spelt out ("Æ" -> "ae", "ß" -> "ss"); other bytes stay as they are.
std::string FoldName(std::string_view text);

class PlaceSearch {
 public:
  static constexpr int kMaxResults = 8;

  struct Hit {
    int place = 0;    // place table index; 0 for a country
    int country = 0;  // the country, or the place's country
    bool operator==(const Hit&) const = default;
  };

  // Indexes places 1.. and countries 1.. (entry 0 of both tables is empty).
  void Build(const std::vector<PlaceRecord>& places, const CountryTable& countries);
  // Up to kMaxResults hits for `text` (Windows-1252); none for a text that folds to nothing.
  std::vector<Hit> Find(std::string_view text) const;
  int Size() const { return int(entries_.size()); }

 private:
  struct Entry {
    uint32_t offset = 0;  // the folded name in names_
    uint32_t length = 0;
    Hit hit;
  };
  std::vector<Entry> entries_;  // ranked: population down, a country before a place
  std::string names_;           // folded names, back to back
};

}  // namespace places
