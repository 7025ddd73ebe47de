#pragma once
// The user's music choices as the settings file keeps them (record "saveconfigmp3"): player and
// spectrum switches, the playlist mode with its maximum and randomisation, the directory list
// with a selection, and the file list.
#include <cstdint>
#include <string>
#include <vector>

#include "music/StringList.h"
#include "resources/Record.h"
#include "resources/Settings.h"

namespace music {

// The mode combo box's entries, in order.
enum class PlaylistMode : int32_t {
  kRandom = 0,  // one of the other eight, drawn at every build
  kFileList = 1,
  kSelectedDirectories = 2,
  kOneRandomDirectory = 3,
  kTwoRandomDirectories = 4,
  kThreeRandomDirectories = 5,
  kFourRandomDirectories = 6,
  kFiveRandomDirectories = 7,
  kAllFilesRandomly = 8,
};
constexpr int kPlaylistModeCount = 9;
// The combo box text of a mode; "" outside 0..8.
const char* PlaylistModeText(int mode);

struct MusicConfig {
  static constexpr const char* kTag = "saveconfigmp3";
  static constexpr int32_t kPayloadSize = 1064;
  static constexpr int kMaxSelected = 256;
  static constexpr int32_t kMaxFilesLimit = 999;

  // The 1064-byte payload, in stored order.
  int32_t leading = 0;  // no meaning
  int32_t recordSize = kPayloadSize;
  int32_t cancelFlag = 0;  // set when the settings sheet is cancelled
  int32_t playerEnabled = 1;
  int32_t maximumFiles = 99;
  int32_t spectrumDisplay = 1;
  int32_t randomize = 0;
  int32_t playlistMode = int32_t(PlaylistMode::kAllFilesRandomly);
  // Indices into the directory list, ascending, ended by the first negative value.
  int32_t selected[kMaxSelected];

  StringList files;
  StringList directories;

  MusicConfig();

  // The selected directory indices up to the first negative one.
  std::vector<int> SelectedDirectories() const;

  // [length][tag][payload][file list record][directory list record].
  void Save(record::Writer& w) const;
  // 0 when applied; -1 (consumed = the record's own length, nothing applied) for a foreign
  // tag or a size field other than 1064; -2 when the record's length differs from what was
  // read (the fields read are kept).
  record::Result Load(record::Bytes bytes);
};

// The settings container's music part: the record as a MusicConfig, and any bytes past the
// two lists kept and written back so a newer file survives a round trip.
class MusicConfigPart : public SettingsPart {
 public:
  const char* Tag() const override { return MusicConfig::kTag; }
  void Save(record::Writer& w) const override;
  record::Result Load(record::Bytes bytes) override;

  const MusicConfig& Config() const { return config_; }
  MusicConfig& Config() { return config_; }
  // False until a record was loaded with its tag and size field intact.
  bool Loaded() const { return loaded_; }

 private:
  MusicConfig config_;
  std::vector<unsigned char> trailing_;
  bool loaded_ = false;
};

// Reads the music record of any settings part (stored bytes or a MusicConfigPart) into
// *config. False when the part holds no record with the right tag and size field.
bool ReadMusicConfig(const SettingsPart& part, MusicConfig* config);

}  // namespace music
