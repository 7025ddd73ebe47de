#pragma once
// The globe settings with their named themes (record "saveconfigglobe", laid out in
// GlobeSettingsRecord.h), as the settings sheet edits them: a 156-byte main record, one 156-byte
// record per theme (theme 0 is "random") and the theme names.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "globe/settings/GlobeSettingsRecord.h"
#include "resources/Settings.h"

namespace globe {

class ConfigGlobe : public SettingsPart {
 public:
  static constexpr const char* kTag = GlobeSettingsRecord::kTag;
  static constexpr uint32_t kRecordSize = GlobeSettingsRecord::kRecordSize;
  static constexpr int kMaxThemes = GlobeSettingsRecord::kMaxThemes;
  static constexpr size_t kThemeBegin = GlobeSettingsRecord::kThemeBegin;
  static constexpr size_t kThemeEnd = GlobeSettingsRecord::kThemeEnd;

  // The record's fields (offsets of 32-bit words).
  using Field = GlobeSettingsRecord::Field;
  using enum GlobeSettingsRecord::Field;
  using Record = std::array<uint8_t, kRecordSize>;

  // Defaults with random colours and the single theme 0.
  ConfigGlobe();

  const char* Tag() const override { return kTag; }
  void Save(record::Writer& w) const override;
  // -1 for a foreign tag or a size word other than 156 (nothing applied); otherwise the record
  // is applied when every field it declares was present, and -2 is returned when the consumed
  // length differs from the record's. With current theme 0 and two or more themes, one of the
  // named themes is drawn at random into the main record.
  record::Result Load(record::Bytes bytes) override;

  uint32_t Get(Field f) const { return Word(main_, f); }
  void Set(Field f, uint32_t v) { SetWord(main_, f, v); }
  uint32_t Colour(int k) const { return Word(main_, kColours + 4 * size_t(k)); }
  void SetColour(int k, uint32_t colorref) { SetWord(main_, kColours + 4 * size_t(k), colorref); }

  int ThemeCount() const { return static_cast<int>(themes_.size()); }
  int CurrentTheme() const { return static_cast<int32_t>(Get(kCurrentTheme)); }
  // Names of themes 1..count-1 (index 0 is theme 1).
  const std::vector<std::string>& ThemeNames() const { return names_; }
  const Record& MainRecord() const { return main_; }
  const Record& Theme(int index) const { return themes_.at(static_cast<size_t>(index)); }

  // The theme operations of the settings page. The page reads its controls into the main
  // record before each.
  // Saves the main record into the current theme, makes `index` current and loads it (theme 0:
  // a random named theme when there is one). False for an invalid or unchanged index.
  bool SelectTheme(int index);
  // Appends a theme with this name holding the main record's values and makes it current.
  // False (nothing changed) with kMaxThemes themes.
  bool SaveAs(const std::string& name);
  // Deletes the current theme; the same index, or the last theme, becomes current and is loaded.
  // False for theme 0 or when it is the only theme.
  bool DeleteCurrent();
  // Copies a random named theme (1..count-1) into the main record; nothing with fewer than two.
  void LoadRandomTheme();

  static uint32_t Word(const Record& r, size_t at);
  static void SetWord(Record& r, size_t at, uint32_t v);

 private:
  void CopyTheme(const Record& from, Record& to) const;
  void SyncCounts();

  Record main_{};
  std::vector<Record> themes_;  // theme 0 first
  std::vector<std::string> names_;
};

}  // namespace globe
