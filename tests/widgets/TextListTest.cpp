// Text windows: breaking text into lines, the line and pool limits, the footer, and "Close".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestScene.h"
#include "widgets/TextList.h"

namespace {

using widgettest::Scene;

struct TextScene : Scene {
  // W 20 x H 27: rows 1 high, a body 19 wide with 25 rows.
  TextList* AddText(float width = 20, float height = 27) {
    auto text = std::make_unique<TextList>(manager.get());
    text->Create(CButton::kTextStyle, width, height, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
    text->SetId(263);
    text->PlaceAt(-10, 10, 40);
    TextList* raw = text.get();
    manager->Add(std::move(text));
    return raw;
  }
};

std::vector<std::string> Lines(const TextList& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.LineCount(); ++i) out.push_back(t.Line(i));
  return out;
}

std::string Footer(const TextList& t) { return t.Footer()->Model()->Text(0, 3); }

TEST(TextList, BreaksLines) {
  TextScene s;
  TextList* t = s.AddText();
  const int L = t->LineLength();
  // trunc(body width / row pitch * 2.8) = trunc(19 / (25 / 24) * 2.8)
  ASSERT_EQ(L, 51);
  const std::string a(L - 1, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"a full line ending in a blank stays whole", a + " tail", {a + " ", "tail"}},
      {"the last blank within 19 characters ends the line",
       std::string(40, 'b') + " " + std::string(15, 'c'),
       {std::string(40, 'b') + " ", std::string(15, 'c')}},
      {"a word longer than 19 at the end of a full line is cut in the middle",
       "ab " + std::string(60, 'x'),
       {"ab " + std::string(29, 'x'), std::string(31, 'x')}},
      {"no break opportunity at all: cut every L - 19 characters",
       std::string(100, 'z'),
       {std::string(32, 'z'), std::string(32, 'z'), std::string(36, 'z')}},
      {"a full line that ends the text is kept", std::string(L, 'q'), {std::string(L, 'q')}},
      {"CR LF, LF and CR each end a line; an empty line stays",
       "one\r\ntwo\nthree\rfour\r\n\r\nfive",
       {"one", "two", "three", "four", "", "five"}},
      {"a line that fills L and is followed by a break keeps its break",
       std::string(L, 'r') + "\r\nnext",
       {std::string(L, 'r'), "next"}},
      {"empty text gives no lines", "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    t->SetData(c.text.c_str(), 0, true);
    EXPECT_EQ(Lines(*t), c.lines);
    EXPECT_EQ(Footer(*t), "Total " + std::to_string(c.lines.size()) + " lines");
    EXPECT_EQ(t->Body()->FirstVisible(), 0);
  }
  t->SetData(nullptr, 0, true);
  EXPECT_EQ(t->LineCount(), 0);
}

TEST(TextList, MarkersAppendAndNumbering) {
  TextScene s;
  TextList* t = s.AddText();
  t->SetTitle("Aldoria");
  t->SetData("Background", 0, true);
  t->SetData("Hills and rivers.", 1, false);
  t->SetData("Overview", 0, false);
  EXPECT_EQ(Lines(*t), (std::vector<std::string>{"Background", "\001Hills and rivers.", "Overview"}));
  EXPECT_EQ(Footer(*t), "Total 3 lines");
  // The title row: "Line", the text and "Close" in cells 1, 2, 3.
  const TableModel& title = *t->Title()->Model();
  EXPECT_STREQ(title.Text(0, 3), "Line");
  EXPECT_STREQ(title.Text(0, 4), "Aldoria");
  EXPECT_STREQ(title.Text(0, 5), "Close");
  // Row 1 shows the line number 2 and the line, left-aligned: its text starts at the column's
  // left edge (the number is centred in column 1, so the text is the second cell laid out).
  const CBListDisplay& body = *t->Body();
  ASSERT_GT(body.RowVertexCount(1), 4);
  const int numberQuads = 1;
  EXPECT_FLOAT_EQ(body.RowVertices(1)[4 * numberQuads].x, body.ColumnLeft(2));
}

TEST(TextList, KeepsTheFirstThousandLines) {
  TextScene s;
  TextList* t = s.AddText();
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "line " + std::to_string(i) + "\r\n";
  t->SetData(text.c_str(), 1, true);
  ASSERT_EQ(t->LineCount(), 1000);
  EXPECT_EQ(std::string(t->Line(999)), "\001line 999");
  EXPECT_EQ(Footer(*t), "Total 1000 lines");
  // Appending to a full window adds nothing.
  t->SetData("more", 0, false);
  EXPECT_EQ(t->LineCount(), 1000);
}

TEST(TextList, StopsAtAFullPoolWithoutLosingLines) {
  TextScene s;
  TextList* t = s.AddText(60, 27);  // wide enough for 100-character lines
  ASSERT_EQ(t->LineLength(), 100);
  std::string text;
  for (int i = 0; i < 1200; ++i) text += std::string(99, char('a' + i % 26)) + "\r\n";
  // Each line takes 101 bytes (marker, 99 characters, zero): 990 fit in 100000 bytes.
  t->SetData(text.c_str(), 1, true);
  ASSERT_EQ(t->LineCount(), 990);
  for (int i = 0; i < 990; ++i) ASSERT_EQ(std::string(t->Line(i)), "\001" + std::string(99, char('a' + i % 26)));
  EXPECT_LE(t->Table()->PoolUsed(), t->Table()->PoolCapacity());
  // A text far larger than the pool, in one piece without any break.
  const std::string huge(300000, 'h');
  t->SetData(huge.c_str(), 0, true);
  EXPECT_EQ(t->LineCount(), 1000);
  EXPECT_LE(t->Table()->PoolUsed(), t->Table()->PoolCapacity());
  // Scrolling and drawing the full window stay inside its buffers.
  t->Body()->Scroll(0, 1e9f, true);
  EXPECT_EQ(t->Body()->FirstVisible(), 1000 - t->Body()->Rows() + 1);
  s.device->BeginScene();
  s.manager->DrawAll(*s.device, 0.02f);
  s.device->EndScene();
}

TEST(TextList, NarrowWindowsStillMoveThroughTheText) {
  TextScene s;
  // Lines shorter than the 19 characters a full line gives back keep what they took.
  TextList* t = s.AddText(3, 27);
  const int L = t->LineLength();
  ASSERT_LT(L, 19);
  const std::string text = "abcdefghij klmnopqrstuvwxyz";
  t->SetData(text.c_str(), 0, true);
  std::string joined;
  for (const std::string& line : Lines(*t)) {
    EXPECT_LE(int(line.size()), L);
    joined += line;
  }
  EXPECT_EQ(joined, text);
}

TEST(TextList, CloseHidesTheWindowAndTellsItsOwner) {
  TextScene s;
  int closed = 0;
  TextList* t = s.AddText();
  t->SetOnClose([&closed] { ++closed; });
  t->SetTitle("Aldoria");
  // Clicking the text cell does nothing; clicking "Close" (cell 3) hides the window.
  const CBListDisplay& title = *t->Title();
  for (int cell : {2, 3}) {
    int px, py;
    s.PixelOf(t->X() + title.ColumnLeft(cell) + title.ColumnWidth(cell) / 2, t->Y() - 0.5f, t->Z(), &px, &py);
    s.Move(px, py);
    s.Down(os::MouseButton::Left, px, py, os::MK_LBUTTON);
    s.Up(os::MouseButton::Left, px, py);
    EXPECT_EQ(t->Has(kVisible), cell != 3);
    EXPECT_EQ(closed, cell != 3 ? 0 : 1);
  }
}

}  // namespace
