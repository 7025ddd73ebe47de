// The music settings record: byte layout, load rules, the settings part that keeps unknown
// bytes, and the compiled-in default.
#include <gtest/gtest.h>

#include <cstring>

#include "music/config/MusicConfig.h"
#include "resources-data/DefaultResources.h"
#include "resources/Settings.h"

namespace {

using music::MusicConfig;
using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutText(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s) + 1); }

// A small string-list record as the list writes it: [length][52-byte header: 0, count, spare,
// entry size 260, slot capacity 10, text used, text capacity 650, zeros][strings][NUL].
Bytes ListRecord(const std::vector<const char*>& strings) {
  uint32_t textUsed = 0;
  for (const char* s : strings) textUsed += uint32_t(std::strlen(s) + 1);
  Bytes b;
  Put32(b, 0);                         // 0: length, patched below
  Put32(b, 0);                         // 4: no meaning
  Put32(b, uint32_t(strings.size()));  // 8: count
  Put32(b, 0);                         // 12: spare
  Put32(b, 260);                       // 16: entry size
  Put32(b, 10);                        // 20: slot capacity
  Put32(b, textUsed);                  // 24: text used
  Put32(b, 650);                       // 28: text capacity
  b.resize(4 + 52, 0);                 // 32..55: zeros
  for (const char* s : strings) PutText(b, s);
  if (!strings.empty()) b.push_back(0);  // the closing empty string
  const uint32_t n = uint32_t(b.size());
  std::memcpy(b.data(), &n, 4);
  return b;
}

// The record by hand, offsets relative to the record start:
//   0 length, 4 "saveconfigmp3\0" (14 bytes), 18 the 1064-byte payload:
//   +0 leading word, +4 size 1064, +8 cancel, +12 enabled, +16 maximum, +20 spectrum,
//   +24 randomize, +28 mode, +32 256 selected indices, +1056 8 bytes of list references;
//   1082 the file list record, then the directory list record.
Bytes HandWrittenRecord(uint32_t sizeField = 1064) {
  Bytes b;
  Put32(b, 0);
  PutText(b, "saveconfigmp3");
  Put32(b, 0);          // +0
  Put32(b, sizeField);  // +4
  Put32(b, 0);          // +8 cancel
  Put32(b, 1);          // +12 enabled
  Put32(b, 250);        // +16 maximum
  Put32(b, 0);          // +20 spectrum off
  Put32(b, 1);          // +24 randomize
  Put32(b, 2);          // +28 selected directories
  Put32(b, 0);          // +32 selected: 0, 2, then the end
  Put32(b, 2);
  for (int i = 2; i < 256; ++i) Put32(b, uint32_t(-1));
  Put32(b, 0);  // +1056
  Put32(b, 0);
  Bytes files = ListRecord({"C:\\music\\one.mp3"});
  Bytes dirs = ListRecord({"C:\\rock", "D:\\jazz", "E:\\pop"});
  b.insert(b.end(), files.begin(), files.end());
  b.insert(b.end(), dirs.begin(), dirs.end());
  const uint32_t n = uint32_t(b.size());
  std::memcpy(b.data(), &n, 4);
  return b;
}

Bytes Saved(const MusicConfig& c) {
  record::Writer w;
  c.Save(w);
  return w.Take();
}

TEST(MusicConfig, HandWrittenRecordLoadsAndSavesBackIdentically) {
  const Bytes record = HandWrittenRecord();
  ASSERT_EQ(record.size(), 4u + 14 + 1064 + (56 + 17 + 1) + (56 + 8 + 8 + 7 + 1));
  MusicConfig c;
  const record::Result r = c.Load({record.data(), record.size()});
  EXPECT_EQ(r.status, record::kLoaded);
  EXPECT_EQ(r.consumed, record.size());
  EXPECT_EQ(c.playerEnabled, 1);
  EXPECT_EQ(c.maximumFiles, 250);
  EXPECT_EQ(c.spectrumDisplay, 0);
  EXPECT_EQ(c.randomize, 1);
  EXPECT_EQ(c.playlistMode, 2);
  EXPECT_EQ(c.SelectedDirectories(), (std::vector<int>{0, 2}));
  ASSERT_EQ(c.files.Count(), 1);
  EXPECT_STREQ(c.files.At(0), "C:\\music\\one.mp3");
  ASSERT_EQ(c.directories.Count(), 3);
  EXPECT_STREQ(c.directories.At(2), "E:\\pop");
  EXPECT_EQ(Saved(c), record);
}

TEST(MusicConfig, NewRecordHasTheDefaultsAndItsStoredLength) {
  MusicConfig c;
  EXPECT_EQ(c.playerEnabled, 1);
  EXPECT_EQ(c.maximumFiles, 99);
  EXPECT_EQ(c.spectrumDisplay, 1);
  EXPECT_EQ(c.randomize, 0);
  EXPECT_EQ(c.playlistMode, 8);
  EXPECT_TRUE(c.SelectedDirectories().empty());
  const Bytes b = Saved(c);
  EXPECT_EQ(b.size(), 4u + 14 + 1064 + 56 + 56);
  EXPECT_EQ(record::Le32(b.data()), b.size());
}

