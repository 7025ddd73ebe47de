// The startup playlist for every playlist mode, over a fake directory listing with scripted
// random draws.
#include <gtest/gtest.h>

#include <map>

#include "music/config/StartupPlaylist.h"

namespace {

using music::MusicConfig;
using Strings = std::vector<std::string>;

// Hands out scripted values and counts the draws; running out fails the test.
struct ScriptedRandom {
  std::vector<int> values;
  size_t used = 0;
  int operator()() {
    if (used >= values.size()) {
      ADD_FAILURE() << "more random draws than scripted";
      return 0;
    }
    return values[used++];
  }
};

struct Case {
  const char* name;
  int mode;
  Strings directories;
  std::vector<int> selected;
  Strings files;
  int maximum;
  bool randomize;
  std::vector<int> randoms;  // all of them must be drawn
  Strings expected;
};

// Each directory "dN" holds dN/a.mp3 and dN/b.mp3; "gone" holds nothing.
Strings Listing(const std::string& dir) {
  if (dir == "gone") return {};
  return {dir + "/a.mp3", dir + "/b.mp3"};
}

Strings Build(const Case& c, ScriptedRandom* random, Strings* listed) {
  MusicConfig config;
  config.playlistMode = c.mode;
  config.maximumFiles = c.maximum;
  config.randomize = c.randomize ? 1 : 0;
  for (size_t i = 0; i < c.selected.size(); ++i) config.selected[i] = c.selected[i];
  for (const std::string& d : c.directories) config.directories.Add(d);
  for (const std::string& f : c.files) config.files.Add(f);
  music::PlaylistSources sources;
  sources.listMp3Files = [listed](const std::string& dir) {
    listed->push_back(dir);
    return Listing(dir);
  };
  sources.random = [random] { return (*random)(); };
  return music::BuildStartupPlaylist(config, sources);
}

TEST(StartupPlaylist, EveryModeChoosesItsDirectoriesAndFiles) {
  const Strings five = {"d0", "d1", "d2", "d3", "d4"};
  const Strings files = {"f1.mp3", "f2.mp3"};
  const Case cases[] = {
      {"file list only", 1, five, {}, files, 99, false, {}, {"f1.mp3", "f2.mp3"}},
      {"selected, in index order, past the end skipped",
       2,
       five,
       {1, 3, 9},
       files,
       99,
       false,
       {},
       {"d1/a.mp3", "d1/b.mp3", "d3/a.mp3", "d3/b.mp3"}},
      {"selected with no selection", 2, five, {}, files, 99, false, {}, {}},
      // position 5 * 16384 / 32768 = 2
      {"one random directory", 3, five, {}, files, 99, false, {16384}, {"d2/a.mp3", "d2/b.mp3"}},
      // positions 5*32767/32768 = 4 of 0..4, then 4*8192/32768 = 1 of {0,1,2,3}
      {"two random directories",
       4,
       five,
       {},
       files,
       99,
       false,
       {32767, 8192},
       {"d4/a.mp3", "d4/b.mp3", "d1/a.mp3", "d1/b.mp3"}},
      // five wanted of three: 3*32767/32768 = 2, then 0 of {0,1}, then the last one
      {"five random directories of three",
       7,
       {"d0", "d1", "d2"},
       {},
       files,
       99,
       false,
       {32767, 0, 0},
       {"d2/a.mp3", "d2/b.mp3", "d0/a.mp3", "d0/b.mp3", "d1/a.mp3", "d1/b.mp3"}},
      // all directories in random order (1 of {0,1}, then 0), then the file list
      {"all files randomly",
       8,
       {"d0", "d1"},
       {},
       files,
       99,
       false,
       {16384, 0},
       {"d1/a.mp3", "d1/b.mp3", "d0/a.mp3", "d0/b.mp3", "f1.mp3", "f2.mp3"}},
      // (6 & 7) + 1 = 7: five random directories of two
      {"random mode draws mode 7",
       0,
       {"d0", "d1"},
       {},
       files,
       99,
       false,
       {6, 0, 0},
       {"d0/a.mp3", "d0/b.mp3", "d1/a.mp3", "d1/b.mp3"}},
      // (32760 & 7) + 1 = 1
      {"random mode draws mode 1", 0, five, {}, files, 99, false, {32760}, {"f1.mp3", "f2.mp3"}},
      {"random mode draws mode 2", 0, five, {4}, files, 99, false, {1}, {"d4/a.mp3", "d4/b.mp3"}},
      {"random directories without directories play the file list", 5, {}, {}, files, 99, false, {}, files},
      {"selected without directories play the file list", 2, {}, {0}, files, 99, false, {}, files},
      {"the same directory twice gives its files twice",
       2,
       {"d0", "d0"},
       {0, 1},
       {},
       99,
       false,
       {},
       {"d0/a.mp3", "d0/b.mp3", "d0/a.mp3", "d0/b.mp3"}},
      {"a missing directory contributes nothing",
       2,
       {"gone", "d1"},
       {0, 1},
       {},
       99,
       false,
       {},
       {"d1/a.mp3", "d1/b.mp3"}},
      {"files missing on disk stay in the list", 1, {}, {}, {"/nowhere/x.mp3"}, 99, false, {}, {"/nowhere/x.mp3"}},
      {"maximum 0", 8, {"d0"}, {}, files, 0, false, {0}, {}},
      {"maximum 0 randomised draws nothing more", 1, {}, {}, files, 0, true, {}, {}},
      {"maximum keeps the first entries", 8, {"d0"}, {}, files, 3, false, {0}, {"d0/a.mp3", "d0/b.mp3", "f1.mp3"}},
      {"maximum above the count keeps all", 1, {}, {}, files, 999, false, {}, files},
      // 4 candidates, 2 drawn: 4*32767/32768 = 3, then 3*10923/32768 = 1 of {0,1,2}
      {"randomize draws the maximum without repetition",
       8,
       {"d0"},
       {},
       files,
       2,
       true,
       {0, 32767, 10923},
       {"f2.mp3", "d0/b.mp3"}},
      // all 3 candidates in drawn order: 0 of {0,1,2}, 0 of {1,2}, then 2
      {"randomize with a maximum above the count shuffles all",
       1,
       {},
       {},
       {"f1.mp3", "f2.mp3", "f3.mp3"},
       99,
       true,
       {0, 0, 0},
       {"f1.mp3", "f2.mp3", "f3.mp3"}},
      {"backslashes become slashes",
       2,
       {"C:\\music\\d0"},
       {0},
       {},
       99,
       false,
       {},
       {"C:/music/d0/a.mp3", "C:/music/d0/b.mp3"}},
      {"file list backslashes become slashes", 1, {}, {}, {"C:\\x\\y.mp3"}, 99, false, {}, {"C:/x/y.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRandom random{c.randoms};
    Strings listed;
    EXPECT_EQ(Build(c, &random, &listed), c.expected);
    EXPECT_EQ(random.used, c.randoms.size()) << "random draws";
  }
}

// Directories are listed in the chosen order, and only those chosen are listed.
TEST(StartupPlaylist, ListsOnlyTheChosenDirectoriesInOrder) {
  const Case c{"", 5, {"d0", "d1", "d2", "d3"}, {}, {}, 99, false, {0, 32767, 0}, {}};
  ScriptedRandom random{c.randoms};
  Strings listed;
  Build(c, &random, &listed);
  EXPECT_EQ(listed, (Strings{"d0", "d3", "d1"}));
}

// With 5000 directories or more the list is not used: the file list plays.
TEST(StartupPlaylist, FiveThousandDirectoriesPlayTheFileList) {
  for (int count : {4999, 5000, 5001}) {
    SCOPED_TRACE(count);
    Case c{"", 2, {}, {0}, {"f.mp3"}, 99, false, {}, {}};
    for (int i = 0; i < count; ++i) c.directories.push_back("d" + std::to_string(i));
    ScriptedRandom random;
    Strings listed;
    const Strings got = Build(c, &random, &listed);
    EXPECT_EQ(got, count == 4999 ? (Strings{"d0/a.mp3", "d0/b.mp3"}) : (Strings{"f.mp3"}));
  }
}

// Candidates share 1048576 bytes (each with its NUL, plus the closing empty string); a name that
// does not fit is left out while later shorter ones still go in.
TEST(StartupPlaylist, CandidatesThatOverflowTheBufferAreLeftOut) {
  const std::string big(300000, 'x');
  const std::string a = "/a" + big, b = "/b" + big, c = "/c" + big;  // 300003 bytes with NUL
  // 1 + 3 * 300003 = 900010 used; 148566 left.
  const std::string tooLong(148566, 'z');  // + NUL = 148567
  const std::string fits(148565, 'y');     // + NUL = 148566: the buffer is then full
  Case cs{"", 1, {}, {}, {a, b, c, tooLong, fits, "/s.mp3"}, 999, false, {}, {}};
  ScriptedRandom random;
  Strings listed;
  const Strings got = Build(cs, &random, &listed);
  EXPECT_EQ(got, (Strings{a, b, c, fits}));
}

TEST(StartupPlaylist, DrawDistinctTakesPositionsOfTheIndicesLeft) {
  ScriptedRandom random{{32767, 32767, 32767, 32767}};
  EXPECT_EQ(music::DrawDistinct(4, 9, [&] { return random(); }), (std::vector<int>{3, 2, 1, 0}));
  ScriptedRandom none;
  EXPECT_TRUE(music::DrawDistinct(0, 3, [&] { return none(); }).empty());
}

}  // namespace
