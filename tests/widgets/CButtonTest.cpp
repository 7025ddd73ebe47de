// The widget base and the widget manager, driven by window messages on the recording device.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "resources/Textures.h"
#include "tests/widgets/WidgetTestScene.h"
#include "widgets/ChangeColorList.h"
#include "widgets/QuadIndexList.h"

using os::MouseButton;
using widgettest::Scene;

namespace {

constexpr float kTol = 1e-4f;

// ---- Geometry ----------------------------------------------------------------------------------

TEST(QuadIndexList, TwoTrianglesPerQuadOverItsFourVertices) {
  QuadIndexList list;
  for (int q : {0, 1, 117, QuadIndexList::kQuads - 1}) {
    const uint16_t* i = list.Data() + 6 * q;
    const int b = 4 * q;
    EXPECT_EQ(i[0], b) << q;
    EXPECT_EQ(i[1], b + 2) << q;
    EXPECT_EQ(i[2], b + 1) << q;
    EXPECT_EQ(i[3], b + 1) << q;
    EXPECT_EQ(i[4], b + 2) << q;
    EXPECT_EQ(i[5], b + 3) << q;
  }
}

TEST(CButton, BackgroundGradientAndFrameBandFadingOutwards) {
  Scene s;
  CButton* w = s.AddWidget(1, 0, 0, 15, 4, 2);
  w->SetGradient(0xFF102030, 0xFF405060);
  const WidgetVertex* v = w->Vertices();
  // Background: corners top-left, bottom-left, top-right, bottom-right, top colour above.
  const float bg[4][2] = {{0, 0}, {0, -2}, {4, 0}, {4, -2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, bg[i][0]);
    EXPECT_FLOAT_EQ(v[i].y, bg[i][1]);
    EXPECT_EQ(v[i].diffuse, i % 2 == 0 ? 0xFF102030u : 0xFF405060u);
  }
  // Band: inner vertices on the rectangle in the frame colour at z 0, outer ones 0.2 x height
  // outside at z 0.1, transparent grey.
  const float b = 0.4f;
  int inner = 0, outer = 0;
  for (int i = 4; i < 20; ++i) {
    const bool onRect = (v[i].x == 0 || v[i].x == 4) && (v[i].y == 0 || v[i].y == -2);
    if (onRect) {
      ++inner;
      EXPECT_EQ(v[i].diffuse, 0xFF8090A0u);
      EXPECT_EQ(v[i].z, 0.0f);
    } else {
      ++outer;
      EXPECT_EQ(v[i].diffuse, 0x00A0A0A0u);
      EXPECT_FLOAT_EQ(v[i].z, 0.1f);
      EXPECT_TRUE(std::fabs(v[i].x + b) < kTol || std::fabs(v[i].x - 4 - b) < kTol) << i;
      EXPECT_TRUE(std::fabs(v[i].y - b) < kTol || std::fabs(v[i].y + 2 + b) < kTol) << i;
    }
  }
  EXPECT_EQ(inner, 8);
  EXPECT_EQ(outer, 8);
}

// ---- Text layout -------------------------------------------------------------------------------

// Right edge of `text` laid out by the font alone at height h.
float FontWidth(const CFontTexture& font, const char* text, float h) {
  std::vector<GlyphQuadVertex> q(4 * std::strlen(text));
  uint32_t n = uint32_t(std::strlen(text));
  font.BuildGlyphQuads(0, 0, h, q.data(), text, &n);
  return n ? q[4 * (n - 1) + 2].x : 0;
}

struct Extent {
  float left, right, top, bottom;
};
Extent CharExtent(const CButton& w, int c) {
  const WidgetVertex* q = w.TextVertices() + 4 * c;
  return {q[0].x, q[2].x, q[0].y, q[1].y};
}

TEST(CButtonText, OneLineIsCentredShrunkOrBrokenByItsWidth) {
  Scene s;
  const float h = 1.0f;
  const float ten = FontWidth(*s.font, "ABCDEFGHIJ", h);
  ASSERT_GT(ten, 0);
  struct Case {
    const char* name;
    float width;  // of the widget, as a multiple of the text width
    int lines;
  } cases[] = {
      {"narrow text is centred", 2.0f, 1},
      {"just fits", 1.0f, 1},
      {"between 1 and 1.8 widths shrinks", 1 / 1.5f, 1},
      {"just under 1.8 widths still shrinks", 1 / 1.79f, 1},
      {"exactly 1.8 widths breaks", 1 / 1.8f, 2},
      {"3 widths breaks", 1 / 3.0f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float width = ten * c.width;
    if (c.lines == 2 && std::string(c.name).find("exactly") != std::string::npos) {
      // Make 1.8 x width land exactly on the text's right edge in float arithmetic.
      while (1.8f * width > ten) width = std::nextafter(width, 0.0f);
      while (1.8f * width < ten) width = std::nextafter(width, 1e9f);
      ASSERT_EQ(1.8f * width, ten);
    }
    CButton* w = s.AddWidget(100, 0, 0, 15, width, h, 16);
    ASSERT_EQ(w->SetText("ABCDEFGHIJ", 0), 1);
    ASSERT_EQ(w->TextVertexCount(), 40);
    if (c.lines == 1) {
      const float left = CharExtent(*w, 0).left, right = CharExtent(*w, 9).right;
      if (ten <= width) {
        EXPECT_NEAR(left, (width - ten) / 2, kTol);
        EXPECT_NEAR(right, (width + ten) / 2, kTol);
      } else {
        EXPECT_NEAR(left, 0, kTol);
        EXPECT_NEAR(right, width, kTol);
      }
      for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(CharExtent(*w, i).top, 0, kTol);
        EXPECT_NEAR(CharExtent(*w, i).bottom, -h, 0.05f);
      }
    } else {
      // The second line starts at the character before the first one past 1.8 widths (the
      // last character when the text ends exactly there).
      const float limit = 1.8f * width;
      int over = 9;
      for (int i = 0; i < 10; ++i)
        if (FontWidth(*s.font, std::string("ABCDEFGHIJ").substr(0, size_t(i + 1)).c_str(), h) > limit) {
          over = i;
          break;
        }
      const int split = over - 1;
      const float scale = width / limit;
      EXPECT_NEAR(CharExtent(*w, 0).left, 0, kTol);
      EXPECT_NEAR(CharExtent(*w, split).left, 0, kTol);
      for (int i = 0; i < 10; ++i) {
        const Extent e = CharExtent(*w, i);
        const float lineTop = i < split ? 0.0f : -h / 2;
        EXPECT_NEAR(e.top, lineTop, kTol) << i;
        EXPECT_LT(e.bottom, lineTop);
        EXPECT_GE(e.bottom, lineTop - h / 2 - kTol) << i;
      }
      EXPECT_NEAR(CharExtent(*w, split - 1).right,
                  FontWidth(*s.font, std::string("ABCDEFGHIJ").substr(0, size_t(split)).c_str(), h) * scale, kTol);
    }
    s.manager->Remove(100);
  }
}

TEST(CButtonText, SeveralLinesFitTheWidthAndCentreOnlyWithTheFlag) {
  Scene s;
  const float h = 3.0f, lineH = 1.0f;
  const float shortW = FontWidth(*s.font, "AB", lineH), longW = FontWidth(*s.font, "ABCDEFGH", lineH);
  const float width = (shortW + longW) / 2;  // "AB" fits, "ABCDEFGH" does not
  const char text[] = "AB\0ABCDEFGH\0C";
  struct Case {
    uint32_t options;
    float firstLeft;
  } cases[] = {{3, 0.0f}, {3 | CButton::kCentreLines, (width - shortW) / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    CButton* w = s.AddWidget(100, 0, 0, 15, width, h, 32);
    ASSERT_EQ(w->SetText(text, c.options), 1);
    ASSERT_EQ(w->TextVertexCount(), 4 * 11);
    EXPECT_NEAR(CharExtent(*w, 0).left, c.firstLeft, kTol);
    EXPECT_NEAR(CharExtent(*w, 0).top, 0, kTol);
    // The long line is squeezed to the width, one line down.
    EXPECT_NEAR(CharExtent(*w, 2).left, 0, kTol);
    EXPECT_NEAR(CharExtent(*w, 9).right, width, kTol);
    EXPECT_NEAR(CharExtent(*w, 2).top, -lineH, kTol);
    EXPECT_NEAR(CharExtent(*w, 10).top, -2 * lineH, kTol);
    s.manager->Remove(100);
  }
}

TEST(CButtonText, MaxCharsCutsAndNullClears) {
  Scene s;
  CButton* w = s.AddWidget(1, 0, 0, 15, 30, 1, 4);
  EXPECT_EQ(w->SetText("ABCDEFGH", 0), 1);
  EXPECT_EQ(w->TextVertexCount(), 16);
  // Several lines stop at the line that reaches the limit.
  EXPECT_EQ(w->SetText("ABC\0DEF\0GHI", 3), 1);
  EXPECT_EQ(w->TextVertexCount(), 16);
  EXPECT_NEAR(CharExtent(*w, 3).top, -1.0f / 3, kTol);
  EXPECT_EQ(w->SetText(nullptr, 0), 0);
  EXPECT_EQ(w->TextVertexCount(), 0);
}

// ---- Input: z-order, capture, drag, click, popup ------------------------------------------------

// A (added first, so in front) and B overlap in x -1..1, y 0..0.5 at depth 15.
struct Overlap {
  Scene s;
  CButton* a = s.AddWidget(1, -2, 1, 15);     // x -2..1, y 1..0
  CButton* b = s.AddWidget(2, -1, 0.5f, 15);  // x -1..2, y 0.5..-0.5
  int Px(float x, float y, int* py) const {
    int px;
    s.PixelOf(x, y, 15, &px, py);
    return px;
  }
};

TEST(CButtons, TouchedWidgetComesToFrontAndTakesClicksInTheOverlap) {
  struct Case {
    const char* name;
    float hoverX, hoverY;  // first the pointer rests here
    int expectFront;       // id at z-order 0 afterwards; it gets the click in the overlap
  } cases[] = {
      {"front widget keeps the overlap", 0, 0.25f, 1},
      {"touching the back widget raises it", 1.5f, -0.25f, 2},
      {"touching the front one again", -1.5f, 0.75f, 1},
  };
  Overlap o;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int y;
    int x = o.Px(c.hoverX, c.hoverY, &y);
    EXPECT_EQ(o.s.Move(x, y), 1);
    EXPECT_EQ(o.s.manager->InZOrder(0)->Id(), c.expectFront);
    EXPECT_EQ(o.s.manager->HoverIndex(), 0);
    const bool latchedA = o.a->Has(kLatched), latchedB = o.b->Has(kLatched);
    x = o.Px(0, 0.25f, &y);
    EXPECT_EQ(o.s.Move(x, y), 1);
    EXPECT_EQ(o.s.Down(MouseButton::Left, x, y, os::MK_LBUTTON), 1);
    EXPECT_EQ(o.s.Up(MouseButton::Left, x, y), 1);
    EXPECT_EQ(o.a->Has(kLatched) != latchedA, c.expectFront == 1);
    EXPECT_EQ(o.b->Has(kLatched) != latchedB, c.expectFront == 2);
    // Only the widget under the pointer glows.
    EXPECT_TRUE(o.s.manager->InZOrder(0)->Has(kHover));
    EXPECT_FALSE(o.s.manager->InZOrder(1)->Has(kHover));
  }
  // Off every widget the message goes to the globe.
  EXPECT_EQ(o.s.Move(5, 5), 0);
  EXPECT_EQ(o.s.manager->HoverIndex(), -1);
  EXPECT_FALSE(o.a->Has(kHover));
}

TEST(CButtons, DraggingWidgetKeepsTheMouseUntilTheButtonGoesUp) {
  Overlap o;
  int y;
  int x = o.Px(-1.5f, 0.75f, &y);
  o.s.Move(x, y);
  EXPECT_EQ(o.s.Down(MouseButton::Right, x, y, os::MK_RBUTTON), 1);
  // The first move starts the drag on A; then far outside both widgets and across B, the
  // moves still go to A.
  EXPECT_EQ(o.s.Move(x + 2, y + 2, os::MK_RBUTTON), 1);
  EXPECT_EQ(o.s.Move(x + 150, y + 200, os::MK_RBUTTON), 1);
  EXPECT_EQ(o.s.manager->InZOrder(o.s.manager->CaptureIndex()), o.a);
  EXPECT_EQ(o.s.Move(x + 300, y + 100, os::MK_RBUTTON), 1);
  EXPECT_EQ(o.s.Up(MouseButton::Right, x + 300, y + 100), 1);
  EXPECT_EQ(o.s.manager->CaptureIndex(), -1);
  EXPECT_FALSE(o.b->Has(kLatched));
  EXPECT_EQ(o.s.Move(1, 1), 0);
}

struct PopupLog {
  int opened = 0;
  CButton* target = nullptr;
  uint32_t* colours[4] = {};
  int count = 0;
};

void InstallPopup(CButtons& m, PopupLog* log) {
  m.makeColourPopup = [log](CButtons& manager, uint32_t* const* colours, int count, CButton* target) {
    ++log->opened;
    log->target = target;
    log->count = count;
    for (int i = 0; i < 4; ++i) log->colours[i] = colours[i];
    auto popup = std::make_unique<CButton>(&manager);
    popup->Create(CButton::kTextStyle, CButtons::kPopupWidth, CButtons::kPopupHeight, 0.001f, count,
                  CButtons::kPopupBackground, CButtons::kPopupFrame, CButtons::kPopupText);
    popup->PlaceAt(3, 7, 30);
    return popup;
  };
}

TEST(CButton, DragClickAndColourPopup) {
  enum Op { kLDown, kLUp, kRDown, kRUp, kMove };
  struct Step {
    Step(Op o, int x = 0, int y = 0, uint32_t k = 0) : op(o), dx(x), dy(y), keys(k) {}
    Op op;
    int dx, dy;     // pointer offset from the start for kMove
    uint32_t keys;  // buttons held during a move
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool popup, latched;
    float moveX, moveY;  // expected movement in pixels, at the widget's depth
    float depthChange;   // change of z beyond the 0.001 per button press
  } cases[] = {
      {"right click opens the popup", {{kRDown}, {kRUp}}, true, false, 0, 0, 0},
      {"right drag moves without popup", {{kRDown}, {kMove, 30, 20, os::MK_RBUTTON}, {kRUp}}, false, false, 30, 20, 0},
      {"left click latches", {{kLDown}, {kLUp}}, false, true, 0, 0, 0},
      {"left drag moves and still latches",
       {{kLDown}, {kMove, -25, 10, os::MK_LBUTTON}, {kLUp}},
       false,
       true,
       -25,
       10,
       0},
      {"both buttons change depth only",
       {{kLDown}, {kRDown}, {kMove, 40, 60, os::MK_LBUTTON | os::MK_RBUTTON}, {kRUp}, {kLUp}},
       false,
       true,
       0,
       0,
       -0.6f},
      {"right up after a left drag opens no popup",
       {{kLDown}, {kRDown}, {kMove, 0, 5, os::MK_LBUTTON}, {kRUp}, {kLUp}},
       false,
       true,
       0,
       5,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    PopupLog log;
    InstallPopup(*s.manager, &log);
    CButton* w = s.AddWidget(7, -1, 1, 15, 3, 2);
    int x0, y0;
    s.PixelOf(0.5f, 0, 15, &x0, &y0);
    s.Move(x0, y0);
    int presses = 0;
    uint32_t held = 0;
    for (const Step& st : c.steps) {
      switch (st.op) {
        case kLDown:
          held |= os::MK_LBUTTON, ++presses;
          s.Down(MouseButton::Left, x0, y0, held);
          break;
        case kRDown:
          held |= os::MK_RBUTTON, ++presses;
          s.Down(MouseButton::Right, x0, y0, held);
          break;
        case kLUp:
          held &= ~os::MK_LBUTTON;
          s.Up(MouseButton::Left, x0, y0, held);
          break;
        case kRUp:
          held &= ~os::MK_RBUTTON;
          s.Up(MouseButton::Right, x0, y0, held);
          break;
        case kMove:
          s.Move(x0 + st.dx, y0 + st.dy, st.keys);
          break;
      }
    }
    EXPECT_EQ(log.opened, c.popup ? 1 : 0);
    EXPECT_EQ(s.manager->Find(kPopupId) != nullptr, c.popup);
    EXPECT_EQ(w->Has(kLatched), c.latched);
    EXPECT_EQ(w->State() & (kLeftHeld | kRightHeld | kLeftDragged | kRightDragged), 0u);
    const float z = 15 + 0.001f * float(presses) + c.depthChange;
    EXPECT_NEAR(w->Z(), z, 1e-3f);
    const float upp = s.manager->UnitsPerPixel();
    // Moves are in pixels at the depth the widget had while dragged.
    EXPECT_NEAR(w->X(), -1 + c.moveX * upp * w->Z(), 2e-3f);
    EXPECT_NEAR(w->Y(), 1 - c.moveY * upp * w->Z(), 2e-3f);
    if (c.popup) {
      EXPECT_EQ(log.target, w);
      EXPECT_EQ(log.count, 4);
      EXPECT_EQ(log.colours[0], w->ColourSlot(0));
      EXPECT_EQ(log.colours[3], w->ColourSlot(3));
      EXPECT_EQ(s.manager->InZOrder(0)->Id(), kPopupId);
    }
  }
}

TEST(CButtons, RightClickOpensTheColourPopupOnTheWidgetsColours) {
  Scene s;
  CButton* w = s.AddWidget(7, -1, 1, 15, 3, 2);
  int x, y;
  s.PixelOf(0.5f, 0, 15, &x, &y);
  s.Move(x, y);
  s.Down(MouseButton::Right, x, y, os::MK_RBUTTON);
  s.Up(MouseButton::Right, x, y);
  auto* popup = dynamic_cast<ChangeColorList*>(s.manager->Find(kPopupId));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Target(), w);
  EXPECT_EQ(popup->ColourCount(), 4);
  EXPECT_EQ(s.manager->InZOrder(0), popup);
}

TEST(CButtons, PopupStaysInFrontAndGoesWithItsWidget) {
  Overlap o;
  PopupLog log;
  InstallPopup(*o.s.manager, &log);
  int y;
  int x = o.Px(1.5f, -0.25f, &y);  // B only
  o.s.Move(x, y);
  o.s.Down(MouseButton::Right, x, y, os::MK_RBUTTON);
  o.s.Up(MouseButton::Right, x, y);
  ASSERT_EQ(log.opened, 1);
  ASSERT_EQ(o.s.manager->InZOrder(0)->Id(), kPopupId);
  // Touching A brings it forward, behind the popup.
  x = o.Px(-1.5f, 0.75f, &y);
  EXPECT_EQ(o.s.Move(x, y), 1);
  EXPECT_EQ(o.s.manager->InZOrder(0)->Id(), kPopupId);
  EXPECT_EQ(o.s.manager->InZOrder(1), o.a);
  // A right click on the popup itself does not reopen it.
  CButton* popup = o.s.manager->Find(kPopupId);
  int ppx, ppy;
  o.s.PixelOf(popup->X() + 1, popup->Y() - 1, popup->Z(), &ppx, &ppy);
  EXPECT_EQ(o.s.Move(ppx, ppy), 1);
  EXPECT_TRUE(popup->Has(kHover));
  EXPECT_FALSE(o.a->Has(kHover));  // behind the popup now: no glow
  o.s.Down(MouseButton::Right, ppx, ppy, os::MK_RBUTTON);
  o.s.Up(MouseButton::Right, ppx, ppy);
  EXPECT_EQ(log.opened, 1);
  EXPECT_EQ(o.s.manager->Find(kPopupId), popup);
  // The popup edits B's colours: removing B closes it first.
  o.s.manager->Remove(2);
  EXPECT_EQ(o.s.manager->Find(kPopupId), nullptr);
  EXPECT_EQ(o.s.manager->Count(), 1);
}

TEST(CButton, DepthStopsAtTheLimits) {
  Scene s;
  CButton* w = s.AddWidget(1, -1, 1, 15, 3, 2);
  int x, y;
  s.PixelOf(0, 0, 15, &x, &y);
  s.Move(x, y);
  const uint32_t both = os::MK_LBUTTON | os::MK_RBUTTON;
  s.Down(MouseButton::Left, x, y, os::MK_LBUTTON);
  s.Down(MouseButton::Right, x, y, both);
  EXPECT_EQ(s.Move(x, y + 2, both), 1);
  EXPECT_NEAR(w->Z(), 15.002f - 0.02f, 1e-4f);
  struct Step {
    int toY;
    float depth;
  } steps[] = {{20000, CButton::kMinDepth}, {0, CButton::kMaxDepth}, {300, CButton::kMaxDepth - 3}};
  for (const Step& st : steps) {
    EXPECT_EQ(s.Move(x, st.toY, both), 1);
    EXPECT_FLOAT_EQ(w->Z(), st.depth) << st.toY;
    EXPECT_FLOAT_EQ(w->TargetZ(), st.depth) << st.toY;
  }
}

TEST(CButton, ClampToViewKeepsTheWholeRectangleVisibleAtItsDepth) {
  Scene s;
  const float ex = s.manager->ExtentX(), ey = s.manager->ExtentY();
  EXPECT_NEAR(ex, std::tan(Scene::kFov / 2), 1e-6f);
  EXPECT_NEAR(ey, ex * 768 / 1024, 1e-6f);
  const float w = 1, h = 0.5f;
  struct Case {
    float x, y;
    float wantX, wantY;  // in multiples: -1 = -hx or (h - hy), +1 = hx - w or hy, 0 = unchanged
  } cases[] = {
      {-1e4f, 0, -1, 0}, {1e4f, 0, 1, 0}, {0, 1e4f, 0, 1}, {0, -1e4f, 0, -1}, {-1e4f, 1e4f, -1, 1}, {0.5f, 0.5f, 0, 0},
  };
  for (float z : {CButton::kMinDepth, CButton::kMaxDepth}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "z " << z << " at " << c.x << "," << c.y);
      CButton b(s.manager.get());
      b.Create(CButton::kTextStyle, w, h, 0, 1, 0, 0, 0);
      b.PlaceAt(c.x, c.y, z);
      b.SetAnimating(false);
      b.ClampToView(ex, ey);
      const float hx = ex * z, hy = ey * z;
      const float wantX = c.wantX < 0 ? -hx : c.wantX > 0 ? hx - w : c.x;
      const float wantY = c.wantY < 0 ? h - hy : c.wantY > 0 ? hy : c.y;
      EXPECT_FLOAT_EQ(b.TargetX(), wantX);
      EXPECT_FLOAT_EQ(b.TargetY(), wantY);
      EXPECT_TRUE(b.Animating());
    }
  }
}

