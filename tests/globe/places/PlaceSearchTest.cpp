/*
 * Checks name folding, the ranked name search and the keyboard handling of the finder built on it.
 * The fixture fills a country table and a place list and then calls Build, after which Find
 * returns pairs of place and country index. Index 0 is kept free in both tables, so a hit with
 * place 0 means the country itself. The finder test drives a PlaceFinder over the same search, so
 * its choices depend on the fixture's names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "globe/places/FindBox.h"
#include "globe/places/PlaceSearch.h"

namespace {

using places::PlaceSearch;
using Hit = PlaceSearch::Hit;

// The inputs are Windows-1252 bytes. Some literals are split because a hex escape takes in all the
// hex digits that follow: "\xDF" joined to "e" would be read as one escape. Folding may lengthen a
// name, as sharp s gives "ss" and the AE ligature gives "ae".
TEST(FoldName, DropsCaseAndAccentsOfWindows1252) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"S\xE3o Paulo", "sao paulo"},
      {"Z\xFCrich", "zurich"},
      {"\xC5LESUND", "alesund"},
      {"Stra\xDF"
       "e",
       "strasse"},
      {"\xC6r\xF8"
       "sk\xF8"
       "bing",
       "aeroskobing"},
      {"\x8Aibenik \x8E"
       "ab\x9Cuf",
       "sibenik zaboeuf"},
      {"M\xE9xico D.F.", "mexico d.f."},
      {"Cape Town", "cape town"},
      {"\xD7 \xF7 ?", "\xD7 \xF7 ?"},  // not letters: kept
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(places::FoldName(c.text), c.folded);
  }
}

// Countries 1 Brazil, 2 Switzerland, 3 South Africa, 4 Capeland (as populous as Cape Town);
// places 1.. with their populations.
class PlaceSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, population] :
         {std::pair{"Brazil", 200e6f}, {"Switzerland", 8e6f}, {"South Africa", 50e6f}, {"Capeland", 3400000.0f}}) {
      const int c = countries.FindOrAdd(name);
      countries[c].population = population;
    }
    // Takes up index 0, so the first Add gets index 1 and the numbers in the expected hits match
    // the order of the Add calls.
    places.resize(1);
    Add("S\xE3o Paulo", 12000000, 1);
    Add("Sao Jose", 600000, 1);
    Add("Z\xFCrich", 400000, 2);
    Add("Cape Town", 3400000, 3);
    Add("Capelle", 30000, 3);
    Add("Escape Point", 10, 3);
    Add("Winterthur", 100000, 2);
    Add("Greater Cape", 90000, 3);
    // Must come after the last Add, since the search is built from the finished tables.
    search.Build(places, countries);
  }
  void Add(const char* name, int population, int country) {
    places::PlaceRecord p;
    places::CopyName(p.name, name);
    p.population = population;
    p.country = country;
    places.push_back(p);
  }
  places::CountryTable countries;
  std::vector<places::PlaceRecord> places;
  PlaceSearch search;
};

TEST_F(PlaceSearchTest, StartingFirstThenContainingEachByPopulation) {
  const struct {
    const char* text;
    std::vector<Hit> hits;
  } cases[] = {
      {"sao", {{1, 1}, {2, 1}}},
      {"S\xC3O", {{1, 1}, {2, 1}}},  // accented query
      {"zurich", {{3, 2}}},
      {"z\xFC", {{3, 2}}},
      {"cape t", {{4, 3}}},
      // Starting: the country above the place of the same population, then Capelle; containing:
      // Greater Cape before Escape Point.
      {"cape", {{0, 4}, {4, 3}, {5, 3}, {8, 3}, {6, 3}}},
      {"land", {{0, 2}, {0, 4}}},
      {"bra", {{0, 1}}},
      {"thur", {{7, 2}}},
      {"xyz", {}},
      {"", {}},
      {"capetown", {}},
  };
  // The query is folded like the names, but spaces still count: "cape t" finds Cape Town while
  // "capetown" finds nothing. For "land", Switzerland with 8 million comes before Capeland with
  // 3.4 million.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(search.Find(c.text), c.hits);
  }
}

TEST_F(PlaceSearchTest, AtMostEightAndStartingFillsFirst) {
  places::CountryTable none;
  // One blank entry at index 0, so Bala0..11 get indices 1 to 12 and Alba0..11 get 13 to 24.
  std::vector<places::PlaceRecord> many(1);
  // Twelve places that contain "a" after their start (Bala0..11), then twelve less populous
  // ones that start with it (Alba0..11).
  for (int i = 0; i < 12; ++i) {
    places::PlaceRecord p;
    places::CopyName(p.name, ("Bala" + std::to_string(i)).c_str());
    p.population = 1000000 + i;
    many.push_back(p);
  }
  for (int i = 0; i < 12; ++i) {
    places::PlaceRecord p;
    places::CopyName(p.name, ("Alba" + std::to_string(i)).c_str());
    p.population = 100 + i;
    many.push_back(p);
  }
  PlaceSearch big;
  big.Build(many, none);
  const std::vector<Hit> hits = big.Find("a");
  ASSERT_EQ(hits.size(), size_t(PlaceSearch::kMaxResults));
  // The eight hits run from index 24 down to 17, Alba11 to Alba4. No Bala appears although each
  // has about a million people, because a match at the start outranks population.
  for (int i = 0; i < PlaceSearch::kMaxResults; ++i) EXPECT_EQ(hits[size_t(i)].place, 24 - i);  // Alba11 down
  // Fewer than eight: all starting ones by population, then the containing ones.
  EXPECT_EQ(big.Find("alba1"), (std::vector<Hit>{{24, 0}, {23, 0}, {14, 0}}));
  // Neither name starts with "a11", so population decides: Bala11 has 1000011 and Alba11 has 111.
  EXPECT_EQ(big.Find("a11"), (std::vector<Hit>{{12, 0}, {24, 0}}));
}

TEST_F(PlaceSearchTest, FinderKeys) {
  using Action = places::PlaceFinder::Action;
  places::PlaceFinder finder(&search);
  const auto key = [](uint32_t vk) { return os::KeyDownInput(vk); };
  const struct {
    const char* what;
    os::InputMessage input;
    Action action;
    const char* text;
    int choice;
  } steps[] = {
      {"Enter with nothing found", key(os::VK_RETURN), Action::None, "", -1},
      {"Backspace on nothing", key(os::VK_BACK), Action::None, "", -1},
      {"type c", os::CharInput('c'), Action::Changed, "c", 0},
      {"type a", os::CharInput('a'), Action::Changed, "ca", 0},
      {"Ctrl+F's character is not text", os::CharInput(0x06), Action::None, "ca", 0},
      {"Up at the top stays", key(os::VK_UP), Action::None, "ca", 0},
      {"Down", key(os::VK_DOWN), Action::Changed, "ca", 1},
      {"Down", key(os::VK_DOWN), Action::Changed, "ca", 2},
      {"a letter key itself types nothing", key('P'), Action::None, "ca", 2},
      {"type p: the choice goes back to the top", os::CharInput('p'), Action::Changed, "cap", 0},
      {"Backspace", key(os::VK_BACK), Action::Changed, "ca", 0},
      {"Enter chooses", key(os::VK_RETURN), Action::Choose, "ca", 0},
      {"Escape closes", key(os::VK_ESCAPE), Action::Close, "ca", 0},
  };
  // The steps share one finder and each builds on the state left by the one before, so their order
  // matters. Text comes from character inputs, while key-down inputs move, erase, choose or close.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(finder.Input(s.input), s.action);
    EXPECT_EQ(finder.Text(), s.text);
    EXPECT_EQ(finder.Choice(), s.choice);
  }
  // Down stops at the last hit.
  finder.Clear();
  for (char c : std::string("sao")) finder.Input(os::CharInput(uint8_t(c)));
  for (int i = 0; i < 5; ++i) finder.Input(key(os::VK_DOWN));
  // "sao" has two hits, so the choices are 0 and 1 and the remaining Downs have no effect.
  EXPECT_EQ(finder.Choice(), 1);
  // The text has a limit.
  finder.Clear();
  for (size_t i = 0; i < places::PlaceFinder::kMaxText + 5; ++i) finder.Input(os::CharInput('x'));
  EXPECT_EQ(finder.Text().size(), places::PlaceFinder::kMaxText);
}

}  // namespace
