#pragma once
// The settings container: the globe settings and the music settings, kept in the settings
// file "Veldaris.ini" in the startup directory (defaults compiled into the program).
#include <cstdint>
#include <memory>
#include <vector>

#include "resources/Record.h"

// One of the two records of the settings file.
class SettingsPart {
 public:
  virtual ~SettingsPart() = default;
  virtual const char* Tag() const = 0;
  virtual void Save(record::Writer& w) const = 0;
  virtual record::Result Load(record::Bytes bytes) = 0;
};

// Keeps a record's bytes as loaded (tag checked) and writes them back unchanged. Stands in
// for a settings class that is not part of the program.
class StoredSettingsRecord : public SettingsPart {
 public:
  explicit StoredSettingsRecord(const char* tag) : tag_(tag) {}
  const char* Tag() const override { return tag_; }
  void Save(record::Writer& w) const override;
  record::Result Load(record::Bytes bytes) override;
  const std::vector<unsigned char>& Bytes() const { return bytes_; }

 private:
  const char* tag_;
  std::vector<unsigned char> bytes_;  // the whole record, empty before a load
};

class CSettings {
 public:
  static constexpr uint32_t kHeaderSize = 20;
  static constexpr size_t kWriteBuffer = 100000;
  static constexpr const char* kFileName = "Veldaris.ini";

  // Both records kept as stored bytes.
  CSettings();
  CSettings(std::unique_ptr<SettingsPart> globe, std::unique_ptr<SettingsPart> music);

  // Applies the "installdir" redirection of the startup directory, makes it current and loads
  // the file there, or the compiled-in default. False when neither exists.
  bool Load();
  // Replaces the file in the startup directory. False (nothing written) when the settings do
  // not fit the write buffer or the file cannot be written.
  bool Write() const;

  // Loading from bytes already in memory (the file's whole contents).
  void LoadBytes(const unsigned char* data, size_t size);
  // The file's bytes; empty when they do not fit the write buffer.
  std::vector<unsigned char> SaveBytes() const;

  SettingsPart* Globe() const { return globe_.get(); }
  SettingsPart* Music() const { return music_.get(); }

 private:
  uint32_t size_ = kHeaderSize;
  std::unique_ptr<SettingsPart> globe_;
  std::unique_ptr<SettingsPart> music_;
};

// The container the scene root created for the process (null when none exists).
CSettings* ProcessSettings();
void SetProcessSettings(CSettings* settings);

// Reads a file of the current directory whole. False when it cannot be opened.
bool ReadWholeFile(const char* name, std::vector<unsigned char>* data);
// Replaces a file through a temporary beside it, so a failed write keeps the old file.
bool ReplaceFile(const char* name, const unsigned char* data, size_t size);
