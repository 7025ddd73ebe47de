/*
 * Holds the settings in one working record, main_, beside a list of theme records and their names.
 * Theme operations copy a fixed byte range between main_ and a theme, and change the current index
 * in main_. Theme 0 has no name, so names_ is one shorter than themes_ and name i belongs to theme
 * i + 1; code that adds or removes a theme must change both and then call SyncCounts. Load builds
 * everything in local variables and replaces the members only once the whole record has been read.
 */
#include "globe/settings/ConfigGlobe.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"
#include "platform/base/Random.h"

namespace globe {

namespace {

// The theme name list's stored header: 52 bytes, the name count in its word at offset 4.
constexpr uint32_t kNameHeader = 52;

}  // namespace

uint32_t ConfigGlobe::Word(const Record& r, size_t at) { return base::Le32(r.data() + at); }
void ConfigGlobe::SetWord(Record& r, size_t at, uint32_t v) { base::PutLe32(r.data() + at, v); }

ConfigGlobe::ConfigGlobe() {
  SetWord(main_, kRecordSizeField, kRecordSize);
  SetWord(main_, kFlags, 1);
  for (int k = 0; k < 18; ++k) {
    // Two separate statements fix the order of the two draws, which a single expression would
    // leave to the compiler.
    const uint32_t r1 = static_cast<uint32_t>(base::NextRandom());
    const uint32_t r2 = static_cast<uint32_t>(base::NextRandom());
    SetColour(k, r1 << 9 | r2);
  }
  SetWord(main_, kLandOpacity, 255);
  SetWord(main_, kOceanOpacity, 255);
  SetWord(main_, kConstantOne, 1);
  SetWord(main_, kLineColour, 0xFFFFFF);
  SetWord(main_, kAmplify, 100);
  SetWord(main_, kNear, 8000);
  SetWord(main_, kFar, 25600);
  SetWord(main_, kCameraMode, 1);
  SetWord(main_, kSpeed, 10);
  // Theme 0 starts as a copy of the finished defaults, so this has to come after the words above
  // are set.
  themes_.push_back(main_);
  SetWord(themes_[0], kState, 1);
  SyncCounts();
}

// Only the main record carries the theme count; the same word in each theme record is kept at
// zero.
void ConfigGlobe::SyncCounts() {
  Set(kThemeCount, static_cast<uint32_t>(themes_.size()));
  for (Record& t : themes_) SetWord(t, kThemeCount, 0);
}

void ConfigGlobe::CopyTheme(const Record& from, Record& to) const {
  // Bytes outside the theme range stay as they are in the target.
  std::memcpy(to.data() + kThemeBegin, from.data() + kThemeBegin, kThemeEnd - kThemeBegin);
}

void ConfigGlobe::Save(record::Writer& w) const {
  const size_t start = w.Begin(kTag);
  w.Raw(main_.data(), main_.size());
  for (const Record& t : themes_) w.Raw(t.data(), t.size());
  // The name list: [length][52-byte header][names with NULs][NUL].
  size_t text = 1;
  for (const std::string& n : names_) text += n.size() + 1;
  // The length counts its own four bytes, the header and the text. Names "Day" and "Night" take 4
  // + 6 + 1 = 11 bytes, so 67 is written.
  w.U32(static_cast<uint32_t>(4 + kNameHeader + text));
  std::array<uint8_t, kNameHeader> header{};
  base::PutLe32(header.data() + 4, static_cast<uint32_t>(names_.size()));
  base::PutLe32(header.data() + 12, 260);
  w.Raw(header.data(), header.size());
  for (const std::string& n : names_) w.Raw(n.c_str(), n.size() + 1);
  w.Zeros(1);
  w.End(start);
}

record::Result ConfigGlobe::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  if (!r.Enter(kTag)) return r.Mismatch();
  Record main{};
  if (!r.Raw(main.data(), main.size())) return r.Finish();
  if (Word(main, kRecordSizeField) != kRecordSize) return r.Mismatch();

  // Starting from the present main record keeps its values for the bytes that the copy below does
  // not cover.
  Record loaded = main_;
  std::memcpy(loaded.data() + kThemeBegin, main.data() + kThemeBegin, kThemeCount + 8 - kThemeBegin);
  const int32_t count = static_cast<int32_t>(Word(loaded, kThemeCount));
  // The count is read as signed, so a huge stored value turns negative and is refused here, before
  // it can drive the loop.
  if (count < 1 || count > kMaxThemes) return {r.Length(), record::kOverrun};

  std::vector<Record> themes(1, themes_[0]);
  for (int32_t i = 0; i < count; ++i) {
    Record stored{};
    // Theme 0's stored record is read although it is not used, because the reader has to move past
    // it.
    if (!r.Raw(stored.data(), stored.size())) return r.Finish();
    if (i == 0) continue;  // theme 0 has no values of its own
    Record t{};
    SetWord(t, kRecordSizeField, kRecordSize);
    SetWord(t, kState, 1);
    std::memcpy(t.data() + kThemeBegin, stored.data() + kThemeBegin, kThemeCount + 8 - kThemeBegin);
    themes.push_back(t);
  }

