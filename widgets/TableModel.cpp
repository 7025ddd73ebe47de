#include "widgets/TableModel.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Case folding for the single-byte code page: ASCII and the accented Latin-1 capitals.
unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

// The alignment bytes 1 and 2 that may lead a cell text are layout, not content.
const unsigned char* SkipAlignment(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  return (*p == 1 || *p == 2) ? p + 1 : p;
}

int CompareNoCase(const char* a, const char* b) {
  const unsigned char* p = SkipAlignment(a);
  const unsigned char* q = SkipAlignment(b);
  for (;; ++p, ++q) {
    unsigned char x = Fold(*p), y = Fold(*q);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace

void TableModel::Reset(int columns, const uint8_t* types, int maxRecords, size_t poolBytes) {
  columns_ = std::clamp(columns, 2, kMaxColumns);
  maxRecords_ = std::max(maxRecords, 0);
  rows_ = 0;
  firstVisible = 0;
  for (int c = 0; c < kMaxColumns; ++c) {
    uint8_t t = (types && c < columns) ? types[c] : uint8_t(kUnsigned);
    types_[c] = (t >= kUnsigned && t <= kFloatWhole) ? ColumnType(t) : kUnsigned;
  }
  types_[0] = types_[1] = kUnsigned;
  records_.assign(size_t(maxRecords_) * size_t(columns_), 0);
  order_.assign(size_t(maxRecords_), 0);
  scratch_.assign(size_t(maxRecords_), 0);
  // Offset 0 of the pool is the empty string every new text field points at.
  poolCapacity_ = poolBytes + 1;
  pool_.clear();
  pool_.reserve(poolCapacity_);
  pool_.push_back('\0');
}

int TableModel::AddRecord() {
  if (rows_ >= maxRecords_) return -1;
  int r = rows_++;
  uint32_t* f = &records_[size_t(r) * size_t(columns_)];
  std::fill(f, f + columns_, 0u);
  f[0] = f[1] = uint32_t(r);
  order_[size_t(r)] = uint32_t(r);
  return r;
}

void TableModel::SetU32(int record, int field, uint32_t v) {
  if (record < 0 || record >= rows_ || field < 0 || field >= columns_) return;
  records_[size_t(record) * size_t(columns_) + size_t(field)] = v;
}

void TableModel::SetF32(int record, int field, float v) { SetU32(record, field, std::bit_cast<uint32_t>(v)); }

float TableModel::F32(int record, int field) const { return std::bit_cast<float>(Field(record, field)); }

bool TableModel::SetText(int record, int field, const char* text, size_t length) {
  if (record < 0 || record >= rows_ || field < 0 || field >= columns_ || types_[field] != kText) return false;
  if (!text) text = "";
  size_t n = 0;
  while (n < length && text[n]) ++n;
  if (n == 0) {
    SetU32(record, field, 0);  // the shared empty string
    return true;
  }
  if (n + 1 > poolCapacity_ - pool_.size()) return false;
  uint32_t offset = uint32_t(pool_.size());
  pool_.insert(pool_.end(), text, text + n);
  pool_.push_back('\0');
  SetU32(record, field, offset);
  return true;
}

const char* TableModel::Text(int record, int field) const {
  if (field < 0 || field >= columns_ || types_[field] != kText) return "";
  uint32_t offset = Field(record, field);
  return offset < pool_.size() ? pool_.data() + offset : "";
}

template <typename Less>
void TableModel::MergeSort(uint32_t* a, uint32_t* scratch, size_t n, const Less& less) {
  if (n < 2) return;
  // The first part is the largest power of two below n (half of n when n is one).
  size_t first = std::bit_floor(n);
  if (first == n) first /= 2;
  MergeSort(a, scratch, first, less);
  MergeSort(a + first, scratch, n - first, less);
  // Ties go to the first part, which keeps the sort stable.
  size_t i = 0, j = first, k = 0;
  while (i < first && j < n) scratch[k++] = less(a[j], a[i]) ? a[j++] : a[i++];
  while (i < first) scratch[k++] = a[i++];
  // What remains of the second part is already in place.
  std::memcpy(a, scratch, k * sizeof(uint32_t));
}

void TableModel::Sort(int column, bool descending) {
  if (column < 0 || column >= columns_ || rows_ < 2) return;
  const uint32_t* rec = records_.data();
  const size_t stride = size_t(columns_);
  const size_t col = size_t(column);
  auto key = [&](uint32_t r) { return rec[size_t(r) * stride + col]; };
  uint32_t* a = order_.data();
  uint32_t* s = scratch_.data();
  const size_t n = size_t(rows_);

  // less(x, y): y must come after x. Descending swaps the arguments, so ties still keep order.
  auto sortWith = [&](auto before) {
    if (descending)
      MergeSort(a, s, n, [&](uint32_t x, uint32_t y) { return before(y, x); });
    else
      MergeSort(a, s, n, before);
  };
  switch (types_[column]) {
    case kUnsigned:
      sortWith([&](uint32_t x, uint32_t y) { return key(x) < key(y); });
      break;
    case kSigned:
      sortWith([&](uint32_t x, uint32_t y) { return int32_t(key(x)) < int32_t(key(y)); });
      break;
    case kFloat:
    case kFloatWhole:
      sortWith([&](uint32_t x, uint32_t y) { return std::bit_cast<float>(key(x)) < std::bit_cast<float>(key(y)); });
      break;
    case kText: {
      const char* pool = pool_.data();
      const size_t used = pool_.size();
      auto text = [&](uint32_t r) {
        uint32_t o = key(r);
        return o < used ? pool + o : pool;
      };
      sortWith([&](uint32_t x, uint32_t y) { return CompareNoCase(text(x), text(y)) < 0; });
      break;
    }
  }
  for (size_t p = 0; p < n; ++p) records_[size_t(a[p]) * stride + 1] = uint32_t(p);
}