TEST(CButton, DraggedPastTheScreenEdgeIsPulledBack) {
  Scene s;
  CButton* w = s.AddWidget(1, 0, 0, 20, 3, 2);
  int x, y;
  s.PixelOf(1, -1, 20, &x, &y);
  s.Move(x, y);
  s.Down(MouseButton::Right, x, y, os::MK_RBUTTON);
  s.Move(x + 1, y + 1, os::MK_RBUTTON);
  s.Move(x + 5000, y + 5000, os::MK_RBUTTON);
  s.Up(MouseButton::Right, x + 5000, y + 5000);
  const float hx = s.manager->ExtentX() * w->TargetZ(), hy = s.manager->ExtentY() * w->TargetZ();
  EXPECT_FLOAT_EQ(w->TargetX(), hx - 3);
  EXPECT_FLOAT_EQ(w->TargetY(), 2 - hy);
  for (int i = 0; i < 200; ++i) s.manager->AnimateAll(0.1f);
  EXPECT_FALSE(w->Animating());
  EXPECT_FLOAT_EQ(w->X(), hx - 3);
}

TEST(CButton, EasesTowardsTheTargetAndSettles) {
  Scene s;
  CButton* w = s.AddWidget(1, 0, 0, 10);
  w->SetTarget(1, 2, 20);
  w->Animate(0.1f);
  EXPECT_NEAR(w->X(), 0.3f, 1e-6f);
  EXPECT_NEAR(w->Y(), 0.6f, 1e-6f);
  EXPECT_NEAR(w->Z(), 13.0f, 1e-5f);  // a fixed 0.3 of the way per call
  EXPECT_TRUE(w->Animating());
  int calls = 0;
  while (w->Animating() && calls < 1000) w->Animate(0.1f), ++calls;
  EXPECT_LT(calls, 1000);
  EXPECT_EQ(w->X(), 1.0f);
  EXPECT_EQ(w->Z(), 20.0f);
}

