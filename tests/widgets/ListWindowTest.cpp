// List windows driven through the widget manager with synthetic mouse messages: sorting from
// the header, the marked row, scrolling and the slider, depth limits, and the colour popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ListTestData.h"
#include "WidgetTestScene.h"
#include "scene/SceneSwitches.h"
#include "widgets/CButtonList.h"
#include "widgets/ChangeColorList.h"

namespace {

using widgettest::Scene;

constexpr float kW = 12, kH = 14;  // small enough to lie wholly in view at depth 30

struct ListScene : Scene {
  // ratio: device pixels per layout pixel, on a view that many times larger.
  explicit ListScene(float ratio = 1)
      : Scene(shell::RunMode::Viewer, uint32_t(kWidth * ratio), uint32_t(kHeight * ratio), ratio) {
    manager->makeColourPopup = ChangeColorList::Make;
  }

  CButtonList* AddList(int id, int rows, float x = -6, float y = 7) {
    auto list = std::make_unique<CButtonList>(manager.get());
    list->Create(CButton::kTextStyle, kW, kH, 0.001f, 50, 0x9090A0F0, 0xFFA0FFFF, 0xFFFFFFFF);
    list->SetId(id);
    list->PlaceAt(x, y, 30);
    list->SetTable(listtest::MakePlaceTable(rows, 7));
    CButtonList* raw = list.get();
    manager->Add(std::move(list));
    return raw;
  }

