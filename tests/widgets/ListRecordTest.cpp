// The list windows' records against hand-written byte fixtures: a grid display's column
// colours, and a whole text window with its part records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ListTestData.h"
#include "WidgetTestScene.h"
#include "widgets/CButtonList.h"
#include "widgets/TextList.h"

namespace {

using widgettest::Scene;

// Little-endian fixture bytes, written out field by field.
struct Fixture {
  std::vector<unsigned char> b;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Tag(const char* t) { b.insert(b.end(), t, t + std::strlen(t) + 1); }
  record::Bytes Bytes() const { return {b.data(), b.size()}; }
};

std::vector<unsigned char> SaveOf(const CBListDisplay& d) {
  record::Writer w;
  d.Save(w);
  return w.Take();
}

std::vector<unsigned char> SaveOf(const CButton& b) {
  record::Writer w;
  b.Save(w);
  return w.Take();
}

// A three-column display record.
Fixture DisplayFixture() {
  Fixture f;
  f.U32(58);                   //  0: length
  f.Tag("savecblistdisplay");  //  4: tag, 18 bytes
  f.U32(0xF0FFFFFF);           // 22: column 0 upper
  f.U32(0xF0777777);           // 26: column 0 lower
  f.U32(0xA0F08080);           // 30: column 1 upper
  f.U32(0xA0773F3F);           // 34: column 1 lower
  f.U32(0x11223344);           // 38: column 2 upper
  f.U32(0x55667788);           // 42: column 2 lower
  f.U32(0xFFFFFFFF);           // 46: column 0 text
  f.U32(0xFF00FF00);           // 50: column 1 text
  f.U32(0x80112233);           // 54: column 2 text
  EXPECT_EQ(f.b.size(), 58u);
  return f;
}

TEST(ListRecords, DisplayColoursRoundTripByteForByte) {
  Scene s;
  static const float kWeights[] = {1, 2, 1};
  CBListDisplay d(s.manager.get(), CBListDisplay::kFooter);
  d.Create(6, 1, 3, 1, 1, 40, kWeights);
  const Fixture f = DisplayFixture();
  const record::Result r = d.Load(f.Bytes());
  EXPECT_EQ(r.status, record::kLoaded);
  EXPECT_EQ(r.consumed, 58u);
  EXPECT_EQ(*d.UpperColour(1), 0xA0F08080u);
  EXPECT_EQ(*d.LowerColour(2), 0x55667788u);
  EXPECT_EQ(*d.TextColour(1), 0xFF00FF00u);
  // The geometry takes the colours: column 2's quad, upper then lower vertices.
  EXPECT_EQ(d.BackgroundVertices()[8].diffuse, 0x11223344u);
  EXPECT_EQ(d.BackgroundVertices()[9].diffuse, 0x55667788u);
  EXPECT_EQ(SaveOf(d), f.b);

  // A display of another column count keeps its colours; so does one given a foreign tag.
  CBListDisplay four(s.manager.get(), CBListDisplay::kFooter);
  four.Create(6, 1, 4, 1, 1, 40, nullptr);
  const std::vector<unsigned char> before = SaveOf(four);
  EXPECT_EQ(four.Load(f.Bytes()).status, record::kOverrun);
  EXPECT_EQ(SaveOf(four), before);
  Fixture foreign = f;
  foreign.b[4 + 4] = 'x';  // "savexblistdisplay"
  const record::Result mismatch = d.Load(foreign.Bytes());
  EXPECT_EQ(mismatch.status, record::kTagMismatch);
  EXPECT_EQ(mismatch.consumed, 58u);
  // The lists' column shading: 0x180 darkens the lower colour to 127/256 of each channel.
  d.SetColumnColour(0, 0x80FF8040, CBListDisplay::kSetBackground | 0x80);
  EXPECT_EQ(*d.LowerColour(0), 0x807E3F1Fu);
  d.SetColumnColour(0, 0x80FF8040, CBListDisplay::kSetBackground);
  EXPECT_EQ(*d.LowerColour(0), 0x80FF8040u);
}

void DisplayRecord(Fixture& f, int columns, uint32_t seed) {
  for (int c = 0; c < columns; ++c) {
    f.U32(seed + uint32_t(c));          // upper
    f.U32(seed + 0x100 + uint32_t(c));  // lower
  }
  for (int c = 0; c < columns; ++c) f.U32(seed + 0x200 + uint32_t(c));  // text
}

// A text window (W 20, H 27) with id 263: window fields, then title, body, footer and slider.
Fixture TextWindowFixture() {
  Fixture f;
  f.U32(330);                        //   0: length
  f.Tag("savecbuttonlist");          //   4: tag, 16 bytes
  f.U32(263);                        //  20: id
  f.U32(0);                          //  24: reserved
  f.U32(0x23);                       //  28: state: visible, enabled, latched
  f.F32(-3.5f);                      //  32: target x
  f.F32(6.25f);                      //  36: target y
  f.F32(40.0f);                      //  40: target z
  f.F32(20.0f);                      //  44: width
  f.F32(27.0f);                      //  48: height
  f.U32(0x9090A0F0);                 //  52: top colour
  f.U32(0x9190A0F0);                 //  56: bottom colour
  f.U32(0xFFFFFFF0);                 //  60: text colour
  f.U32(0xFFA0FFFF);                 //  64: frame colour
  f.U32(82);                         //  68: title record, 5 columns
  f.Tag("savecblistdisplay");        //  72
  DisplayRecord(f, 5, 0x10000);      //  90 .. 150
  f.U32(82);                         // 150: body record, 5 columns
  f.Tag("savecblistdisplay");        // 154
  DisplayRecord(f, 5, 0x20000);      // 172 .. 232
  f.U32(58);                         // 232: footer record, 3 columns
  f.Tag("savecblistdisplay");        // 236
  DisplayRecord(f, 3, 0x30000);      // 254 .. 290
  f.U32(40);                         // 290: slider record, 1 column
  f.Tag("savecblistdisplayslider");  // 294: 24 bytes
  DisplayRecord(f, 1, 0x40000);      // 318 .. 330
  EXPECT_EQ(f.b.size(), 330u);
  return f;
}

std::unique_ptr<TextList> MakeTextWindow(CButtons* manager, int id) {
  auto t = std::make_unique<TextList>(manager);
  t->Create(CButton::kTextStyle, 20, 27, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  t->SetId(id);
  return t;
}

TEST(ListRecords, TextWindowLoadsFromTheFixtureAndSavesItAgain) {
  Scene s;
  const Fixture f = TextWindowFixture();
  auto t = MakeTextWindow(s.manager.get(), 263);
  t->SetState(0);
  const record::Result r = t->Load(f.Bytes());
  ASSERT_EQ(r.status, record::kLoaded);
  EXPECT_EQ(r.consumed, 330u);
  EXPECT_EQ(t->State(), 0x23u);  // a window saved as visible comes back visible
  EXPECT_FLOAT_EQ(t->TargetX(), -3.5f);
  EXPECT_FLOAT_EQ(t->TargetY(), 6.25f);
  EXPECT_FLOAT_EQ(t->TargetZ(), 40.0f);
  EXPECT_EQ(t->BottomColour(), 0x9190A0F0u);
  EXPECT_EQ(t->TextColour(), 0xFFFFFFF0u);
  EXPECT_EQ(*t->Title()->UpperColour(4), 0x10004u);
  EXPECT_EQ(*t->Body()->LowerColour(2), 0x20102u);
  EXPECT_EQ(*t->Footer()->TextColour(1), 0x30201u);
  EXPECT_EQ(*t->Slider()->UpperColour(0), 0x40000u);
  EXPECT_EQ(SaveOf(*t), f.b);
}

TEST(ListRecords, RecordsForOtherWindowsAndDamagedOnesChangeNothing) {
  Scene s;
  const Fixture f = TextWindowFixture();
  auto t = MakeTextWindow(s.manager.get(), 264);
  const std::vector<unsigned char> before = SaveOf(*t);
  struct Case {
    const char* name;
    Fixture bytes;
    int status;
  };
  Fixture otherTag = f;
  otherTag.b[4 + 14] = 'x';  // "savecbuttonlisx"
  Fixture partTag = f;
  partTag.b[294 + 5] = 'X';  // the slider record's tag
  std::vector<Case> cases = {{"another window's id", f, 1}, {"another tag", otherTag, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const record::Result r = t->Load(c.bytes.Bytes());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.consumed, 330u);
    EXPECT_EQ(SaveOf(*t), before);
  }
  // With the right id: a part record of a foreign tag gives -1 to the manager; a record cut
  // short anywhere never reads past what is there.
  auto u = MakeTextWindow(s.manager.get(), 263);
  EXPECT_EQ(u->Load(partTag.Bytes()).status, record::kTagMismatch);
  for (size_t cut = 0; cut < f.b.size(); cut += 7) {
    const record::Result r = u->Load({f.b.data(), cut});
    EXPECT_NE(r.status, record::kLoaded) << cut;
  }
}

TEST(ListRecords, TableWindowSaveLoadSaveIsByteIdentical) {
  Scene s;
  auto a = std::make_unique<CButtonList>(s.manager.get());
  a->Create(CButton::kTextStyle, 25, 35, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  a->SetId(260);
  a->SetTable(listtest::MakePlaceTable(100, 3));
  a->SetTarget(2.5f, 4, 50);
  a->Body()->SetColumnColour(3, 0x12345678, CBListDisplay::kSetBackground | CBListDisplay::kSetText);
  a->Slider()->SetColumnColour(0, 0x80402010, CBListDisplay::kSetBackground | 0x80);
  const std::vector<unsigned char> first = SaveOf(*a);
  // 4 + 16 + 48, then title (4 columns), header and body (9), footer (3), slider (1).
  EXPECT_EQ(first.size(), 68u + (22 + 48) + 2 * (22 + 108) + (22 + 36) + (28 + 12));

  auto b = std::make_unique<CButtonList>(s.manager.get());
  b->Create(CButton::kTextStyle, 25, 35, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
  b->SetId(260);
  ASSERT_EQ(b->Load({first.data(), first.size()}).status, record::kLoaded);
  EXPECT_EQ(*b->Body()->UpperColour(3), 0x12345678u);
  EXPECT_EQ(SaveOf(*b), first);
}

}  // namespace
