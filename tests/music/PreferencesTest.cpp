// Engine preferences on the registry layer, and the string list's stored form and operations.
#include <gtest/gtest.h>

#include <cstring>

#include "MusicTestSupport.h"
#include "music/StringList.h"
#include "music/engine/ErrorCode.h"
#include "music/engine/MusicPreferences.h"
#include "platform/os/Registry.h"

using namespace music;

namespace {

const std::string kKey = "SOFTWARE\\Tolvane\\Veldaris\\Mp3player";

std::string Stored(const std::string& name) {
  std::string v = "<missing>";
  os::RegQueryString(os::RootKey::CurrentUser, kKey, name, &v);
  return v;
}

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override { musictest::UseTestEnvironment(); }
};

TEST_F(Preferences, FreshKeyGetsAllDefaultsAsText) {
  MusicPreferences prefs("Veldaris", "/home/u/globe");
  ASSERT_TRUE(prefs.HasKey());
  EXPECT_EQ(prefs.KeyPath(), kKey);
  const auto names = os::Registry().ValueNames(os::RootKey::CurrentUser, kKey);
  EXPECT_EQ(names.size(), 51u);
  EXPECT_EQ(Stored("InstallDirectory"), "/home/u/globe");
  EXPECT_EQ(Stored("SaveMusicDirectory"), "/home/u/globe\\mmp");
  EXPECT_EQ(Stored("DatabaseDirectory"), "/home/u/globe\\mdb");
  EXPECT_EQ(Stored("OutputBufferSize"), "512");
  EXPECT_EQ(Stored("PlaylistShuffle"), "false");
  EXPECT_EQ(Stored("UseTitleStreaming"), "true");
  EXPECT_EQ(Stored("MainWindowPos"), "-1,-1");
  EXPECT_EQ(Stored("LibraryPath"), "<missing>");
  os::RegistryValue v;
  ASSERT_TRUE(os::Registry().QueryValue(os::RootKey::CurrentUser, kKey, "Volume", &v));
  EXPECT_EQ(v.type, os::ValueType::String);
}

TEST_F(Preferences, UnparsableValuesAreMissingAndRewrittenAtNextStart) {
  {
    MusicPreferences prefs("Veldaris", "/x");
    ASSERT_EQ(prefs.SetString("OutputBufferSize", "abc"), kError_NoErr);
    ASSERT_EQ(prefs.SetString("PlaylistShuffle", "yes"), kError_NoErr);
    ASSERT_EQ(prefs.SetString("Volume", "50"), kError_NoErr);
    int32_t i = 0;
    bool b = false;
    EXPECT_EQ(prefs.GetInteger("OutputBufferSize", &i), kError_NoPrefValue);
    EXPECT_EQ(prefs.OutputBufferSizeKb(), 512);
    EXPECT_EQ(prefs.GetBoolean("PlaylistShuffle", &b), kError_NoPrefValue);
  }
  MusicPreferences again("Veldaris", "/x");
  EXPECT_EQ(Stored("OutputBufferSize"), "512");
  EXPECT_EQ(Stored("PlaylistShuffle"), "false");
  EXPECT_EQ(Stored("Volume"), "50");  // valid values are kept
}

TEST_F(Preferences, DeletedKeyRestoresDefaults) {
  { MusicPreferences("Veldaris", "/x").SetInteger("InputBufferSize", 128); }
  EXPECT_EQ(Stored("InputBufferSize"), "128");
  os::Registry().DeleteKey(os::RootKey::CurrentUser, "SOFTWARE\\Tolvane\\Veldaris");
  MusicPreferences prefs("Veldaris", "/x");
  EXPECT_EQ(prefs.InputBufferSizeKb(), 64);
}

TEST_F(Preferences, TypedAccessors) {
  MusicPreferences prefs("Veldaris", "/x");
  int32_t i = 0;
  bool b = false;
  ASSERT_EQ(prefs.SetInteger("PreBuffer", -250), kError_NoErr);
  EXPECT_EQ(prefs.GetInteger("PreBuffer", &i), kError_NoErr);
  EXPECT_EQ(i, -250);
  ASSERT_EQ(prefs.SetString("StayOnTop", "TRUE"), kError_NoErr);
  EXPECT_EQ(prefs.GetBoolean("StayOnTop", &b), kError_NoErr);
  EXPECT_TRUE(b);
  for (const char* bad : {"", "-", "12a", " 5", "99999999999"}) {
    prefs.SetString("TimeDisplay", bad);
    EXPECT_EQ(prefs.GetInteger("TimeDisplay", &i), kError_NoPrefValue) << bad;
  }
  EXPECT_EQ(prefs.GetInteger("NoSuchValue", &i), kError_NoPrefValue);

  char small[4];
  uint32_t length = sizeof(small);
  EXPECT_EQ(prefs.GetString("WindowMode", small, &length), kError_BufferTooSmall);
  EXPECT_EQ(length, std::strlen("MainWindow") + 1);
  char big[32];
  length = sizeof(big);
  EXPECT_EQ(prefs.GetString("WindowMode", big, &length), kError_NoErr);
  EXPECT_STREQ(big, "MainWindow");
  EXPECT_EQ(prefs.GetString(nullptr, big, &length), kError_InvalidParam);

  std::string dir;
  EXPECT_EQ(prefs.FirstLibDir(&dir), kError_NoErr);
  EXPECT_EQ(dir, "/x");
  EXPECT_EQ(prefs.NextLibDir(&dir), kError_NoMoreLibDirs);
}