  uint32_t listLength = 0;
  // A length too small for itself and the header is turned away, which also keeps the subtraction
  // for listBytes from wrapping.
  if (!r.U32(&listLength) || listLength < 4 + kNameHeader) return r.Finish();
  std::array<uint8_t, kNameHeader> header{};
  if (!r.Raw(header.data(), header.size())) return r.Finish();
  const uint32_t nameCount = base::Le32(header.data() + 4);
  std::vector<std::string> names;
  std::string name;
  // The header's count says how many names there are: an empty one (older versions saved
  // them) is one of them, not the end of the list, so the names after it keep theirs.
  const uint32_t listBytes = listLength - 4 - kNameHeader;
  uint32_t read = 0;
  // Both limits are needed: the byte limit keeps the loop inside the list, and the count stops it
  // before the closing zero is taken for another empty name. A last name without its zero is
  // dropped and replaced by the padding below.
  while (read < listBytes && names.size() < nameCount) {
    char c = 0;
    if (!r.Raw(&c, 1)) return r.Finish();
    ++read;
    if (c != '\0') {
      name += c;
      continue;
    }
    names.push_back(std::move(name));
    name.clear();
  }
  r.Skip(listBytes - read);  // the closing zero
  // Name i belongs to theme i + 1, so an empty third name becomes "Theme3".
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].empty()) names[i] = "Theme" + std::to_string(i + 1);
  // Every named theme needs a name: a list that falls short is padded so indices stay aligned.
  while (names.size() + 1 < themes.size()) names.push_back("Theme" + std::to_string(names.size() + 1));
  // Names beyond the last theme are cut, restoring one name per named theme.
  names.resize(themes.size() - 1);

  const record::Result done = r.Finish();
  // Up to this point no member has changed, so an early return leaves the present settings as they
  // were.
  if (done.status == record::kOverrun) return done;
  main_ = loaded;
  themes_ = std::move(themes);
  names_ = std::move(names);
  // The copied theme records may bring a stored count with them, so the counts are set afresh.
  SyncCounts();
  int32_t current = static_cast<int32_t>(Get(kCurrentTheme));
  if (current < 0 || current >= ThemeCount()) Set(kCurrentTheme, 0), current = 0;
  if (current == 0) LoadRandomTheme();
  return {done.consumed, done.consumed == r.Length() ? record::kLoaded : record::kOverrun};
}

void ConfigGlobe::LoadRandomTheme() {
  const int count = ThemeCount();
  // Without a named theme there is nothing to draw from, and main_ keeps its values.
  if (count < 2) return;
  const int pick = GlobeSettingsRecord::PickRandomTheme(count);
  CopyTheme(themes_[static_cast<size_t>(pick)], main_);
}

bool ConfigGlobe::SelectTheme(int index) {
  const int current = CurrentTheme();
  if (index < 0 || index >= ThemeCount() || index == current) return false;
  // Edits held in main_ go back to the theme being left, before main_ is overwritten. Theme 0
  // receives them too, but selecting it draws a named theme instead of reading them back.
  if (current >= 0 && current < ThemeCount()) CopyTheme(main_, themes_[static_cast<size_t>(current)]);
  Set(kCurrentTheme, static_cast<uint32_t>(index));
  if (index != 0)
    CopyTheme(themes_[static_cast<size_t>(index)], main_);
  else
    LoadRandomTheme();
  return true;
}

bool ConfigGlobe::SaveAs(const std::string& name) {
  if (ThemeCount() >= kMaxThemes) return false;
  Record t{};
  SetWord(t, kRecordSizeField, kRecordSize);
  SetWord(t, kState, 1);
  CopyTheme(main_, t);
  themes_.push_back(t);
  // An empty name could not be told from the end of the stored name list.
  names_.push_back(name.empty() ? "Theme" + std::to_string(themes_.size() - 1) : name);
  SyncCounts();
  // The new theme is the last one, and main_ already holds its values, so nothing is loaded. The
  // theme that was current before does not receive the edits.
  Set(kCurrentTheme, static_cast<uint32_t>(themes_.size() - 1));
  return true;
}

bool ConfigGlobe::DeleteCurrent() {
  const int current = CurrentTheme();
  if (ThemeCount() < 2 || current <= 0 || current >= ThemeCount()) return false;
  themes_.erase(themes_.begin() + current);
  names_.erase(names_.begin() + (current - 1));
  SyncCounts();
  // With themes 0 to 3, deleting 2 leaves index 2, formerly theme 3, while deleting 3 falls back
  // to 2. Deleting the only named theme leads to theme 0, whose own record is then loaded.
  const int next = std::min(current, ThemeCount() - 1);
  Set(kCurrentTheme, static_cast<uint32_t>(next));
  CopyTheme(themes_[static_cast<size_t>(next)], main_);
  return true;
}

}  // namespace globe