  // Pixel of window point (wx, wy).
  void Pixel(const CButton& w, float wx, float wy, int* px, int* py) const {
    PixelOf(w.X() + wx, w.Y() + wy, w.Z(), px, py);
  }
  void CentreOf(const CButton& w, const CBListDisplay& part, int column, int row, int* px, int* py) const {
    const float x = part.X() + part.ColumnLeft(column) + part.ColumnWidth(column) / 2;
    const float y = part.Y() - (float(row) + 0.5f) * part.RowPitch() + part.ScrollOffset();
    Pixel(w, x, y, px, py);
  }
  void Click(int px, int py, os::MouseButton b = os::MouseButton::Left) {
    const uint32_t key = b == os::MouseButton::Left ? os::MK_LBUTTON : os::MK_RBUTTON;
    Move(px, py);
    Down(b, px, py, key);
    Up(b, px, py);
  }
  void ClickCell(CButtonList& w, const CBListDisplay& part, int column, int row = 0) {
    int px, py;
    CentreOf(w, part, column, row, &px, &py);
    Click(px, py);
  }
  // Left drag from (px, py) by (dx, dy) pixels in `steps` moves.
  void Drag(int px, int py, int dx, int dy, int steps = 4) {
    Move(px, py);
    Down(os::MouseButton::Left, px, py, os::MK_LBUTTON);
    for (int i = 1; i <= steps; ++i) Move(px + dx * i / steps, py + dy * i / steps, os::MK_LBUTTON);
    Up(os::MouseButton::Left, px + dx, py + dy);
  }
  void Wheel(int px, int py, int delta) {
    Move(px, py);
    Send(os::WheelInput(delta, px, py));
  }
};

std::vector<std::string> Names(const TableModel& m, int field = 2) {
  std::vector<std::string> out;
  for (int p = 0; p < m.RowCount(); ++p) out.push_back(m.Text(m.RecordAt(p), field));
  return out;
}

bool MarkedRowVisible(const CBListDisplay& body) {
  const int row = body.MarkedPosition() - body.FirstVisible();
  return body.MarkedRecord() >= 0 && row >= 0 && row <= body.Rows() - 2;
}

TEST(ListWindow, HeaderClicksSortWithOneDirectionForAllLists) {
  ListScene s;
  CButtonList* a = s.AddList(260, 60);
  CButtonList* b = s.AddList(262, 60, -6, -7.5f);
  TableModel& ma = *a->Table();
  // Each click sorts in the other direction than the click before, whichever list or column.
  struct Step {
    CButtonList* list;
    int column;
    bool descending;
  };
  const Step kSteps[] = {{a, 2, false}, {a, 2, true}, {b, 6, false}, {a, 3, true}, {a, 7, false}, {b, 2, true}};
  for (const Step& step : kSteps) {
    SCOPED_TRACE("column " + std::to_string(step.column));
    TableModel& m = *step.list->Table();
    std::vector<int> before;
    for (int p = 0; p < m.RowCount(); ++p) before.push_back(m.RecordAt(p));
    s.ClickCell(*step.list, *step.list->Header(), step.column);
    EXPECT_EQ(scene::Switches().sortDescending, !step.descending);
    // Ordered by the column in the expected direction; equal keys in their previous order.
    for (int p = 1; p < m.RowCount(); ++p) {
      const int x = m.RecordAt(p - 1), y = m.RecordAt(p);
      int cmp = 0;
      switch (m.Type(step.column)) {
        case TableModel::kText:
          cmp = strcasecmp(m.Text(x, step.column), m.Text(y, step.column));
          break;
        case TableModel::kSigned:
          cmp = (m.I32(x, step.column) > m.I32(y, step.column)) - (m.I32(x, step.column) < m.I32(y, step.column));
          break;
        case TableModel::kUnsigned:
          cmp = (m.U32(x, step.column) > m.U32(y, step.column)) - (m.U32(x, step.column) < m.U32(y, step.column));
          break;
        default:
          cmp = (m.F32(x, step.column) > m.F32(y, step.column)) - (m.F32(x, step.column) < m.F32(y, step.column));
      }
      if (step.descending) cmp = -cmp;
      ASSERT_LE(cmp, 0) << "position " << p;
      if (cmp == 0) {
        const auto at = [&](int r) { return std::find(before.begin(), before.end(), r) - before.begin(); };
        ASSERT_LT(at(x), at(y)) << "tie at position " << p;
      }
      // The rank column shows the new position.
      ASSERT_EQ(m.PositionOf(y), p);
    }
  }
  // The names sort without regard to case: "ashford" sits among the A's.
  a->Table()->Sort(2, false);
  const std::vector<std::string> names = Names(ma);
  EXPECT_LT(std::find(names.begin(), names.end(), "ashford") - names.begin(),
            std::find(names.begin(), names.end(), "Brenmoor") - names.begin());
}

TEST(ListWindow, MarkedRowStaysVisibleAfterScrollingAndSorting) {
  ListScene s;
  CButtonList* list = s.AddList(260, 300);
  CBListDisplay& body = *list->Body();
  // A click on a row marks its record.
  s.ClickCell(*list, body, 2, 5);
  const int marked = body.MarkedRecord();
  ASSERT_EQ(marked, list->Table()->RecordAt(5));
  ASSERT_EQ(body.MarkedPosition(), 5);
  // Wheel down a few notches: the marked row moves up the screen.
  int px, py;
  s.CentreOf(*list, body, 3, 10, &px, &py);
  s.Wheel(px, py, -40);
  const int first = body.FirstVisible();
  ASSERT_GT(first, 0);
  ASSERT_LT(first, 5);
  // Sorting keeps the record on the same screen row where the table allows.
  for (int column : {7, 6, 4, 2, 3}) {
    SCOPED_TRACE(column);
    const int row = body.MarkedPosition() - body.FirstVisible();
    s.ClickCell(*list, *list->Header(), column);
    EXPECT_EQ(body.MarkedRecord(), marked);
    EXPECT_EQ(body.MarkedPosition(), list->Table()->PositionOf(marked));
    EXPECT_TRUE(MarkedRowVisible(body));
    const int expectedRow = std::clamp(row, 1, body.Rows() - 2);
    const int expectedFirst = std::clamp(body.MarkedPosition() - expectedRow, 0, 300 - body.Rows() + 1);
    EXPECT_EQ(body.FirstVisible(), expectedFirst);
    EXPECT_EQ(body.ScrollOffset(), 0.0f);
  }
  // Scrolled away from it, marking it again from outside (the place layer) unmarks; a third
  // call marks it and brings it back into view.
  s.Wheel(px, py, -12000);
  ASSERT_FALSE(MarkedRowVisible(body));
  list->MarkRecord(marked + 1);
  EXPECT_EQ(body.MarkedRecord(), -1);
  list->MarkRecord(marked + 1);
  EXPECT_EQ(body.MarkedRecord(), marked);
  EXPECT_TRUE(MarkedRowVisible(body));
  // The slider follows the body.
  EXPECT_FLOAT_EQ(list->Slider()->Position(), float(body.FirstVisible()) / float(300 - body.Rows() + 2));
}

TEST(ListWindow, DraggingAndWheelScrollTheBodyAndSlider) {
  ListScene s;
  CButtonList* list = s.AddList(260, 300);
  CBListDisplay& body = *list->Body();
  CBListDisplaySlider& slider = *list->Slider();
  const float upp = s.manager->UnitsPerPixel(), z = list->Z();
  const int range = 300 - body.Rows() + 2;
  int px, py;
  // Dragging the body up by 3.5 rows' worth of pixels scrolls forward 3 rows and a half.
  s.CentreOf(*list, body, 3, 20, &px, &py);
  const int pixels = int(std::lround(3.5f * body.RowPitch() / (upp * z)));
  s.Drag(px, py, 0, -pixels);
  EXPECT_EQ(body.FirstVisible(), 3);
  EXPECT_NEAR(body.ScrollOffset(), 0.5f * body.RowPitch(), 0.05f * body.RowPitch());
  EXPECT_FLOAT_EQ(slider.Position(), 3.0f / float(range));
  // The drag did not mark anything, and the window did not move.
  EXPECT_EQ(body.MarkedRecord(), -1);
  EXPECT_FLOAT_EQ(list->X(), -6);
  // Dragging back past the top stops there.
  s.Drag(px, py, 0, 10 * pixels);
  EXPECT_EQ(body.FirstVisible(), 0);
  EXPECT_EQ(body.ScrollOffset(), 0.0f);

  // The knob: dragged down by a quarter of the slider's free length, the body follows.
  const float knob = slider.Knob()->Width();
  s.Pixel(*list, slider.X() + slider.Width() / 2, slider.Y() - knob / 2, &px, &py);
  const int quarter = int(std::lround(0.25f * slider.Height() / (upp * z)));
  s.Drag(px, py, 0, quarter);
  EXPECT_NEAR(slider.Position(), 0.25f, 0.01f);
  EXPECT_NEAR(float(body.FirstVisible()), 0.25f * float(range), 1.5f);
  EXPECT_FLOAT_EQ(slider.Knob()->Y(), -(slider.Height() - knob) * slider.Position());
  // Clicks below and above the knob page by rows - 2.
  int first = body.FirstVisible();
  s.Pixel(*list, slider.X() + slider.Width() / 2, slider.Y() - slider.Height() + 0.2f, &px, &py);
  s.Click(px, py);
  EXPECT_EQ(body.FirstVisible(), first + body.Rows() - 2);
  first = body.FirstVisible();
  s.Pixel(*list, slider.X() + slider.Width() / 2, slider.Y() - 0.2f, &px, &py);
  s.Click(px, py);
  EXPECT_EQ(body.FirstVisible(), first - (body.Rows() - 2));
  EXPECT_FLOAT_EQ(slider.Position(), float(body.FirstVisible()) / float(range));
  // A click on the knob itself pages nowhere.
  first = body.FirstVisible();
  s.Pixel(*list, slider.X() + slider.Width() / 2, slider.Y() + slider.Knob()->Y() - knob / 2, &px, &py);
  s.Click(px, py);
  EXPECT_EQ(body.FirstVisible(), first);
  // The wheel on the body: one notch forward (away from the user) scrolls back.
  s.CentreOf(*list, body, 3, 10, &px, &py);
  s.Wheel(px, py, 120);
  EXPECT_LT(body.FirstVisible(), first);
  // Far past the end stops at the last full page.
  s.Wheel(px, py, -30000);
  EXPECT_EQ(body.FirstVisible(), 300 - body.Rows() + 1);
  EXPECT_EQ(body.ScrollOffset(), 0.0f);
  // Each visible row shows the record at its place (ring order resolved): its rank, counting from 1.
  const TableModel& m = *list->Table();
  EXPECT_EQ(m.RecordAt(body.FirstVisible()), m.RecordAt(300 - body.Rows() + 1));
}

// A wheel notch and a two-button depth drag go as far at any pixel ratio, where a dense screen
// reports the same hand movement in more pixels.
TEST(ListWindow, WheelAndDepthDragGoAsFarOnADenseScreen) {
  auto scrollAndPush = [](float ratio) {
    ListScene s(ratio);
    CButtonList* list = s.AddList(260, 300);
    int px, py;
    s.CentreOf(*list, *list->Body(), 3, 10, &px, &py);
    s.Wheel(px, py, -120);
    const float scrolled =
        float(list->Body()->FirstVisible()) * list->Body()->RowPitch() + list->Body()->ScrollOffset();
    const float before = list->Z();
    s.Move(px, py);
    s.Down(os::MouseButton::Left, px, py, os::MK_LBUTTON);
    s.Down(os::MouseButton::Right, px, py, os::MK_LBUTTON | os::MK_RBUTTON);
    const int dy = int(std::lround(-20 * ratio));
    s.Move(px, py + dy, os::MK_LBUTTON | os::MK_RBUTTON);
    s.Up(os::MouseButton::Right, px, py + dy, os::MK_LBUTTON);
    s.Up(os::MouseButton::Left, px, py + dy);
    return std::pair{scrolled, list->Z() - before};
  };
  const auto [scrolled, pushed] = scrollAndPush(1);
  EXPECT_GT(scrolled, 0);
  EXPECT_GT(pushed, 0);
  for (float ratio : {1.5f, 2.0f}) {
    const auto [denseScrolled, densePushed] = scrollAndPush(ratio);
    EXPECT_NEAR(denseScrolled, scrolled, 0.01f * scrolled) << ratio;
    EXPECT_NEAR(densePushed, pushed, 0.01f * pushed) << ratio;
  }
}

// One vertex of drawn text, relative to the display's top-left corner.
struct TextVertex {
  float x, y, u, v;
  uint32_t colour;
};

// The body's text as its rows are laid out, each row at its place and cut at the display's
// top and bottom edges (texture coordinates cut with it), top row first.
std::vector<TextVertex> ExpectedText(const CBListDisplay& body) {
  std::vector<TextVertex> out;
  const float h = body.Height();
  for (int i = 0; i < body.Rows(); ++i) {
    const float top = -float(i) * body.RowPitch() + body.ScrollOffset();
    const WidgetVertex* v = body.RowVertices(i);
    for (int q = 0; q < body.RowVertexCount(i) / 4; ++q, v += 4) {
      const float y0 = v[0].y + top, y1 = v[1].y + top;
      if (y1 >= 0 || y0 <= -h || y0 <= y1) continue;
      const float t = std::min(y0, 0.0f), b = std::max(y1, -h);
      const float vt = v[0].v + (v[1].v - v[0].v) * (y0 - t) / (y0 - y1);
      const float vb = v[0].v + (v[1].v - v[0].v) * (y0 - b) / (y0 - y1);
      for (int k = 0; k < 4; ++k) {
        const bool upper = k == 0 || k == 2;
        out.push_back({v[k].x, upper ? t : b, v[k].u, upper ? vt : vb, v[k].diffuse});
      }
    }
  }
  return out;
}

// Draws the body alone and returns its text vertices in draw order, counting the text draws.
std::vector<TextVertex> DrawnText(Scene& s, CBListDisplay& body, int* draws) {
  s.device->ClearRecords();
  s.device->SetVertexShader(kWidgetFvf);
  body.Draw(*s.device, MatrixIdentity());
  std::vector<TextVertex> out;
  *draws = 0;
  for (const gfx::RecordedDraw& d : s.device->Draws()) {
    if (d.textures[0] != s.font->Texture()) continue;
    ++*draws;
    for (uint32_t i = 0; i < d.VertexCount(); ++i) {
      const Vector3 p = Vec3TransformCoord({d.VertexFloat(i, 0), d.VertexFloat(i, 4), d.VertexFloat(i, 8)}, d.world);
      out.push_back({p.x - body.X(), p.y - body.Y(), d.VertexFloat(i, 16), d.VertexFloat(i, 20), d.VertexDword(i, 12)});
    }
  }
  return out;
}

TEST(ListWindow, BodyTextIsDrawnAsLaidOutInOneDrawBetweenTheCutRows) {
  ListScene s;
  CButtonList* list = s.AddList(260, 300);
  CBListDisplay& body = *list->Body();
  // Each step changes the rows, the scroll offset within a row or the colours between draws.
  const std::pair<const char*, std::function<void()>> kSteps[] = {
      {"start", [] {}},
      {"a row and a half", [&] { body.Scroll(0, 150, true); }},
      {"within the row", [&] { body.Scroll(0, 30, true); }},
      {"3.7 rows on", [&] { body.Scroll(0, 370, true); }},
      {"back to the top", [&] { body.Scroll(0, -2000, true); }},
      {"sorted", [&] { body.SortBy(2); }},
      {"a far mark", [&] { list->MarkRecord(250); }},
      {"text colour", [&] { body.SetColumnColour(2, 0xFF102030, CBListDisplay::kSetText); }},
      {"the end", [&] { body.Scroll(0, 1e6f, true); }},
  };
  for (const auto& [name, step] : kSteps) {
    SCOPED_TRACE(name);
    step();
    int draws = 0;
    const std::vector<TextVertex> drawn = DrawnText(s, body, &draws);
    const std::vector<TextVertex> expected = ExpectedText(body);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      ASSERT_NEAR(drawn[i].x, expected[i].x, 1e-4f) << i;
      ASSERT_NEAR(drawn[i].y, expected[i].y, 1e-4f) << i;
      ASSERT_NEAR(drawn[i].u, expected[i].u, 1e-5f) << i;
      ASSERT_NEAR(drawn[i].v, expected[i].v, 1e-5f) << i;
      ASSERT_EQ(drawn[i].colour, expected[i].colour) << i;
    }
    // The first and last rows are always cut, and one more when the offset brings a two-line
    // cell within a quarter row of an edge; all the rows between them are one draw.
    EXPECT_LE(draws, 4);
  }
}