// ---- Switches and run modes --------------------------------------------------------------------

TEST(CButtons, HiddenToolBarsAndTheScreensaverLeaveEveryMessageToTheGlobe) {
  struct Case {
    const char* name;
    shell::RunMode mode;
    bool shown;
  } cases[] = {{"tool bars hidden", shell::RunMode::Viewer, false}, {"screensaver", shell::RunMode::Saver, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(c.mode);
    CButton* w = s.AddWidget(1, -1, 1, 15, 3, 2);
    scene::Switches().toolBarsShown = c.shown;
    int x, y;
    s.PixelOf(0, 0, 15, &x, &y);
    EXPECT_EQ(s.Move(x, y), 0);
    EXPECT_EQ(s.Down(MouseButton::Left, x, y, os::MK_LBUTTON), 0);
    EXPECT_EQ(s.Up(MouseButton::Left, x, y), 0);
    EXPECT_EQ(s.Send(os::WheelInput(120, x, y)), 0);
    EXPECT_FALSE(w->Has(kLatched));
    EXPECT_FALSE(w->Has(kHover));
  }
  Scene s;
  s.AddWidget(1, -1, 1, 15, 3, 2);
  int x, y;
  s.PixelOf(0, 0, 15, &x, &y);
  // Messages outside the mouse range are not the widgets' either.
  EXPECT_EQ(s.manager->RouteMouse(Scene::kWindow, os::DecodeInput(os::WM_KEYDOWN, 'A', os::MakeLParam(x, y))), 0);
  EXPECT_EQ(s.manager->RouteMouse(Scene::kWindow, os::DecodeInput(os::WM_MOUSEWHEEL + 1, 0, os::MakeLParam(x, y))), 0);
  EXPECT_EQ(s.manager->RouteMouse(Scene::kWindow, os::DecodeInput(os::WM_MOUSEMOVE, 0, os::MakeLParam(x, y))), 1);
}

// ---- Drawing -----------------------------------------------------------------------------------

TEST(CButtons, DrawsFrameGlowAndTextInTheCameraFrame) {
  Scene s;
  CButton* back = s.AddWidget(1, -4, 2, 15, 3, 1);
  CButton* front = s.AddWidget(2, 0, 0, 15, 3, 1);
  s.manager->MoveToZ(front, 0);
  front->SetText("Hi", 0);
  const Matrix4 view = MatrixLookAtLH({10, 20, -30}, {0, 0, 0}, {0, 1, 0});
  s.device->SetTransform(gfx::TransformState::View, view);
  s.device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  int x, y;
  s.PixelOf(1, -0.5f, 15, &x, &y);
  s.Move(x, y);
  ASSERT_TRUE(front->Has(kHover));
  s.device->SetRecordVertexData(true);
  s.manager->DrawAll(*s.device, 0.05f);
  const auto& draws = s.device->Draws();
  // Back to front: back frame, front frame, front glow, front text.
  ASSERT_EQ(draws.size(), 4u);
  Matrix4 inverse;
  ASSERT_TRUE(MatrixInverse(view, inverse));
  for (const auto& d : draws) {
    EXPECT_EQ(d.fvf, gfx::kFvfColorTex);
    EXPECT_EQ(d.stride, 24u);
    EXPECT_EQ(d.State(gfx::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(d.StageState(0, gfx::TextureStageState::AlphaOp), uint32_t(gfx::kTopModulate));
  }
  EXPECT_EQ(draws[0].primitiveCount, 10u);
  EXPECT_EQ(draws[0].VertexFloat(0, 0), 0.0f);
  const Matrix4 backWorld = MatrixTranslation(back->X(), back->Y(), back->Z()) * inverse;
  const Matrix4 frontWorld = MatrixTranslation(front->X(), front->Y(), front->Z()) * inverse;
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(draws[0].world.m[i / 4][i % 4], backWorld.m[i / 4][i % 4], 1e-5f);
    EXPECT_NEAR(draws[3].world.m[i / 4][i % 4], frontWorld.m[i / 4][i % 4], 1e-5f);
  }
  EXPECT_EQ(draws[0].textures[0], nullptr);
  EXPECT_EQ(draws[2].primitiveCount, 8u);  // glow band
  EXPECT_EQ(draws[2].textures[0], nullptr);
  EXPECT_EQ(draws[2].VertexDword(1, 12), 0xF090FFF0u);  // inner edge
  EXPECT_EQ(draws[3].primitiveCount, 4u);               // two glyphs
  EXPECT_EQ(draws[3].textures[0], s.font->Texture());
  EXPECT_EQ(front->GlowLevel(), 1500);
  // The frame's states are back afterwards.
  uint32_t blend = 7;
  s.device->GetRenderState(gfx::RenderState::AlphaBlendEnable, &blend);
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(s.device->GetTexture(0), nullptr);
}

TEST(CButton, GlowGrowsUnderThePointerAndDecaysAfter) {
  Scene s;
  CButton* w = s.AddWidget(1, 0, 0, 15, 3, 1);
  w->SetBits(kHover);
  const int grow[] = {1500, 3000, 4500, 5000, 5000};
  for (int want : grow) {
    s.manager->DrawAll(*s.device, 0.05f);
    EXPECT_EQ(w->GlowLevel(), want);
  }
  w->ClearBits(kHover);
  s.manager->DrawAll(*s.device, 0.05f);
  EXPECT_EQ(w->GlowLevel(), 4900);
  // Full glow on a widget 1 high: the band reaches 0.2 outside (k is at least 0.2).
  w->SetBits(kHover | kLeftHeld);
  s.device->SetRecordVertexData(true);
  s.device->ClearRecords();
  s.manager->DrawAll(*s.device, 0.05f);
  ASSERT_EQ(s.device->Draws().size(), 2u);
  const auto& glow = s.device->Draws()[1];
  EXPECT_NEAR(glow.VertexFloat(0, 0), -0.2f, 1e-5f);
  EXPECT_EQ(glow.VertexDword(0, 12), 0x00A0F0FFu);
  EXPECT_EQ(glow.VertexDword(1, 12), 0xC0F0A0A0u);
}

TEST(CButtons, IconShowsOneCellOfTheButtonAtlas) {
  Scene s;
  auto atlas = MakeTexture(64, 64, 1, gfx::Format::R5G6B5, gfx::Pool::Managed);
  gfx::Texture* raw = atlas.get();
  s.manager->SetButtonTexture(std::move(atlas));
  auto icon = std::make_unique<CButton>(s.manager.get());
  icon->Create(CButton::kIconStyle, 1, 1, 0, 1, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF);
  icon->PlaceAt(0, 0, 15);
  const int index = s.manager->Add(std::move(icon));
  s.manager->SetIcon(index, 1, 2);
  CButton* w = s.manager->At(index);
  ASSERT_EQ(w->TextVertexCount(), 4);
  const WidgetVertex* v = w->TextVertices();
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  EXPECT_FLOAT_EQ(v[3].u, 0.5f);
  EXPECT_FLOAT_EQ(v[3].v, 0.75f);
  // A rebuild keeps the cell.
  w->Rebuild();
  EXPECT_FLOAT_EQ(w->TextVertices()[3].u, 0.5f);
  s.manager->DrawAll(*s.device, 0.0f);
  ASSERT_EQ(s.device->Draws().size(), 2u);
  EXPECT_EQ(s.device->Draws()[1].textures[0], raw);
}

TEST(CButtons, NothingDrawnWithoutWidgetsOrWithToolBarsHidden) {
  Scene s;
  s.manager->DrawAll(*s.device, 0.1f);
  EXPECT_TRUE(s.device->Calls().empty());
  CButton* w = s.AddWidget(1, 0, 0, 15);
  w->SetTarget(1, 1, 15);
  scene::Switches().toolBarsShown = false;
  s.manager->Draw(*s.device, 0.1f);
  EXPECT_TRUE(s.device->Draws().empty());
  EXPECT_EQ(w->X(), 0.0f);  // not even animated
  scene::Switches().toolBarsShown = true;
  s.manager->Draw(*s.device, 0.1f);
  EXPECT_EQ(s.device->Draws().size(), 1u);
  EXPECT_GT(w->X(), 0.0f);
}

// ---- Registration ------------------------------------------------------------------------------

TEST(CButtons, AddStopsAtFiftyAndRemoveKeepsTheOrder) {
  Scene s;
  for (int i = 0; i < CButtons::kCapacity; ++i) ASSERT_NE(s.AddWidget(i, 0, 0, 15), nullptr) << i;
  auto extra = std::make_unique<CButton>(s.manager.get());
  extra->Create(1, 1, 1, 0, 1, 0, 0, 0);
  extra->SetId(999);
  EXPECT_EQ(s.manager->Add(std::move(extra)), -1);
  EXPECT_EQ(s.manager->Count(), CButtons::kCapacity);
  EXPECT_EQ(s.manager->Find(999), nullptr);
  record::Writer w;
  s.manager->Save(w);
  EXPECT_EQ(w.Size(), 4 + 13 + 160 + 50 * CButton::kRecordSize);

  Scene t;
  for (int id : {10, 11, 12, 13, 14}) t.AddWidget(id, 0, 0, 15);
  t.manager->MoveToZ(t.manager->Find(13), 0);  // z-order 13 10 11 12 14
  t.manager->Remove(11);
  t.manager->Remove(77);  // nobody
  const int created[] = {10, 12, 13, 14};
  const int zorder[] = {13, 10, 12, 14};
  ASSERT_EQ(t.manager->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.manager->At(i)->Id(), created[i]);
    EXPECT_EQ(t.manager->InZOrder(i)->Id(), zorder[i]);
  }
}

TEST(CButtons, WidgetRemovedWhileHandlingItsOwnMessageLivesToTheEnd) {
  // A widget that closes itself on a left click (as a window's close button does).
  class SelfClosing : public CButton {
   public:
    using CButton::CButton;
    int OnLeftUp(os::WindowHandle w, const os::InputMessage& in) override {
      Manager()->Remove(Id());
      return CButton::OnLeftUp(w, in);  // still touches its own state
    }
  };
  Scene s;
  auto w = std::make_unique<SelfClosing>(s.manager.get());
  w->Create(1, 3, 2, 0, 1, 0, 0, 0);
  w->SetId(5);
  w->PlaceAt(-1, 1, 15);
  s.manager->Add(std::move(w));
  int x, y;
  s.PixelOf(0, 0, 15, &x, &y);
  s.Move(x, y);
  s.Down(MouseButton::Left, x, y, os::MK_LBUTTON);
  EXPECT_EQ(s.Up(MouseButton::Left, x, y), 1);
  EXPECT_EQ(s.manager->Count(), 0);
  EXPECT_EQ(s.manager->CaptureIndex(), -1);
  EXPECT_EQ(s.Move(x, y), 0);
}

// ---- Records -----------------------------------------------------------------------------------

void Le(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Tag(std::vector<unsigned char>& b, const char* t) { b.insert(b.end(), t, t + std::strlen(t) + 1); }

// One widget record, written out field by field (payload offsets on the right).
std::vector<unsigned char> WidgetRecordFixture() {
  std::vector<unsigned char> b;
  Le(b, 124);                    // record length
  Tag(b, "savecbutton");         // 12 bytes with the zero
  Le(b, 0);                      //  0 ignored
  Le(b, 1);                      //  4 style: text
  Le(b, 0x03);                   //  8 state: visible, enabled
  Le(b, 0);                      // 12 glow level
  Le(b, 0x00000000);             // 16 x 0
  Le(b, 0x00000000);             // 20 y 0
  Le(b, 0x42C80000);             // 24 z 100
  Le(b, 0xC0200000);             // 28 target x -2.5
  Le(b, 0x3FC00000);             // 32 target y 1.5
  Le(b, 0x41A00000);             // 36 target z 20
  Le(b, 0x40800000);             // 40 width 4
  Le(b, 0x3F800000);             // 44 height 1
  Le(b, 1);                      // 48 animating
  Le(b, 256);                    // 52 id
  Le(b, 0);                      // 56 reserved
  Le(b, 0x80102030);             // 60 top colour
  Le(b, 0x80405060);             // 64 bottom colour
  Le(b, 0xFFFFFF00);             // 68 text colour
  Le(b, 0xFF00FF00);             // 72 frame colour
  Le(b, 0);                      // 76 reserved
  Le(b, 20);                     // 80 frame vertices
  Le(b, 10);                     // 84 frame triangles
  Le(b, 0);                      // 88 text vertices
  Le(b, 32);                     // 92 text vertex capacity (8 characters)
  Le(b, 0), Le(b, 0), Le(b, 0);  // 96..107 meaningless outside the running program
  return b;
}

std::vector<unsigned char> ManagerRecordFixture() {
  std::vector<unsigned char> b;
  Le(b, 4 + 13 + 160 + 124);  // record length 301
  Tag(b, "savecbuttons");     // 13 bytes with the zero
  Le(b, 0);                   // block offset 0
  Le(b, 160);                 // block offset 4: block size
  Le(b, Scene::kWidth);       // block offset 8: the view the widgets were placed on
  Le(b, Scene::kHeight);
  const float pixelsPerUnit = float(Scene::kWidth / 2) / std::tan(Scene::kFov / 2);
  uint32_t bits;
  std::memcpy(&bits, &pixelsPerUnit, 4);
  Le(b, bits);                // block offset 16: pixels per unit at distance 1
  b.insert(b.end(), 140, 0);  // the rest of the block
  const auto widget = WidgetRecordFixture();
  b.insert(b.end(), widget.begin(), widget.end());
  return b;
}

std::vector<unsigned char> SaveManager(CButtons& m) {
  record::Writer w;
  m.Save(w);
  return w.Take();
}

record::Result LoadManager(CButtons& m, const std::vector<unsigned char>& b) {
  return m.Load(record::Bytes{b.data(), b.size()});
}

// The widget of the fixture, as the program has it at run time.
CButton* AddFixtureWidget(Scene& s) {
  CButton* w = s.AddWidget(256, 0, 0, 100, 4, 1, 8);
  w->SetTarget(-2.5f, 1.5f, 20);
  w->SetGradient(0x80102030, 0x80405060);
  w->SetTextColour(0xFFFFFF00);
  w->SetFrameColour(0xFF00FF00);
  return w;
}

TEST(CButtonRecords, SaveWritesTheFixtureAndLoadSaveGivesItBack) {
  const auto fixture = ManagerRecordFixture();
  ASSERT_EQ(fixture.size(), 301u);
  {
    Scene s;
    AddFixtureWidget(s);
    EXPECT_EQ(SaveManager(*s.manager), fixture);
  }
  Scene s;
  CButton* w = s.AddWidget(256, 3, -2, 30, 2, 2, 8);
  w->SetBits(kLatched | kHover);
  const record::Result r = LoadManager(*s.manager, fixture);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.consumed, 301u);
  // Flies in from far away to the saved place; Latched comes from the record (clear there).
  EXPECT_EQ(w->X(), 0.0f);
  EXPECT_EQ(w->Y(), 0.0f);
  EXPECT_EQ(w->Z(), 100.0f);
  EXPECT_EQ(w->TargetX(), -2.5f);
  EXPECT_EQ(w->TargetZ(), 20.0f);
  EXPECT_EQ(w->Width(), 4.0f);
  EXPECT_EQ(w->FrameColour(), 0xFF00FF00u);
  EXPECT_EQ(w->Vertices()[0].diffuse, 0x80102030u);  // rebuilt
  EXPECT_EQ(w->State(), kVisibleEnabled);
  EXPECT_EQ(SaveManager(*s.manager), fixture);
}

TEST(CButtonRecords, LatchedComesFromTheRecordAndTheMomentsBitsDoNot) {
  // (a clock switched to date and time stays so after a restart)
  struct Case {
    uint32_t live, stored, expected;
  } cases[] = {
      {0, kLatched, kVisibleEnabled | kLatched},
      {kLatched, 0, kVisibleEnabled},
      {kLatched | kHover, kLatched | kLeftHeld | kLeftDragged, kVisibleEnabled | kLatched},
      {0, 0, kVisibleEnabled},
  };
  for (const Case& c : cases) {
    auto record = WidgetRecordFixture();
    record::PutLe32(record.data() + 16 + 8, kVisibleEnabled | c.stored);
    Scene s;
    CButton* w = s.AddWidget(256, 1, 1, 15);
    w->SetBits(c.live);
    EXPECT_EQ(w->Load(record::Bytes{record.data(), record.size()}).status, 0);
    EXPECT_EQ(w->State(), c.expected) << c.live << " " << c.stored;
  }
}

TEST(CButtonRecords, LoadRulesOfAWidget) {
  const auto record = WidgetRecordFixture();
  const record::Bytes bytes{record.data(), record.size()};
  Scene s;
  CButton* other = s.AddWidget(257, 1, 1, 15);
  EXPECT_EQ(other->Load(bytes).status, 1);  // another widget's record
  EXPECT_EQ(other->X(), 1.0f);
  auto foreign = record;
  std::memcpy(foreign.data() + 4, "savecbuttom", 11);
  CButton* same = s.AddWidget(256, 1, 1, 15);
  const record::Result r = same->Load(record::Bytes{foreign.data(), foreign.size()});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.consumed, 124u);
  auto upper = record;
  std::memcpy(upper.data() + 4, "SAVECBUTTON", 11);  // tags compare without case
  EXPECT_EQ(same->Load(record::Bytes{upper.data(), upper.size()}).status, 0);
  // A cut record restores nothing.
  CButton* cut = s.AddWidget(256, 1, 1, 15);
  EXPECT_EQ(cut->Load(record::Bytes{record.data(), 60}).status, -2);
  EXPECT_EQ(cut->X(), 1.0f);
  EXPECT_EQ(cut->TargetZ(), 15.0f);
}