// What a load does with damaged or foreign records; "applied" means the hand-written values
// replaced the defaults.
TEST(MusicConfig, LoadRules) {
  struct Case {
    const char* name;
    Bytes bytes;
    int status;
    bool applied;
  };
  Bytes foreignTag = HandWrittenRecord();
  foreignTag[4 + 4] = 'x';  // "savexonfigmp3"
  Bytes upperTag = HandWrittenRecord();
  std::memcpy(upperTag.data() + 4, "SAVECONFIGMP3", 13);
  Bytes trailing = HandWrittenRecord();
  trailing.insert(trailing.end(), {1, 2, 3});
  record::PutLe32(trailing.data(), uint32_t(trailing.size()));
  Bytes shortPayload = HandWrittenRecord();
  shortPayload.resize(4 + 14 + 1000);
  record::PutLe32(shortPayload.data(), uint32_t(shortPayload.size()));
  Bytes noLists = HandWrittenRecord();
  noLists.resize(4 + 14 + 1064);
  record::PutLe32(noLists.data(), uint32_t(noLists.size()));
  const Case cases[] = {
      {"intact", HandWrittenRecord(), record::kLoaded, true},
      {"tag in upper case", upperTag, record::kLoaded, true},
      {"foreign tag", foreignTag, record::kTagMismatch, false},
      {"size field 1063", HandWrittenRecord(1063), record::kTagMismatch, false},
      {"size field 0", HandWrittenRecord(0), record::kTagMismatch, false},
      {"bytes past the lists", trailing, record::kOverrun, true},
      {"payload cut short", shortPayload, record::kOverrun, false},
      {"lists missing", noLists, record::kOverrun, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MusicConfig config;
    const record::Result r = config.Load({c.bytes.data(), c.bytes.size()});
    EXPECT_EQ(r.status, c.status);
    if (c.status == record::kTagMismatch) {
      EXPECT_EQ(r.consumed, c.bytes.size());
    }
    EXPECT_EQ(config.maximumFiles, c.applied ? 250 : 99);
    EXPECT_EQ(config.playlistMode, c.applied ? 2 : 8);
  }
}

// The settings file with a music record: header, an empty globe record, then the music record.
Bytes SettingsFile(const Bytes& music) {
  Bytes b;
  Put32(b, 0);
  Put32(b, 20);
  b.resize(20, 0);
  Put32(b, 4 + 16);
  PutText(b, "saveconfigglobe");
  b.insert(b.end(), music.begin(), music.end());
  return b;
}

TEST(MusicConfig, SettingsPartKeepsUnknownTrailingBytesThroughARoundTrip) {
  Bytes trailing = HandWrittenRecord();
  trailing.insert(trailing.end(), {9, 8, 7, 6, 5});
  record::PutLe32(trailing.data(), uint32_t(trailing.size()));
  const Bytes file = SettingsFile(trailing);

  auto part = std::make_unique<music::MusicConfigPart>();
  music::MusicConfigPart* music = part.get();
  CSettings settings(std::make_unique<StoredSettingsRecord>("saveconfigglobe"), std::move(part));
  settings.LoadBytes(file.data(), file.size());
  ASSERT_TRUE(music->Loaded());
  EXPECT_EQ(music->Config().maximumFiles, 250);
  EXPECT_EQ(settings.SaveBytes(), file);

  // A change is written with the unknown bytes still behind the lists.
  music->Config().maximumFiles = 7;
  music->Config().files.Add("/x.mp3");
  const Bytes changed = settings.SaveBytes();
  MusicConfig back;
  ASSERT_TRUE(music::ReadMusicConfig(*settings.Music(), &back));
  EXPECT_EQ(back.maximumFiles, 7);
  EXPECT_EQ(back.files.Count(), 2);
  const Bytes tail(changed.end() - 5, changed.end());
  EXPECT_EQ(tail, (Bytes{9, 8, 7, 6, 5}));
}

TEST(MusicConfig, ReadFromStoredBytesOnlyWithTagAndSizeIntact) {
  struct Case {
    const char* name;
    Bytes record;
    bool readable;
  };
  Bytes foreignTag = HandWrittenRecord();
  foreignTag[5] = 'X';
  const Case cases[] = {
      {"intact", HandWrittenRecord(), true},
      {"size field wrong", HandWrittenRecord(1000), false},
      {"tag wrong", foreignTag, false},
      {"no record at all", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSettings settings;
    if (!c.record.empty()) {
      const Bytes file = SettingsFile(c.record);
      settings.LoadBytes(file.data(), file.size());
    }
    MusicConfig config;
    config.maximumFiles = -5;
    EXPECT_EQ(music::ReadMusicConfig(*settings.Music(), &config), c.readable);
    EXPECT_EQ(config.maximumFiles, c.readable ? 250 : -5);
  }
}

// A new installation starts with the player off, 99 files, spectrum on, randomised, mode 8.
TEST(MusicConfig, CompiledInDefaultSettings) {
  rcdata::Resource def;
  ASSERT_TRUE(rcdata::Find(CSettings::kFileName, &def));
  CSettings settings;
  settings.LoadBytes(def.data, def.size);
  MusicConfig c;
  ASSERT_TRUE(music::ReadMusicConfig(*settings.Music(), &c));
  EXPECT_EQ(c.playerEnabled, 0);
  EXPECT_EQ(c.maximumFiles, 99);
  EXPECT_EQ(c.spectrumDisplay, 1);
  EXPECT_EQ(c.randomize, 1);
  EXPECT_EQ(c.playlistMode, 8);
  EXPECT_TRUE(c.SelectedDirectories().empty());
  EXPECT_EQ(c.files.Count(), 0);
  EXPECT_EQ(c.directories.Count(), 0);
}

TEST(MusicConfig, ModeTextsInComboOrder) {
  EXPECT_STREQ(music::PlaylistModeText(0), "Random");
  EXPECT_STREQ(music::PlaylistModeText(1), "Play the file list");
  EXPECT_STREQ(music::PlaylistModeText(5), "Play 3 random directories");
  EXPECT_STREQ(music::PlaylistModeText(8), "Pick from all files randomly");
  EXPECT_STREQ(music::PlaylistModeText(9), "");
}

}  // namespace