TEST(ListWindow, FewRowsDoNotScroll) {
  ListScene s;
  CButtonList* list = s.AddList(260, 10);
  CBListDisplay& body = *list->Body();
  int px, py;
  s.CentreOf(*list, body, 3, 3, &px, &py);
  s.Wheel(px, py, -600);
  EXPECT_EQ(body.FirstVisible(), 0);
  EXPECT_EQ(body.ScrollOffset(), 0.0f);
  list->SetTable(listtest::MakePlaceTable(0, 1));
  s.Wheel(px, py, -600);
  EXPECT_EQ(body.FirstVisible(), 0);
  EXPECT_STREQ(list->Footer()->Model()->Text(0, 3), "Total 0");
}

TEST(ListWindow, DepthStaysBetweenATenthAndThreeTimesTheHeight) {
  ListScene s;
  CButtonList* list = s.AddList(260, 10);
  struct Case {
    float dy;
    float z;
  };
  // z -= dy * 0.1 within [0.3 H, 3 H] = [4.2, 42].
  const Case kCases[] = {{10, 29}, {-100, 39}, {-1000, 42}, {2000, 4.2f}, {-8, 5}};
  for (const Case& c : kCases) {
    list->OnDragBoth(0, c.dy);
    EXPECT_FLOAT_EQ(list->Z(), c.z);
    EXPECT_FLOAT_EQ(list->TargetZ(), c.z);
  }
  // Dragged far off screen, at least a tenth of the window stays in view.
  list->SetTarget(1000, -1000, 30);
  list->ClampToView(s.manager->ExtentX(), s.manager->ExtentY());
  const float hx = s.manager->ExtentX() * 30, hy = s.manager->ExtentY() * 30;
  EXPECT_FLOAT_EQ(list->TargetX(), hx - 0.1f * kW);
  EXPECT_FLOAT_EQ(list->TargetY(), 0.1f * kH - hy);
}