TEST(CButtonRecords, BlockSizeMismatchRestoresNothing) {
  auto fixture = ManagerRecordFixture();
  fixture[4 + 13 + 4] = 164;  // block size 164
  Scene s;
  CButton* w = s.AddWidget(256, 3, -2, 30, 2, 2, 8);
  const record::Result r = LoadManager(*s.manager, fixture);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(w->X(), 3.0f);
  EXPECT_EQ(w->TargetX(), 3.0f);
  EXPECT_EQ(w->Width(), 2.0f);
  fixture[4] = 'x';
  EXPECT_EQ(LoadManager(*s.manager, fixture).status, -1);
}

TEST(CButtonRecords, TheScreensaverHidesEveryWidget) {
  Scene s(shell::RunMode::Saver);
  CButton* a = s.AddWidget(256, 0, 0, 15, 4, 1, 8);
  CButton* b = s.AddWidget(300, 0, 0, 15);
  EXPECT_EQ(LoadManager(*s.manager, ManagerRecordFixture()).status, 0);
  EXPECT_EQ(a->TargetX(), -2.5f);
  EXPECT_FALSE(a->Has(kVisible) || a->Has(kEnabled));
  EXPECT_FALSE(b->Has(kVisible) || b->Has(kEnabled));
}

// A widget with its own record, like the list windows: it loads its own tag and leaves every
// other record to the base, which passes over other widgets' records and stops at a foreign tag.
class StandIn : public CButton {
 public:
  using CButton::CButton;
  void Save(record::Writer& w) const override {
    const size_t start = w.Begin("savestandin");
    w.I32(Id());
    w.F32(TargetX());
    w.End(start);
  }
  record::Result Load(record::Bytes bytes) override {
    record::Reader r(bytes);
    if (!r.Enter("savestandin")) return CButton::Load(bytes);
    int32_t id = 0;
    float x = 0;
    r.I32(&id);
    r.F32(&x);
    if (id != Id()) return {r.Length(), 1};
    SetTarget(x, TargetY(), TargetZ());
    return {r.Length(), 0};
  }
};

