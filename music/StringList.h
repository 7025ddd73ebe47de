#pragma once
// A counted list of strings kept in one growing text area, with its stored record form.
// Used for the music settings' file and directory lists and for the globe's theme names.
#include <cstdint>
#include <string>
#include <vector>

namespace music {

class StringList {
 public:
  static constexpr uint32_t kHeaderBytes = 52;
  static constexpr uint32_t kEntrySize = 260;
  static constexpr uint32_t kInitialSlots = 10;
  static constexpr uint32_t kInitialText = 650;

  StringList();

  int Count() const { return static_cast<int>(slots_.size()); }
  const char* At(int index) const;
  int32_t Spare() const { return spare_; }
  void SetSpare(int32_t v) { spare_ = v; }
  uint32_t SlotCapacity() const { return slotCapacity_; }
  uint32_t TextCapacity() const { return textCapacity_; }
  uint32_t TextUsed() const { return textUsed_; }

  void Add(const std::string& text);
  // Moves the entry to the end (the others close up) and drops it; returns the new count.
  int RemoveAt(int index);
  // Every entry NUL-terminated, then an empty string. Valid until the next call or change.
  const char* AllAsMultiString();
  void RemoveAll();

  // Moves one entry from position from to position to; the entries between close up.
  void Move(int from, int to);
  // Operations on the selected positions (ascending, at most 256 are used).
  void MoveToTop(const std::vector<int>& selected);
  void MoveUp(const std::vector<int>& selected);
  void MoveDown(const std::vector<int>& selected);
  void MoveToBottom(const std::vector<int>& selected);
  void RemoveSelected(const std::vector<int>& selected);

  // "%3d  %s" with the 1-based number.
  std::string RowText(int index) const;

  // [int32 length][52-byte header][each string with its NUL][one more NUL]; 56 bytes when empty.
  std::vector<uint8_t> Save() const;
  // Returns false for a damaged record (the list is left empty); *consumed = record length.
  bool Load(const uint8_t* record, size_t size, size_t* consumed);

 private:
  void GrowFor(size_t bytes);
  static std::vector<int> Clean(const std::vector<int>& selected, int count);

  std::vector<uint32_t> slots_;  // offsets into text_
  std::vector<char> text_;
  std::vector<char> result_;
  uint32_t slotCapacity_ = kInitialSlots;
  uint32_t textCapacity_ = kInitialText;
  uint32_t textUsed_ = 0;
  int32_t spare_ = 0;
};

}  // namespace music
