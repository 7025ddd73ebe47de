/*
 * Keeps settings as text values under one registry key and hands them out as strings, booleans or
 * 32-bit integers. Construction settles the key path, opens or creates the key and, in the form
 * that takes a working directory, fills in defaults. hasKey_ records the outcome, and reads and
 * writes return kError_NoPrefs while it is false. The typed accessors go through GetString and
 * SetString, so text is checked when it is read, and each read queries the registry afresh.
 */
#include "music/engine/MusicPreferences.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "music/engine/ErrorCode.h"
#include "platform/os/Registry.h"
#include "platform/os/System.h"

namespace music {
namespace {

constexpr os::RootKey kRoot = os::RootKey::CurrentUser;

// Accepts an optional minus followed by decimal digits and nothing else: "-12" parses, while "",
// "-", "+5" and " 5" fail. *out is written only on success.
bool ParseInteger(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return false;
  // strtoll sets errno on overflow but does not clear it, so an older error would otherwise reject
  // a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // "3000000000" fits a long long with errno still 0, so the 32-bit range needs its own test.
  if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

}  // namespace

MusicPreferences::MusicPreferences(const std::string& productName, std::string cwd) {
  if (cwd.empty()) cwd = os::GetCurrentDirectory();
  const std::string base = "SOFTWARE\\Tolvane";
  const std::string product = base + "\\" + productName;
  keyPath_ = product + "\\Mp3player";
  auto& reg = os::Registry();
  const bool existed = reg.KeyExists(kRoot, keyPath_);
  if (existed) {
    hasKey_ = true;
  } else {
    // Creates one level at a time, parent first; the first failure stops the chain and leaves
    // hasKey_ false, so no defaults are written.
    hasKey_ = reg.CreateKey(kRoot, base) && reg.CreateKey(kRoot, product) && reg.CreateKey(kRoot, keyPath_);
  }
  if (hasKey_) WriteDefaults(cwd, existed);
}

// The bool's value is not read; it separates this overload from the one whose second string is a
// working directory.
MusicPreferences::MusicPreferences(const std::string& productName, const std::string& subKey, bool) {
  keyPath_ = "SOFTWARE\\Tolvane\\" + productName + "\\" + subKey;
  hasKey_ = os::Registry().KeyExists(kRoot, keyPath_) || os::Registry().CreateKey(kRoot, keyPath_);
}

void MusicPreferences::SetDefault(const char* key, const std::string& value) {
  std::string current;
  // Only a missing value is written. One of another registry type gives kError_UnknownErr and
  // stays as it is.
  if (GetString(key, &current) == kError_NoPrefValue) SetString(key, value.c_str());
}

// Runs for existing keys as well as new ones, so a default added here also reaches stores that
// were created earlier.
void MusicPreferences::WriteDefaults(const std::string& cwd, bool existed) {
  if (existed) {
    // A copy of the program started from a new folder takes that folder over.
    std::string install;
    GetString("InstallDirectory", &install);
    // Requiring the program file in cwd keeps a start from an unrelated folder from changing the
    // stored paths. The comparison is exact, so a path that differs only in letter case counts as
    // new.
    if (os::FileExists(cwd + "\\corvel.exe") && cwd != install) {
      SetString("InstallDirectory", cwd.c_str());
      SetString("DatabaseDirectory", (cwd + "\\db").c_str());
    }
  }
  SetDefault("InstallDirectory", cwd);
  SetDefault("SaveMusicDirectory", cwd + "\\mmp");
  SetDefault("DatabaseDirectory", cwd + "\\mdb");
  SetDefault("UI", "corvel.ui");
  SetDefault("PMO", "soundcard.pmo");
  SetDefault("OpenSaveDirectory", cwd);
  SetDefault("StayOnTop", "false");
  SetDefault("LiveInTray", "false");

  static const struct {
    const char* key;
    const char* value;
  } kDefaults[] = {
      {"InputBufferSize", "64"},
      {"OutputBufferSize", "512"},
      {"StreamBufferInterval", "3"},
      {"DecoderThreadPriority", "5"},
      {"UseDebugLog", "false"},
      {"LogMain", "false"},
      {"LogDecode", "false"},
      {"LogInput", "false"},
      {"LogOutput", "false"},
      {"LogPerformance", "false"},
      {"SaveStreams", "false"},
      {"SaveStreamsDirectory", "."},
      {"PreBuffer", "0"},
      {"UseProxy", "false"},
      {"ProxyHost", "http://proxy.example.invalid:8080"},
      {"UseAlternateNIC", "false"},
      {"AlternateNICAddress", "192.168.0.1"},
      {"UseTitleStreaming", "true"},
      {"ThemePath", ""},
      {"MainWindowPos", "-1,-1"},
      {"WindowMode", "MainWindow"},
      {"ThemeDefaultFont", "Arial"},
      {"MusicBrowserUI", "musicbrowser.ui"},
      {"DownloadManagerUI", "download.ui"},
      {"ToolbarUI", "toolbar.ui"},
      {"CheckForUpdates", "false"},
      {"PlaylistRepeat", "2"},
      {"PlaylistShuffle", "false"},
      {"TimeDisplay", "0"},
      {"Volume", "85"},
      {"UserName", ""},
      {"ReclaimFiletypes", "false"},
      {"AskToReclaimFiletypes", "true"},
      {"UsersPortablePlayers", ""},
      {"ShowToolbarTextLabels", "false"},
      {"ShowToolbarImages", "false"},
      {"SaveCurrentPlaylistOnExit", "false"},
      {"ViewMusicBrowser", "false"},
      {"Welcome", "false"},
      {"PlayImmediately", "true"},
      {"NumberOfURLsToRemember", "10"},
      {"ConvertUnderscoresToSpaces", "true"},
      {"AllowMultipleInstances", "false"},
  };
  for (const auto& d : kDefaults) {
    // Typed values whose text does not parse count as missing and are rewritten.
    std::string current;
    int r = GetString(d.key, &current);
    if (r == kError_NoErr) {
      int32_t i;
      bool b;
      // The default's own text decides which type is checked. "64" makes InputBufferSize an
      // integer, so a stored "abc" fails GetInteger and is replaced by "64". "-1,-1" is neither
      // integer nor boolean, so whatever string is stored for MainWindowPos is kept.
      const bool isInt = ParseInteger(d.value, &i);
      const bool isBool = !isInt && (EqualsNoCase(d.value, "true") || EqualsNoCase(d.value, "false"));
      if (isInt && GetInteger(d.key, &i) == kError_NoErr) continue;
      if (isBool && GetBoolean(d.key, &b) == kError_NoErr) continue;
      if (!isInt && !isBool) continue;
    }
    // Unlike SetDefault, this also replaces a value whose registry type is not a string, since any
    // GetString error leads here.
    SetString(d.key, d.value);
  }
}

int MusicPreferences::GetString(const char* key, std::string* out) const {
  if (!hasKey_) return kError_NoPrefs;
  if (!key || !out) return kError_InvalidParam;
  os::RegistryValue value;
  if (!os::Registry().QueryValue(kRoot, keyPath_, key, &value)) return kError_NoPrefValue;
  if (value.type != os::ValueType::String) return kError_UnknownErr;
  out->assign(value.data.begin(), value.data.end());
  // A stored terminator is not part of the text.
  const size_t nul = out->find('\0');
  if (nul != std::string::npos) out->resize(nul);
  return kError_NoErr;
}

int MusicPreferences::GetString(const char* key, char* buffer, uint32_t* length) const {
  if (!hasKey_) return kError_NoPrefs;
  if (!key || !buffer || !length) return kError_InvalidParam;
  std::string text;
  const int r = GetString(key, &text);
  if (r != kError_NoErr) return r;
  // The terminator counts: "corvel.ui" needs 10 bytes. With *length at 9 the buffer stays
  // untouched and *length becomes 10, so the caller can retry with enough room.
  if (text.size() + 1 > *length) {
    *length = static_cast<uint32_t>(text.size() + 1);
    return kError_BufferTooSmall;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<uint32_t>(text.size() + 1);
  return kError_NoErr;
}

int MusicPreferences::SetString(const char* key, const char* text) {
  if (!hasKey_) return kError_NoPrefs;
  if (!key || !text) return kError_InvalidParam;
  return os::RegSetString(kRoot, keyPath_, key, text) ? kError_NoErr : kError_UnknownErr;
}

int MusicPreferences::GetBoolean(const char* key, bool* out) const {
  std::string text;
  const int r = GetString(key, &text);
  if (r != kError_NoErr) return r;
  if (EqualsNoCase(text, "true")) {
    *out = true;
  } else if (EqualsNoCase(text, "false")) {
    *out = false;
  } else {
    // Other text, such as "1", gives the same code as a missing value and leaves *out unchanged.
    return kError_NoPrefValue;
  }
  return kError_NoErr;
}

int MusicPreferences::SetBoolean(const char* key, bool value) { return SetString(key, value ? "true" : "false"); }

int MusicPreferences::GetInteger(const char* key, int32_t* out) const {
  std::string text;
  const int r = GetString(key, &text);
  if (r != kError_NoErr) return r;
  return ParseInteger(text, out) ? kError_NoErr : kError_NoPrefValue;
}

int MusicPreferences::SetInteger(const char* key, int32_t value) {
  return SetString(key, std::to_string(value).c_str());
}

int MusicPreferences::FirstLibDir(std::string* out) const { return GetString("InstallDirectory", out); }
// The library path list has a single entry, so the walk ends after FirstLibDir.
int MusicPreferences::NextLibDir(std::string*) const { return kError_NoMoreLibDirs; }

namespace {
// The fallbacks passed in below repeat numbers from kDefaults and have to be changed together with
// them. A stored number that parses is returned as it is, without a range check.
int32_t ReadOr(const MusicPreferences& p, const char* key, int32_t fallback) {
  int32_t v;
  return p.GetInteger(key, &v) == kError_NoErr ? v : fallback;
}
}  // namespace

int32_t MusicPreferences::InputBufferSizeKb() const { return ReadOr(*this, "InputBufferSize", 64); }
int32_t MusicPreferences::OutputBufferSizeKb() const { return ReadOr(*this, "OutputBufferSize", 512); }
int32_t MusicPreferences::StreamBufferInterval() const { return ReadOr(*this, "StreamBufferInterval", 3); }
int32_t MusicPreferences::DecoderThreadPriority() const { return ReadOr(*this, "DecoderThreadPriority", 5); }
int32_t MusicPreferences::PreBufferMs() const { return ReadOr(*this, "PreBuffer", 0); }

}  // namespace music
