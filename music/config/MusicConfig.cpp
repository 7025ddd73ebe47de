/*
 * Converts the music settings between their stored record and MusicConfig. The record holds a
 * fixed payload followed by two nested string lists, and Save and Load must agree on that order.
 * MusicConfigPart wraps the config as a settings part and keeps bytes beyond the known fields, so
 * that saving again does not lose them. ReadMusicConfig gets a config out of a settings part,
 * directly or by saving and reloading it.
 */
#include "music/config/MusicConfig.h"

#include <algorithm>

namespace music {

namespace {

// The index is the stored playlistMode, so the order of these texts is part of the record's
// meaning.
constexpr const char* kModeTexts[kPlaylistModeCount] = {
    "Random",
    "Play the file list",
    "Play selected directories",
    "Play a random directory",
    "Play 2 random directories",
    "Play 3 random directories",
    "Play 4 random directories",
    "Play 5 random directories",
    "Pick from all files randomly",
};

constexpr size_t kFixedFields = 8;
// The payload's last 8 bytes held the two lists' in-memory references: written as zeros, never
// read.
constexpr size_t kListReferenceBytes = 8;
// Works out as (8 + 256) * 4 + 8 = 1064 bytes; a new fixed field would break this equality.
static_assert((kFixedFields + MusicConfig::kMaxSelected) * 4 + kListReferenceBytes == MusicConfig::kPayloadSize);

// Reads one nested list; a damaged one is left empty and marks the load as failed.
bool LoadList(record::Reader& r, StringList* list) {
  record::Bytes child = r.Child();
  size_t consumed = 0;
  return list->Load(child.data, child.size, &consumed);
}

}  // namespace

const char* PlaylistModeText(int mode) { return mode >= 0 && mode < kPlaylistModeCount ? kModeTexts[mode] : ""; }

// A negative entry ends the selection, so filling with -1 means no directory is selected.
MusicConfig::MusicConfig() { std::fill(std::begin(selected), std::end(selected), -1); }

std::vector<int> MusicConfig::SelectedDirectories() const {
  std::vector<int> out;
  for (int32_t index : selected) {
    if (index < 0) break;
    out.push_back(index);
  }
  return out;
}

void MusicConfig::Save(record::Writer& w) const {
  const size_t start = w.Begin(kTag);
  const int32_t fixed[kFixedFields] = {leading,      recordSize,      cancelFlag, playerEnabled,
                                       maximumFiles, spectrumDisplay, randomize,  playlistMode};
  for (int32_t v : fixed) w.I32(v);
  for (int32_t v : selected) w.I32(v);
  w.Zeros(kListReferenceBytes);
  const std::vector<uint8_t> fileRecord = files.Save();
  const std::vector<uint8_t> directoryRecord = directories.Save();
  w.Raw(fileRecord.data(), fileRecord.size());
  w.Raw(directoryRecord.data(), directoryRecord.size());
  w.End(start);
}

record::Result MusicConfig::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(kTag)) return r.Mismatch();
  // The payload is applied only whole and with its size field intact.
  int32_t payload[kPayloadSize / 4];
  if (!r.Raw(payload, sizeof payload)) return r.Finish();
  // Turns the raw little-endian words into host integers in place, before the size field is
  // tested.
  for (int32_t& v : payload) v = int32_t(record::Le32(reinterpret_cast<const unsigned char*>(&v)));
  if (payload[1] != kPayloadSize) return r.Mismatch();

  leading = payload[0];
  recordSize = payload[1];
  cancelFlag = payload[2];
  playerEnabled = payload[3];
  maximumFiles = payload[4];
  spectrumDisplay = payload[5];
  randomize = payload[6];
  playlistMode = payload[7];
  std::copy(payload + kFixedFields, payload + kFixedFields + kMaxSelected, selected);

  // Both lists are loaded before either result is tested, so damage in the first does not keep the
  // second from being read.
  const bool filesOk = LoadList(r, &files);
  const bool directoriesOk = LoadList(r, &directories);
  record::Result result = r.Finish();
  // The fields are already applied here. Unread bytes after the lists also give this status, and
  // MusicConfigPart::Load keeps them.
  if (!filesOk || !directoriesOk || result.consumed != r.Length()) result.status = record::kOverrun;
  return result;
}

void MusicConfigPart::Save(record::Writer& w) const {
  if (!loaded_) {
    config_.Save(w);
    return;
  }
  // The record as this program writes it, followed by the bytes it did not understand.
  record::Writer own;
  config_.Save(own);
  std::vector<unsigned char> bytes = own.Take();
  bytes.insert(bytes.end(), trailing_.begin(), trailing_.end());
  // The leading length must be rewritten to cover the appended bytes: a record of 1200 with 20
  // trailing bytes has to declare 1220.
  record::PutLe32(bytes.data(), uint32_t(bytes.size()));
  w.Raw(bytes.data(), bytes.size());
}

record::Result MusicConfigPart::Load(record::Bytes bytes) {
  // Loading into a temporary leaves config_ unchanged when the tag mismatches or the record is cut
  // short.
  MusicConfig fresh;
  record::Result result = fresh.Load(bytes);
  if (result.status == record::kTagMismatch) return result;
  const uint32_t length = record::DeclaredLength(bytes);
  if (length > bytes.size) return {length, record::kOverrun};  // truncated: keep what we had
  config_ = std::move(fresh);
  trailing_.clear();
  // Keeps what lies between the parsed end and the declared length, not bytes beyond the record.
  if (result.consumed < length) trailing_.assign(bytes.data + result.consumed, bytes.data + length);
  loaded_ = true;
  return result;
}

bool ReadMusicConfig(const SettingsPart& part, MusicConfig* config) {
  if (const auto* own = dynamic_cast<const MusicConfigPart*>(&part)) {
    // A part that was not loaded holds just defaults, which do not count as stored settings.
    if (!own->Loaded()) return false;
    *config = own->Config();
    return true;
  }
  record::Writer w;
  part.Save(w);
  if (!w.Ok()) return false;
  MusicConfig read;
  read.recordSize = 0;  // only a payload that was applied puts 1064 here
  // The status is ignored on purpose: with an intact payload, a damaged list does not stop the
  // config from being used.
  read.Load({w.Data(), w.Size()});
  if (read.recordSize != MusicConfig::kPayloadSize) return false;
  *config = std::move(read);
  return true;
}

}  // namespace music