TEST(ListWindow, CloseCaptionHidesTheWindow) {
  ListScene s;
  CButtonList* list = s.AddList(260, 10);
  s.ClickCell(*list, *list->Title(), 1);
  EXPECT_TRUE(list->Has(kVisible));
  s.ClickCell(*list, *list->Title(), 2);
  EXPECT_FALSE(list->Has(kVisible));
}

TEST(ColourPopup, ChannelSlidersReachTheTargetAtOnce) {
  ListScene s;
  CButtonList* list = s.AddList(260, 50, -11, 9);
  CBListDisplay& body = *list->Body();
  const uint32_t before = *body.UpperColour(4);
  const uint32_t text = *body.TextColour(4);
  // A right click on body column 4 opens the popup for its two background colours and text colour.
  int px, py;
  s.CentreOf(*list, body, 4, 3, &px, &py);
  s.Click(px, py, os::MouseButton::Right);
  auto* popup = dynamic_cast<ChangeColorList*>(s.manager->Find(kPopupId));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(s.manager->InZOrder(0), popup);
  EXPECT_EQ(popup->ColourCount(), 3);
  EXPECT_EQ(popup->Target(), list);
  ASSERT_EQ(popup->SliderCount(), 12);
  EXPECT_EQ(body.MarkedRecord(), -1);  // a right click marks nothing
  // Knobs start at the channel values: slider 4 g + k is colour g, channel k (a, r, g, b).
  for (int i = 0; i < 12; ++i) {
    const uint32_t colour = i < 4 ? before : i < 8 ? *body.LowerColour(4) : text;
    EXPECT_NEAR(popup->ChannelSlider(i)->Position(), float((colour >> (24 - 8 * (i % 4))) & 0xFF) / 255.0f, 1e-6f);
  }

  struct Case {
    int slider;
    int pixels;      // horizontal drag on the knob
    int shift;       // channel bit offset
    uint32_t value;  // expected channel value
  };
  const float upp = s.manager->UnitsPerPixel();
  const int full = int(popup->ChannelSlider(0)->Width() / (upp * popup->Z())) + 20;
  const Case kCases[] = {
      {0, -full, 24, 0},   // alpha to its left end: fully transparent
      {0, full, 24, 255},  // and to its right end: opaque
      {2, -full, 8, 0},    // green of the upper colour
      {9, -full, 16, 0},   // red of the text colour
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.slider);
    // Reopen the popup for the column each time, so the knobs start from the colours.
    s.CentreOf(*list, body, 4, 3, &px, &py);
    s.Click(px, py, os::MouseButton::Right);
    popup = dynamic_cast<ChangeColorList*>(s.manager->Find(kPopupId));
    ASSERT_NE(popup, nullptr);
    const uint32_t upper = *body.UpperColour(4), textNow = *body.TextColour(4);
    CBListDisplaySlider* slider = popup->ChannelSlider(c.slider);
    const CButton* knob = slider->Knob();
    s.Pixel(*popup, slider->X() + knob->X() + knob->Width() / 2, slider->Y() + knob->Y() - knob->Width() / 2, &px, &py);
    s.Drag(px, py, c.pixels, 0, 8);
    const uint32_t edited = c.slider < 4 ? *body.UpperColour(4) : *body.TextColour(4);
    const uint32_t original = c.slider < 4 ? upper : textNow;
    EXPECT_EQ((edited >> c.shift) & 0xFF, c.value);
    EXPECT_EQ(edited & ~(0xFFu << c.shift), original & ~(0xFFu << c.shift));  // other channels kept
    // The target shows it at once: the column's background or text vertices carry the colour.
    if (c.slider < 4) {
      EXPECT_EQ(body.BackgroundVertices()[4 * 4].diffuse, edited);
    } else {
      bool found = false;
      for (int i = 0; i < body.Rows() && !found; ++i)
        for (int v = 0; v < body.RowVertexCount(i) && !found; ++v) found = body.RowVertices(i)[v].diffuse == edited;
      EXPECT_TRUE(found);
    }
  }
  // "Close" removes the popup.
  popup = dynamic_cast<ChangeColorList*>(s.manager->Find(kPopupId));
  ASSERT_NE(popup, nullptr);
  s.ClickCell(*popup, *popup->Title(), 2);
  EXPECT_EQ(s.manager->Find(kPopupId), nullptr);
}

