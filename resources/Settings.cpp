#include "resources/Settings.h"

#include <cstdio>
#include <string>

#include "platform/base/StartupDirectory.h"
#include "platform/os/Registry.h"
#include "platform/os/System.h"
#include "platform/os/UserFolders.h"
#include "resources-data/DefaultResources.h"

namespace {

constexpr const char* kRegistryKey = "Software\\Tolvane\\Veldaris";
constexpr size_t kMaxInstallDir = 260;  // the value's buffer, terminator included

CSettings* g_processSettings = nullptr;

void MakeStartupDirectoryCurrent() {
  const std::string& dir = base::StartupDirectory();
  if (!dir.empty()) os::SetCurrentDirectory(dir);
}

}  // namespace

void StoredSettingsRecord::Save(record::Writer& w) const {
  if (bytes_.empty()) {
    w.End(w.Begin(tag_));
    return;
  }
  w.Raw(bytes_.data(), bytes_.size());
}

record::Result StoredSettingsRecord::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(tag_)) return r.Mismatch();
  if (r.Length() > bytes.size) return {r.Length(), record::kOverrun};  // truncated: keep what we had
  bytes_.assign(bytes.data, bytes.data + r.Length());
  return {r.Length(), record::kLoaded};
}

CSettings::CSettings()
    : globe_(std::make_unique<StoredSettingsRecord>("saveconfigglobe")),
      music_(std::make_unique<StoredSettingsRecord>("saveconfigmp3")) {}

CSettings::CSettings(std::unique_ptr<SettingsPart> globe, std::unique_ptr<SettingsPart> music)
    : globe_(std::move(globe)), music_(std::move(music)) {}

void CSettings::LoadBytes(const unsigned char* data, size_t size) {
  if (!data || size <= kHeaderSize) return;
  record::Bytes globe{data + kHeaderSize, size - kHeaderSize};
  globe_->Load(globe);
  // The music record follows the globe record's declared length, when that stays in the file.
  uint64_t next = uint64_t(kHeaderSize) + record::DeclaredLength(globe);
  if (next >= size) return;
  music_->Load({data + next, size_t(size - next)});
}

bool CSettings::Load() {
  std::string installDir;
  if (os::RegQueryString(os::RootKey::CurrentUser, kRegistryKey, "installdir", &installDir) && !installDir.empty() &&
      installDir.size() < kMaxInstallDir)
    base::SetStartupDirectory(installDir);
  MakeStartupDirectoryCurrent();

  std::vector<unsigned char> file;
  const std::string path = os::UserFilePath(base::StartupDirectory(), kFileName, os::UserFile::kSettings, false);
  if (!path.empty() && ReadWholeFile(path.c_str(), &file)) {
    LoadBytes(file.data(), file.size());
    return true;
  }
  rcdata::Resource fallback;
  if (!rcdata::Find(kFileName, &fallback)) return false;
  LoadBytes(fallback.data, fallback.size);
  return true;
}

std::vector<unsigned char> CSettings::SaveBytes() const {
  record::Writer w(kWriteBuffer);
  w.U32(0);
  w.U32(size_);
  w.Zeros(12);
  globe_->Save(w);
  music_->Save(w);
  if (!w.Ok()) return {};
  return w.Take();
}

bool CSettings::Write() const {
  MakeStartupDirectoryCurrent();
  std::vector<unsigned char> bytes = SaveBytes();
  if (bytes.empty()) return false;
  const std::string path = os::UserFilePath(base::StartupDirectory(), kFileName, os::UserFile::kSettings, true);
  return !path.empty() && ReplaceFile(path.c_str(), bytes.data(), bytes.size());
}

CSettings* ProcessSettings() { return g_processSettings; }
void SetProcessSettings(CSettings* settings) { g_processSettings = settings; }

bool ReadWholeFile(const char* name, std::vector<unsigned char>* data) {
  std::FILE* f = os::OpenFile(name, "rb");
  if (!f) return false;
  data->clear();
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) data->insert(data->end(), chunk, chunk + got);
  std::fclose(f);
  return true;
}

bool ReplaceFile(const char* name, const unsigned char* data, size_t size) {
  std::string temp = std::string(name) + ".new";
  std::FILE* f = os::OpenFile(temp, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(os::NativePath(temp).c_str(), os::NativePath(name).c_str()) == 0;
  if (!ok) std::remove(os::NativePath(temp).c_str());
  return ok;
}
