/*
 * Folds names to plain lower-case text, ranks them by population and finds them by substring.
 * Build does the costly work once: it folds each name, sorts, and packs the results into one
 * string with an offset and length per entry. Find folds the typed text with the same function, so
 * a plain byte comparison is enough, and walks the entries in rank order, which means hits come
 * out already sorted.
 */
#include "globe/places/PlaceSearch.h"

#include <algorithm>
#include <array>

namespace places {

namespace {

// Windows-1252 bytes 0x80..0xFF as folded text; empty keeps the byte.
constexpr std::array<const char*, 128> MakeHighFolds() {
  std::array<const char*, 128> f{};
  // FoldName reads the first character of each entry, so no pointer may stay null.
  for (auto& s : f) s = "";
  auto set = [&f](int byte, const char* to) { f[size_t(byte - 0x80)] = to; };
  set(0x83, "f");
  set(0x8A, "s"), set(0x9A, "s");
  set(0x8C, "oe"), set(0x9C, "oe");
  set(0x8E, "z"), set(0x9E, "z");
  set(0x9F, "y");
  set(0x91, "'"), set(0x92, "'");
  set(0x96, "-"), set(0x97, "-");
  // The capitals from 0xC0 and the small letters from 0xE0 share one layout, so one pass serves
  // both: offset 7 is 0xC7 and 0xE7, both "c". Offset 23 holds the multiplication and division
  // signs and is left unfolded; offset 31 differs between the blocks and is set after the loop.
  for (int b : {0xC0, 0xE0}) {
    for (int i = 0; i < 6; ++i) set(b + i, "a");
    set(b + 6, "ae");
    set(b + 7, "c");
    for (int i = 8; i < 12; ++i) set(b + i, "e");
    for (int i = 12; i < 16; ++i) set(b + i, "i");
    set(b + 16, "d");
    set(b + 17, "n");
    for (int i = 18; i < 23; ++i) set(b + i, "o");
    set(b + 24, "o");
    for (int i = 25; i < 29; ++i) set(b + i, "u");
    set(b + 29, "y");
    set(b + 30, "th");
  }
  set(0xDF, "ss");
  set(0xFF, "y");
  return f;
}

constexpr std::array<const char*, 128> kHighFolds = MakeHighFolds();

}  // namespace

std::string FoldName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative and miss both the range test and
    // the table index.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z')
      out += char(c - 'A' + 'a');
    else if (c >= 0x80 && *kHighFolds[c - 0x80])
      out += kHighFolds[c - 0x80];
    else
      out += ch;
  }
  return out;
}

void PlaceSearch::Build(const std::vector<PlaceRecord>& places, const CountryTable& countries) {
  struct Ranked {
    double population;
    Hit hit;
    std::string folded;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(places.size() + size_t(countries.Count()));
  for (int c = 1; c < countries.Count(); ++c) {
    const CountryRecord& r = countries[c];
    if (r.name[0]) ranked.push_back({double(r.population), {0, c}, FoldName(r.name)});
  }
  for (size_t p = 1; p < places.size(); ++p) {
    const PlaceRecord& r = places[p];
    if (r.name[0]) ranked.push_back({double(r.population), {int(p), r.country}, FoldName(r.name)});
  }
  // Stable: countries were added first, so they stay above places of the same population.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return a.population > b.population; });
  // Emptied first, so that Build can be called again with new tables.
  entries_.clear();
  names_.clear();
  entries_.reserve(ranked.size());
  for (const Ranked& r : ranked) {
    // The offset is taken before the name is appended: "oslo" then "rome" gives offsets 0 and 4.
    // With no separator between names, a search must stay inside one entry's slice or it could
    // match across two names.
    entries_.push_back({uint32_t(names_.size()), uint32_t(r.folded.size()), r.hit});
    names_ += r.folded;
  }
}

std::vector<PlaceSearch::Hit> PlaceSearch::Find(std::string_view text) const {
  const std::string key = FoldName(text);
  std::vector<Hit> starting, containing;
  // An empty key would be found at position 0 of every name.
  if (key.empty()) return starting;
  const std::string_view names(names_);
  for (const Entry& e : entries_) {
    if (e.length < key.size()) continue;
    const std::string_view name = names.substr(e.offset, e.length);
    const size_t at = name.find(key);
    if (at == 0) {
      starting.push_back(e.hit);
      // Entries come in rank order, so once eight names start with the key no later entry can
      // displace them, and the containing ones are not needed.
      if (starting.size() == size_t(kMaxResults)) break;
    } else if (at != std::string_view::npos && containing.size() < size_t(kMaxResults)) {
      containing.push_back(e.hit);
    }
  }
  // Containing names only fill the room left: 3 starting and 8 containing names give 3 + 5.
  for (const Hit& h : containing) {
    if (starting.size() == size_t(kMaxResults)) break;
    starting.push_back(h);
  }
  return starting;
}

}  // namespace places