// --- StringList ---

std::vector<std::string> Entries(const StringList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.At(i));
  return out;
}

StringList Make(std::initializer_list<const char*> items) {
  StringList l;
  for (const char* s : items) l.Add(s);
  return l;
}

TEST(StringListTest, StoredForm) {
  StringList empty;
  EXPECT_EQ(empty.Save().size(), 56u);

  StringList one = Make({"ab"});
  one.SetSpare(7);
  const auto rec = one.Save();
  ASSERT_EQ(rec.size(), 60u);
  EXPECT_EQ(rec[0], 60);                     // record length
  EXPECT_EQ(rec[8], 1);                      // count
  EXPECT_EQ(rec[12], 7);                     // spare value
  EXPECT_EQ(rec[16] | (rec[17] << 8), 260);  // nominal entry size
  EXPECT_EQ(0, std::memcmp(rec.data() + 56, "ab\0\0", 4));

  StringList back;
  size_t consumed = 0;
  ASSERT_TRUE(back.Load(rec.data(), rec.size(), &consumed));
  EXPECT_EQ(consumed, 60u);
  EXPECT_EQ(Entries(back), std::vector<std::string>{"ab"});
  EXPECT_EQ(back.Spare(), 7);
}

TEST(StringListTest, DamagedRecordsAreRefusedOrBounded) {
  auto rec = Make({"first", "second"}).Save();
  StringList l;
  size_t consumed;
  EXPECT_FALSE(l.Load(rec.data(), rec.size() - 1, &consumed));  // length beyond the data
  EXPECT_FALSE(l.Load(rec.data(), 20, &consumed));
  rec[8] = 200;  // count larger than the strings present
  rec.back() = 'x';
  rec[rec.size() - 2] = 'y';  // no terminator at the end
  ASSERT_TRUE(l.Load(rec.data(), rec.size(), &consumed));
  EXPECT_EQ(Entries(l), std::vector<std::string>{"first"});
}

TEST(StringListTest, GrowthAndReuse) {
  StringList l;
  for (int i = 0; i < 10; ++i) l.Add("entry" + std::to_string(i));
  EXPECT_EQ(l.SlotCapacity(), 10u);
  EXPECT_EQ(l.TextCapacity(), 650u);
  l.Add("eleven");
  EXPECT_EQ(l.SlotCapacity(), 60u);
  EXPECT_EQ(l.TextCapacity(), 3900u);

  l.RemoveAll();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.TextUsed(), 0u);
  l.Add("again");
  EXPECT_EQ(l.TextUsed(), 6u);
  EXPECT_STREQ(l.At(0), "again");

  StringList longText;
  longText.Add(std::string(5000, 'a'));  // more than one growth step
  EXPECT_EQ(std::strlen(longText.At(0)), 5000u);

  StringList removed = Make({"a", "b", "c"});
  EXPECT_EQ(removed.RemoveAt(0), 2);
  EXPECT_EQ(Entries(removed), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(removed.TextUsed(), 6u);  // text is not given back
  EXPECT_EQ(0, std::memcmp(removed.AllAsMultiString(), "b\0c\0\0", 5));
  EXPECT_EQ(removed.RowText(1), "  2  c");
}

struct MoveCase {
  const char* name;
  void (StringList::*op)(const std::vector<int>&);
  std::vector<int> selected;
  std::vector<std::string> expected;
};

TEST(StringListTest, SelectionMoves) {
  const MoveCase cases[] = {
      {"UpKeepsBlockAtTop", &StringList::MoveUp, {0, 2}, {"a", "c", "b", "d", "e"}},
      {"UpTwo", &StringList::MoveUp, {2, 4}, {"a", "c", "b", "e", "d"}},
      {"DownKeepsBlockAtBottom", &StringList::MoveDown, {2, 4}, {"a", "b", "d", "c", "e"}},
      {"ToTop", &StringList::MoveToTop, {1, 3}, {"b", "d", "a", "c", "e"}},
      {"ToBottom", &StringList::MoveToBottom, {0, 2}, {"b", "d", "e", "a", "c"}},
      {"RemoveSelected", &StringList::RemoveSelected, {1, 3, 4}, {"a", "c"}},
      {"OutOfRangeIgnored", &StringList::MoveToTop, {9, -1}, {"a", "b", "c", "d", "e"}},
  };
  for (const auto& c : cases) {
    StringList l = Make({"a", "b", "c", "d", "e"});
    (l.*c.op)(c.selected);
    EXPECT_EQ(Entries(l), c.expected) << c.name;
  }
}

}  // namespace
