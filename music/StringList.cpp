/*
 * Keeps strings packed end to end in one character area and orders them through a vector of
 * offsets. Adding appends text and an offset; moving and removing touch the offsets alone, so the
 * text of removed entries stays in the area until RemoveAll or Load resets it. The selection
 * operations first normalise their positions through Clean and then reorder through Move. Save
 * writes the entries in offset order, and Load rebuilds the list by adding them again.
 */
#include "music/StringList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace music {
namespace {

// Stores the low byte first whatever the host's byte order: 260 becomes 04 01 00 00.
void PutInt(std::vector<uint8_t>& out, size_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

}  // namespace

StringList::StringList() : text_(kInitialText) { slots_.reserve(kInitialSlots); }

const char* StringList::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return text_.data() + slots_[index];
}

// The first step goes from 10 slots and 650 bytes to 60 slots and 60 * 65 = 3900 bytes. Resizing
// can relocate the area, so pointers from At do not outlive an Add that grows.
void StringList::GrowFor(size_t bytes) {
  // Grows by one step as a rule; a text longer than one step grows until it fits.
  while (textCapacity_ < textUsed_ + bytes + 1 || slots_.size() >= slotCapacity_) {
    slotCapacity_ += 50;
    textCapacity_ = slotCapacity_ * 65;
  }
  text_.resize(textCapacity_);
  slots_.reserve(slotCapacity_);
}

void StringList::Add(const std::string& text) {
  const size_t n = std::strlen(text.c_str());  // up to an embedded NUL, as stored
  GrowFor(n);
  std::memcpy(text_.data() + textUsed_, text.c_str(), n + 1);
  slots_.push_back(textUsed_);
  textUsed_ += static_cast<uint32_t>(n + 1);
}

int StringList::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return Count();
  Move(index, Count() - 1);
  slots_.pop_back();
  return Count();
}

// The entries "a" and "bc" give a, NUL, b, c, NUL, NUL; an empty list gives a single NUL.
const char* StringList::AllAsMultiString() {
  result_.clear();
  for (int i = 0; i < Count(); ++i) {
    const char* s = At(i);
    result_.insert(result_.end(), s, s + std::strlen(s) + 1);
  }
  result_.push_back('\0');
  return result_.data();
}

void StringList::RemoveAll() {
  slots_.clear();
  textUsed_ = 0;
}

// `to` is the position after the erase: Move(0, 2) turns A B C D into B C A D.
void StringList::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  const uint32_t moved = slots_[from];
  slots_.erase(slots_.begin() + from);
  slots_.insert(slots_.begin() + to, moved);
}

// Drops positions out of range, sorts and removes duplicates. The move loops rely on strictly
// ascending positions, and RemoveSelected on the count being exact.
std::vector<int> StringList::Clean(const std::vector<int>& selected, int count) {
  std::vector<int> s;
  for (int v : selected)
    if (v >= 0 && v < count) s.push_back(v);
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  if (s.size() > 256) s.resize(256);
  return s;
}

// Ascending order keeps later positions valid: with {2, 4}, moving 2 to 0 shifts only rows 0 and
// 1, so 4 still names its entry and goes to 1.
void StringList::MoveToTop(const std::vector<int>& selected) {
  const auto s = Clean(selected, Count());
  for (int i = 0; i < static_cast<int>(s.size()); ++i)
    if (s[i] > i) Move(s[i], i);
}

// Entries already packed against the top stay put: {0, 1, 3} moves only 3, to 2.
void StringList::MoveUp(const std::vector<int>& selected) {
  const auto s = Clean(selected, Count());
  for (int i = 0; i < static_cast<int>(s.size()); ++i)
    if (s[i] > i) Move(s[i], s[i] - 1);
}

// Runs from the last position back. i + Count() - n is the lowest row entry i can take: with 5
// rows and {2, 4}, 4 stays and 2 goes to 3.
void StringList::MoveDown(const std::vector<int>& selected) {
  const auto s = Clean(selected, Count());
  const int n = static_cast<int>(s.size());
  for (int i = n - 1; i >= 0; --i)
    if (s[i] < i + Count() - n) Move(s[i], s[i] + 1);
}

void StringList::MoveToBottom(const std::vector<int>& selected) {
  const auto s = Clean(selected, Count());
  const int n = static_cast<int>(s.size());
  for (int i = n - 1; i >= 0; --i)
    if (s[i] < i + Count() - n) Move(s[i], i + Count() - n);
}

void StringList::RemoveSelected(const std::vector<int>& selected) {
  const auto s = Clean(selected, Count());
  MoveToBottom(s);
  slots_.resize(slots_.size() - s.size());
}

std::string StringList::RowText(int index) const {
  const char* s = At(index);
  if (!s) return {};
  char head[16];
  std::snprintf(head, sizeof(head), "%3d  ", index + 1);
  return std::string(head) + s;
}

// The length counts its own 4 bytes: "a" and "bc" give 56 + 2 + 3 + 1 = 62. The closing NUL and
// the unused header bytes come from the zero fill.
std::vector<uint8_t> StringList::Save() const {
  size_t length = 4 + kHeaderBytes;
  for (int i = 0; i < Count(); ++i) length += std::strlen(At(i)) + 1;
  if (Count() > 0) length += 1;
  std::vector<uint8_t> out(length, 0);
  PutInt(out, 0, static_cast<int32_t>(length));
  PutInt(out, 4, 0);
  PutInt(out, 8, Count());
  PutInt(out, 12, spare_);
  PutInt(out, 16, static_cast<int32_t>(kEntrySize));
  PutInt(out, 20, static_cast<int32_t>(slotCapacity_));
  PutInt(out, 24, static_cast<int32_t>(textUsed_));
  PutInt(out, 28, static_cast<int32_t>(textCapacity_));
  size_t at = 4 + kHeaderBytes;
  for (int i = 0; i < Count(); ++i) {
    const size_t n = std::strlen(this->At(i)) + 1;
    std::memcpy(out.data() + at, this->At(i), n);
    at += n;
  }
  return out;
}

bool StringList::Load(const uint8_t* record, size_t size, size_t* consumed) {
  *this = StringList();
  if (consumed) *consumed = 0;
  if (!record || size < 4 + kHeaderBytes) return false;
  const int32_t length = GetInt(record);
  // The signed comparison comes first, so a negative length is rejected before the cast to size_t.
  if (length < static_cast<int32_t>(4 + kHeaderBytes) || static_cast<size_t>(length) > size) return false;
  const int32_t stored = GetInt(record + 8);
  spare_ = GetInt(record + 12);
  size_t at = 4 + kHeaderBytes;
  const size_t end = static_cast<size_t>(length);
  // Strings run until an empty one; the header's count and the record's end bound them too.
  while (Count() < stored && at < end) {
    const void* nul = std::memchr(record + at, 0, end - at);
    // An unterminated last string is dropped, yet the load still succeeds with the entries before
    // it.
    if (!nul) break;
    const size_t n = static_cast<const uint8_t*>(nul) - (record + at);
    if (n == 0) break;
    Add(std::string(reinterpret_cast<const char*>(record + at), n));
    at += n + 1;
  }
  // Reports the whole declared length even if the strings ended earlier, so a caller can step to
  // what follows the record.
  if (consumed) *consumed = end;
  return true;
}

}  // namespace music
