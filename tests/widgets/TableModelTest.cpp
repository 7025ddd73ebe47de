#include "widgets/TableModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records in display order.
std::vector<int> Order(const TableModel& m) {
  std::vector<int> out;
  for (int p = 0; p < m.RowCount(); ++p) out.push_back(m.RecordAt(p));
  return out;
}

// Fields: 0 load position, 1 position, 2 unsigned, 3 float, 4 signed, 5 text, 6 float (whole).
TableModel Sample() {
  static const uint8_t kTypes[] = {1, 1, 1, 2, 3, 4, 5};
  struct Row {
    uint32_t u;
    float f;
    int32_t i;
    const char* text;
  };
  static const Row kRows[] = {
      {7, 2.5f, -3, "cherry"},   {0x80000000u, -1.5f, 0, "Banana"}, {7, 0.25f, 12, "apple"},
      {1, 2.5f, -300, "BANANA"}, {0, -1.5f, 0, "\001apricot"},      {7, 1e9f, -3, "banana"},
  };
  TableModel m;
  m.Reset(7, kTypes, 10, 200);
  for (const Row& row : kRows) {
    int r = m.AddRecord();
    m.SetU32(r, 2, row.u);
    m.SetF32(r, 3, row.f);
    m.SetI32(r, 4, row.i);
    EXPECT_TRUE(m.SetText(r, 5, row.text));
    m.SetF32(r, 6, row.f * 2);
  }
  return m;
}

TEST(TableModel, SortsEveryColumnTypeStablyInBothDirections) {
  // Expected orders written out by hand: equal keys keep the load order whichever direction.
  struct Case {
    int column;
    bool descending;
    std::vector<int> order;
  };
  const Case kCases[] = {
      // unsigned: 0x80000000 is the largest, not a negative number
      {2, false, {4, 3, 0, 2, 5, 1}},
      {2, true, {1, 0, 2, 5, 3, 4}},
      // float
      {3, false, {1, 4, 2, 0, 3, 5}},
      {3, true, {5, 0, 3, 2, 1, 4}},
      // signed: -300 first
      {4, false, {3, 0, 5, 1, 4, 2}},
      {4, true, {2, 1, 4, 0, 5, 3}},
      // text without regard to case; the leading alignment byte is not part of the key
      {5, false, {2, 4, 1, 3, 5, 0}},
      {5, true, {0, 1, 3, 5, 4, 2}},
      // the other float type
      {6, false, {1, 4, 2, 0, 3, 5}},
      // load position
      {0, true, {5, 4, 3, 2, 1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + (c.descending ? " descending" : " ascending"));
    TableModel m = Sample();
    m.Sort(c.column, c.descending);
    EXPECT_EQ(Order(m), c.order);
    // Field 1 is rewritten to the new position; the records themselves stay where they were.
    for (int p = 0; p < m.RowCount(); ++p) EXPECT_EQ(m.PositionOf(m.RecordAt(p)), p);
    for (int r = 0; r < m.RowCount(); ++r) EXPECT_EQ(m.U32(r, 0), uint32_t(r));
    EXPECT_STREQ(m.Text(2, 5), "apple");
    EXPECT_EQ(m.I32(3, 4), -300);
  }
}

TEST(TableModel, EqualKeysKeepThePreviousSortOrder) {
  TableModel m = Sample();
  m.Sort(4, true);   // signed descending: 2 1 4 0 5 3
  m.Sort(2, false);  // unsigned: {4: 0} {3: 1} {0, 2, 5: 7} {1}: the 7s keep the previous order 2 0 5
  EXPECT_EQ(Order(m), (std::vector<int>{4, 3, 2, 0, 5, 1}));
  m.Sort(2, true);
  EXPECT_EQ(Order(m), (std::vector<int>{1, 2, 0, 5, 3, 4}));
}

// Against std::stable_sort for sizes around the powers of two where the split changes, with
// many duplicate keys, chained sorts and both directions.
TEST(TableModel, MatchesAStableSortForManySizes) {
  static const uint8_t kTypes[] = {1, 1, 3, 4};
  const char* kWords[] = {"a", "B", "b", "A", "c", "ab", "AB", ""};
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 214013 + 2531011) >> 16 & 0x7FFF; };
  for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 31, 33, 100, 1000, 1025}) {
    TableModel m;
    m.Reset(4, kTypes, n, 4 * size_t(n));
    for (int r = 0; r < n; ++r) {
      ASSERT_EQ(m.AddRecord(), r);
      m.SetI32(r, 2, int32_t(next() % 7) - 3);
      ASSERT_TRUE(m.SetText(r, 3, kWords[next() % 8]));
    }
    std::vector<int> expected = Order(m);
    for (int step = 0; step < 6; ++step) {
      int column = 2 + step % 2;
      bool descending = step % 3 == 1;
      auto before = [&](int x, int y) {
        if (column == 2) return m.I32(x, 2) < m.I32(y, 2);
        return strcasecmp(m.Text(x, 3), m.Text(y, 3)) < 0;
      };
      if (descending)
        std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) { return before(y, x); });
      else
        std::stable_sort(expected.begin(), expected.end(), before);
      m.Sort(column, descending);
      ASSERT_EQ(Order(m), expected) << "n " << n << " step " << step;
      for (int p = 0; p < n; ++p) ASSERT_EQ(m.PositionOf(m.RecordAt(p)), p);
    }
  }
}

TEST(TableModel, BoundsAreKept) {
  static const uint8_t kTypes[] = {1, 1, 4};
  TableModel m;
  m.Reset(3, kTypes, 2, 8);
  ASSERT_EQ(m.AddRecord(), 0);
  ASSERT_EQ(m.AddRecord(), 1);
  EXPECT_EQ(m.AddRecord(), -1);
  EXPECT_EQ(m.RowCount(), 2);
  // 8 bytes of pool: "1234567" and its zero fit, nothing after it.
  EXPECT_FALSE(m.SetText(0, 2, "123456789"));
  EXPECT_STREQ(m.Text(0, 2), "");
  EXPECT_TRUE(m.SetText(0, 2, "1234567"));
  EXPECT_FALSE(m.SetText(1, 2, "x"));
  EXPECT_STREQ(m.Text(1, 2), "");
  EXPECT_TRUE(m.SetText(1, 2, "", 0));
  // Fields that are not text, records and columns that do not exist.
  EXPECT_FALSE(m.SetText(0, 1, "x"));
  EXPECT_STREQ(m.Text(0, 1), "");
  EXPECT_STREQ(m.Text(5, 2), "");
  EXPECT_EQ(m.U32(-1, 0), 0u);
  EXPECT_EQ(m.RecordAt(2), -1);
  EXPECT_EQ(m.PositionOf(-1), -1);
  m.Sort(7, false);
  m.Sort(-1, true);
  EXPECT_EQ(Order(m), (std::vector<int>{0, 1}));
  // A text limited by length.
  m.Reset(3, kTypes, 1, 100);
  m.AddRecord();
  EXPECT_TRUE(m.SetText(0, 2, "abcdef", 3));
  EXPECT_STREQ(m.Text(0, 2), "abc");
}

}  // namespace