TEST(CButtonRecords, PlainWidgetsAfterTheFirstOwnRecordAreNotRestored) {
  Scene s;
  CButton* label = s.AddWidget(256, 1, 0, 15);
  auto list = std::make_unique<StandIn>(s.manager.get());
  list->Create(1, 3, 1, 0, 4, 0, 0, 0);
  list->SetId(600);
  list->PlaceAt(2, 0, 15);
  CButton* listRaw = list.get();
  s.manager->Add(std::move(list));
  CButton* late = s.AddWidget(265, 3, 0, 15);
  const auto saved = SaveManager(*s.manager);
  for (CButton* w : {label, listRaw, late}) w->PlaceAt(-1, -1, 15);
  EXPECT_EQ(LoadManager(*s.manager, saved).status, 0);
  EXPECT_EQ(label->TargetX(), 1.0f);
  EXPECT_EQ(listRaw->TargetX(), 2.0f);
  EXPECT_EQ(late->TargetX(), -1.0f);  // stopped at the stand-in's record
  EXPECT_EQ(late->Z(), 15.0f);
}

TEST(CButtonRecords, SaveClosesThePopup) {
  Scene s;
  PopupLog log;
  InstallPopup(*s.manager, &log);
  CButton* w = s.AddWidget(256, 0, 0, 100, 4, 1, 8);
  s.manager->OpenColourPopup(
      std::array<uint32_t*, 4>{w->ColourSlot(0), w->ColourSlot(1), w->ColourSlot(2), w->ColourSlot(3)}.data(), 4, w);
  ASSERT_NE(s.manager->Find(kPopupId), nullptr);
  const auto saved = SaveManager(*s.manager);
  EXPECT_EQ(s.manager->Find(kPopupId), nullptr);
  EXPECT_EQ(saved.size(), 4 + 13 + 160 + CButton::kRecordSize);
}

}  // namespace