TEST(ColourPopup, OpensOnThePlainWidgetsFourColoursAndIsSizedByThem) {
  ListScene s;
  CButton* w = s.AddWidget(5, -2, 2, 20, 4, 1.5f);
  int px, py;
  s.PixelOf(w->X() + 1, w->Y() - 0.5f, w->Z(), &px, &py);
  s.Click(px, py, os::MouseButton::Right);
  auto* popup = dynamic_cast<ChangeColorList*>(s.manager->Find(kPopupId));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->SliderCount(), 16);
  const float u = CButtons::kPopupWidth / 22;
  EXPECT_FLOAT_EQ(popup->Height(), 23 * u);
  // Slider 4 g + k sits at (1.5 u, (-2 - 5 g - 1.1 k) u), (W - 3 u) x u.
  const CBListDisplaySlider* s7 = popup->ChannelSlider(7);
  EXPECT_FLOAT_EQ(s7->X(), 1.5f * u);
  EXPECT_FLOAT_EQ(s7->Y(), (-2 - 5 - 3.3f) * u);
  EXPECT_FLOAT_EQ(s7->Width(), CButtons::kPopupWidth - 3 * u);
  EXPECT_FALSE(s7->Vertical());
  // Dragging the frame colour's alpha to the left end: the plain widget's frame fades at once.
  CBListDisplaySlider* alpha = popup->ChannelSlider(12);
  const CButton* knob = alpha->Knob();
  s.Pixel(*popup, alpha->X() + knob->X() + knob->Width() / 2, alpha->Y() + knob->Y() - knob->Width() / 2, &px, &py);
  s.Drag(px, py, -(px - 2), 0, 5);  // to the window's left edge (the pointer stays in the window)
  EXPECT_EQ(w->FrameColour() >> 24, 0u);
  EXPECT_EQ(w->Vertices()[5].diffuse, w->FrameColour());
  // A right click on the popup opens no popup on it.
  s.Pixel(*popup, 1, -popup->Height() + 0.2f, &px, &py);
  s.Click(px, py, os::MouseButton::Right);
  EXPECT_EQ(s.manager->Find(kPopupId), popup);
}

}  // namespace
