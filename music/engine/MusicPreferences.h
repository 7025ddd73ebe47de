#pragma once
// The engine's settings: REG_SZ values under HKEY_CURRENT_USER
// "SOFTWARE\Tolvane\<product>\Mp3player", with typed accessors. Missing defaults are written
// when the store is created.
#include <cstdint>
#include <string>

namespace music {

class MusicPreferences {
 public:
  // Opens (or creates) the engine's key. cwd defaults to the process's current directory.
  explicit MusicPreferences(const std::string& productName = "Veldaris", std::string cwd = {});
  // Opens (creating when needed) a subkey of the product key; writes no defaults.
  MusicPreferences(const std::string& productName, const std::string& subKey, bool);

  bool HasKey() const { return hasKey_; }
  const std::string& KeyPath() const { return keyPath_; }

  // *length: in = buffer size, out = bytes needed including the NUL when 7 is returned.
  int GetString(const char* key, char* buffer, uint32_t* length) const;
  int GetString(const char* key, std::string* out) const;
  int SetString(const char* key, const char* text);
  int GetBoolean(const char* key, bool* out) const;
  int SetBoolean(const char* key, bool value);
  int GetInteger(const char* key, int32_t* out) const;
  int SetInteger(const char* key, int32_t value);

  int FirstLibDir(std::string* out) const;
  int NextLibDir(std::string* out) const;

  // The values the engine reads, with the fallbacks used when a read fails.
  int32_t InputBufferSizeKb() const;      // default 64
  int32_t OutputBufferSizeKb() const;     // default 512
  int32_t StreamBufferInterval() const;   // default 3
  int32_t DecoderThreadPriority() const;  // default 5
  int32_t PreBufferMs() const;            // default 0
  int GetPlaylistRepeat(int32_t* out) const { return GetInteger("PlaylistRepeat", out); }
  int SetPlaylistRepeat(int32_t value) { return SetInteger("PlaylistRepeat", value); }
  int GetPlaylistShuffle(bool* out) const { return GetBoolean("PlaylistShuffle", out); }
  int SetPlaylistShuffle(bool value) { return SetBoolean("PlaylistShuffle", value); }
  int GetInstallDirectory(std::string* out) const { return GetString("InstallDirectory", out); }
  int GetDatabaseDirectory(std::string* out) const { return GetString("DatabaseDirectory", out); }
  int GetSaveMusicDirectory(std::string* out) const { return GetString("SaveMusicDirectory", out); }

 private:
  void WriteDefaults(const std::string& cwd, bool existed);
  void SetDefault(const char* key, const std::string& value);

  std::string keyPath_;
  bool hasKey_ = false;
};

}  // namespace music
