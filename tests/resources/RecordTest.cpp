#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resources/Record.h"

namespace {

// A parent record with two fields around a nested child, like every persistent class writes.
std::vector<unsigned char> Sample(const char* parentTag = "saveparent", const char* childTag = "savechild") {
  record::Writer w;
  size_t parent = w.Begin(parentTag);
  w.U32(7);
  size_t child = w.Begin(childTag);
  w.F32(2.5f);
  w.End(child);
  w.I32(-3);
  w.End(parent);
  EXPECT_TRUE(w.Ok());
  return w.Take();
}

struct Loaded {
  uint32_t a = 0;
  float f = 0;
  int32_t b = 0;
  record::Result child, parent;
};

Loaded Load(const std::vector<unsigned char>& bytes, size_t present) {
  Loaded out;
  record::Reader r({bytes.data(), present});
  if (!r.Enter("saveparent")) {
    out.parent = r.Mismatch();
    return out;
  }
  r.U32(&out.a);
  record::Reader c(r.Child());
  if (c.Enter("savechild")) {
    c.F32(&out.f);
    out.child = c.Finish();
  } else {
    out.child = c.Mismatch();
  }
  r.I32(&out.b);
  out.parent = r.Finish();
  return out;
}

TEST(Record, RoundTripAndCaseInsensitiveTags) {
  std::vector<unsigned char> bytes = Sample();
  ASSERT_EQ(record::Le32(bytes.data()), bytes.size());
  Loaded l = Load(bytes, bytes.size());
  EXPECT_EQ(l.parent.status, record::kLoaded);
  EXPECT_EQ(l.parent.consumed, bytes.size());
  EXPECT_EQ(l.a, 7u);
  EXPECT_EQ(l.f, 2.5f);
  EXPECT_EQ(l.b, -3);

  Loaded upper = Load(Sample("SAVEPARENT", "SaveChild"), bytes.size());
  EXPECT_EQ(upper.parent.status, record::kLoaded);
  EXPECT_EQ(upper.f, 2.5f);
}

TEST(Record, ForeignTagsAndLyingLengths) {
  std::vector<unsigned char> bytes = Sample();
  // A foreign child is skipped by its own length and the parent goes on.
  Loaded foreign = Load(Sample("saveparent", "saveother"), bytes.size());
  EXPECT_EQ(foreign.child.status, record::kTagMismatch);
  EXPECT_EQ(foreign.child.consumed, 4u + 10u + 4u);
  EXPECT_EQ(foreign.b, -3);
  EXPECT_EQ(foreign.parent.status, record::kLoaded);

  // A tag that is a prefix of the wanted one, or one without its zero byte, does not match.
  Loaded prefix = Load(Sample("savepar"), bytes.size());
  EXPECT_EQ(prefix.parent.status, record::kTagMismatch);

  // Truncated in memory: reads stop at the end of the bytes, the parent reports -2.
  for (size_t present : {0u, 3u, 10u, 15u, 19u, 30u, 33u}) {
    Loaded cut = Load(bytes, present);
    EXPECT_NE(cut.parent.status, record::kLoaded) << present;
    EXPECT_EQ(cut.b, 0) << present;
  }

  // A parent length smaller than its contents: -2, and nothing is read past its end.
  std::vector<unsigned char> shortParent = bytes;
  record::PutLe32(shortParent.data(), 20);
  Loaded s = Load(shortParent, shortParent.size());
  EXPECT_EQ(s.parent.status, record::kOverrun);
  EXPECT_EQ(s.a, 7u);
  EXPECT_EQ(s.f, 0.0f);

  // A child claiming to be huge: the parent's position runs past its length: -2.
  std::vector<unsigned char> hugeChild = bytes;
  record::PutLe32(&hugeChild[4 + 11 + 4], 0xFFFFFFF0u);
  Loaded h = Load(hugeChild, hugeChild.size());
  EXPECT_EQ(h.parent.status, record::kOverrun);
  EXPECT_EQ(h.b, 0);

  // A child length below 4 cannot be walked over.
  std::vector<unsigned char> zeroChild = bytes;
  record::PutLe32(&zeroChild[4 + 11 + 4], 0);
  EXPECT_EQ(Load(zeroChild, zeroChild.size()).parent.status, record::kOverrun);
}

TEST(Record, WriterGrowsUpToItsLimitOnly) {
  record::Writer big;
  for (int i = 0; i < 10000; ++i) big.U32(uint32_t(i));
  ASSERT_TRUE(big.Ok());
  ASSERT_EQ(big.Size(), 40000u);
  EXPECT_EQ(record::Le32(big.Data() + 4 * 9999), 9999u);

  record::Writer w(12);
  size_t start = w.Begin("savex");  // 4 + 6 bytes
  w.U32(1);                         // does not fit
  w.End(start);
  EXPECT_FALSE(w.Ok());
  EXPECT_EQ(w.Size(), 10u);
}

}  // namespace
