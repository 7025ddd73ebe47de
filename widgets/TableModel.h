#pragma once
// The table behind a list window: fixed-size records of 32-bit fields, an order array that
// sorting permutes, and a text pool for the text fields. Records never move once added;
// field 0 is a record's load position and field 1 its position after the last sort.
#include <cstddef>
#include <cstdint>
#include <vector>

class TableModel {
 public:
  enum ColumnType : uint8_t { kUnsigned = 1, kFloat = 2, kSigned = 3, kText = 4, kFloatWhole = 5 };
  static constexpr int kMaxColumns = 16;

  TableModel() = default;
  // Empties the table and sets its shape: `columns` fields per record (at least 2, at most
  // kMaxColumns) with the given types, room for `maxRecords` records and `poolBytes` of text.
  // Fields 0 and 1 are always unsigned.
  void Reset(int columns, const uint8_t* types, int maxRecords, size_t poolBytes);

  // Appends a record with its load and current position set to its index and every other field
  // zero (text fields empty); -1 when the table is full.
  int AddRecord();
  void SetU32(int record, int field, uint32_t v);
  void SetI32(int record, int field, int32_t v) { SetU32(record, field, uint32_t(v)); }
  void SetF32(int record, int field, float v);
  // Copies the text into the pool; false (field left as it was) when the pool has no room for
  // it and its terminating zero. `length` limits the bytes taken from `text`.
  bool SetText(int record, int field, const char* text, size_t length = SIZE_MAX);

  uint32_t U32(int record, int field) const { return Field(record, field); }
  int32_t I32(int record, int field) const { return int32_t(Field(record, field)); }
  float F32(int record, int field) const;
  // "" for a field that is not text or a record that does not exist.
  const char* Text(int record, int field) const;

  int RowCount() const { return rows_; }
  int ColumnCount() const { return columns_; }
  ColumnType Type(int column) const { return column >= 0 && column < columns_ ? types_[column] : kUnsigned; }
  size_t PoolUsed() const { return pool_.size(); }
  size_t PoolCapacity() const { return poolCapacity_; }

  // The record shown at a display position, -1 outside the table.
  int RecordAt(int position) const { return position >= 0 && position < rows_ ? int(order_[position]) : -1; }
  // The display position of a record (its field 1), -1 for no such record.
  int PositionOf(int record) const { return record >= 0 && record < rows_ ? int(Field(record, 1)) : -1; }

  // Stable merge sort of the order array by one column (equal keys keep their order, in both
  // directions); every record's field 1 becomes its new position. Text compares without
  // regard to case. An unknown column leaves the order as it is.
  void Sort(int column, bool descending);

  int firstVisible = 0;

 private:
  uint32_t Field(int record, int field) const {
    return record >= 0 && record < rows_ && field >= 0 && field < columns_
               ? records_[size_t(record) * size_t(columns_) + size_t(field)]
               : 0;
  }
  template <typename Less>
  void MergeSort(uint32_t* a, uint32_t* scratch, size_t n, const Less& less);

  int columns_ = 0;
  int rows_ = 0;
  int maxRecords_ = 0;
  ColumnType types_[kMaxColumns] = {};
  std::vector<uint32_t> records_;
  std::vector<uint32_t> order_;
  std::vector<uint32_t> scratch_;
  std::vector<char> pool_;
  size_t poolCapacity_ = 0;
};
