// The first minute with the viewer, the way a person spends it: the real program under a
// private X server, real pointer and key input, judged by what the screen shows and by the
// state file the program writes when it closes. Screenshots are kept under
// $TMPDIR/veldaris-person-tests for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "LiveViewer.h"

namespace {

using testsupport::At;
using testsupport::CountPixels;
using testsupport::F32At;
using testsupport::FindStateRecord;
using testsupport::LiveViewer;
using testsupport::Picture;
using testsupport::Rgb;

struct Size {
  uint32_t width, height;
};
const Size kSizes[] = {{1024, 768}, {1280, 800}, {1920, 1080}};

std::string Named(const char* what, const Size& s) {
  return std::string(what) + "-" + std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Camera-space (x, y) at depth z on the screen: the view spans the shorter side at depth 1.
struct Projection {
  float width, height;
  float Px(float x, float z) const { return width / 2 + x * std::min(width, height) / z; }
  float Py(float y, float z) const { return height / 2 - y * std::min(width, height) / z; }
};

struct Rect {
  float left, top, right, bottom;
  float Area() const { return std::max(0.0f, right - left) * std::max(0.0f, bottom - top); }
};
float Overlap(const Rect& a, const Rect& b) {
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)}
      .Area();
}

// Rows of the left edge strip holding caption-white pixels, grouped into runs: the tool-bar
// captions (stars, up to eight rows with their glow, are left out).
struct CaptionRun {
  int top, bottom, left;
};
std::vector<CaptionRun> CaptionRowsOf(const Picture& p, uint32_t stripWidth) {
  auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  std::vector<CaptionRun> runs;
  int start = -1, left = 1 << 30;
  for (uint32_t y = 0; y <= p.height; ++y) {
    int rowLeft = -1;
    for (uint32_t x = 0; y < p.height && x < stripWidth; ++x)
      if (white(At(p, x, y))) {
        rowLeft = int(x);
        break;
      }
    if (rowLeft >= 0) {
      if (start < 0) start = int(y), left = rowLeft;
      left = std::min(left, rowLeft);
    } else if (start >= 0) {
      if (int(y) - start >= 9) runs.push_back({start, int(y), left});
      start = -1;
      left = 1 << 30;
    }
  }
  return runs;
}

// The label text colour (green) in the bottom-left corner.
int LabelTextPixels(const Picture& p) {
  return CountPixels(p, 0, p.height * 85 / 100, p.width / 3, p.height,
                     [](Rgb c) { return c.g > 190 && c.r < 110 && c.b > 80 && c.b < 190; });
}

#define START_OR_SKIP(viewer, ...)                                          \
  if (!(viewer).Ready()) GTEST_SKIP() << "missing: " << (viewer).Missing(); \
  ASSERT_TRUE((viewer).Start(__VA_ARGS__)) << "the viewer showed no picture"

TEST(FirstMinute, HoveringTheGlobeFillsThePointerLabelAndDrawsTheCross) {
  LiveViewer v(1280, 800);
  START_OR_SKIP(v);
  v.MoveTo(5, 5);  // off the globe: the labels empty
  v.MoveTo(640, 400);
  v.MoveTo(642, 402);
  const Picture here = v.SettledScreenshot();
  v.Keep(here, "hover-centre");
  EXPECT_GT(LabelTextPixels(here), 40) << "the pointer label stays empty while hovering";
  // The white cross of +-5 pixels at the pointer.
  const int cross = CountPixels(here, 632, 394, 652, 411, [](Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; });
  EXPECT_GE(cross, 8);
  // Elsewhere on the globe the text changes.
  v.MoveTo(560, 330);
  const Picture there = v.SettledScreenshot();
  v.Keep(there, "hover-north-west");
  int differing = 0;
  for (uint32_t y = here.height * 85 / 100; y < here.height; ++y)
    for (uint32_t x = 0; x < here.width / 3; ++x) differing += At(here, x, y).g != At(there, x, y).g;
  EXPECT_GT(differing, 20) << "the label did not follow the pointer";
  v.Key("Escape");
  EXPECT_EQ(v.WaitForExit(60), 0);
}

TEST(FirstMinute, ToolBarCaptionsReadAtAGlanceAtTheLeftEdgeLabelsAndClockInTheCorners) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(Named("size", size));
    LiveViewer v(size.width, size.height);
    START_OR_SKIP(v);
    const Picture shot = v.SettledScreenshot();
    v.Keep(shot, Named("first-start", size));
    const std::vector<CaptionRun> runs = CaptionRowsOf(shot, size.width / 20 + 70);
    ASSERT_GE(runs.size(), 9u) << "nine captions expected in the left strip";
    for (const CaptionRun& r : runs) {
      EXPECT_GE(r.bottom - r.top, 12) << "a caption at y " << r.top << " is too small to read";
      EXPECT_LT(r.left, int(size.width) / 20 + 20);
    }
    v.Key("Escape");
    ASSERT_EQ(v.WaitForExit(60), 0);
    // Where the widgets settled, from the state file the viewer wrote.
    const std::vector<uint8_t> state = v.StateFile();
    const Projection at{float(size.width), float(size.height)};
    const std::vector<uint8_t> bar = FindStateRecord(state, "savecbuttonarry", 261);
    ASSERT_FALSE(bar.empty());
    EXPECT_LT(at.Px(F32At(bar, 4), F32At(bar, 12)), 0.05f * float(size.width));
    for (int id : {256, 257, 258, 259}) {
      const std::vector<uint8_t> w = FindStateRecord(state, "savecbutton", id, 52);
      ASSERT_FALSE(w.empty()) << id;
      const float z = F32At(w, 36);
      const Rect r{at.Px(F32At(w, 28), z), at.Py(F32At(w, 32), z), at.Px(F32At(w, 28) + F32At(w, 40), z),
                   at.Py(F32At(w, 32) - F32At(w, 44), z)};
      if (id == 259) {  // the clock: top right
        EXPECT_GT(r.right, 0.97f * float(size.width));
        EXPECT_LE(r.right, float(size.width));
        EXPECT_LT(r.top, 0.05f * float(size.height));
      } else {  // labels: bottom left
        EXPECT_LT(r.left, 0.03f * float(size.width)) << id;
        EXPECT_GT(r.bottom, 0.85f * float(size.height)) << id;
        EXPECT_LE(r.bottom, float(size.height)) << id;
      }
    }
  }
}

TEST(FirstMinute, ListWindowsOpenWhollyOnScreenAndApart) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(Named("size", size));
    LiveViewer v(size.width, size.height);
    START_OR_SKIP(v);
    const std::vector<CaptionRun> runs = CaptionRowsOf(v.SettledScreenshot(), size.width / 20 + 70);
    ASSERT_GE(runs.size(), 2u);
    // "City", then "Country", as a person clicks them.
    for (int button : {0, 1}) {
      v.MoveTo(runs[size_t(button)].left + 12, (runs[size_t(button)].top + runs[size_t(button)].bottom) / 2);
      v.Click(1);
      v.SettledScreenshot(8);
    }
    v.Keep(v.SettledScreenshot(), Named("two-lists", size));
    v.Key("Escape");
    ASSERT_EQ(v.WaitForExit(60), 0);
    const std::vector<uint8_t> state = v.StateFile();
    const Projection at{float(size.width), float(size.height)};
    std::vector<Rect> rects;
    for (int id : {260, 262}) {
      const std::vector<uint8_t> w = FindStateRecord(state, "savecbuttonlist", id);
      ASSERT_FALSE(w.empty()) << id;
      uint32_t state_bits = 0;
      std::memcpy(&state_bits, &w[8], 4);
      EXPECT_TRUE(state_bits & 1) << id << " is not shown";
      const float x = F32At(w, 12), y = F32At(w, 16), z = F32At(w, 20), width = F32At(w, 24), height = F32At(w, 28);
      rects.push_back({at.Px(x, z), at.Py(y, z), at.Px(x + width, z), at.Py(y - height, z)});
      const Rect& r = rects.back();
      EXPECT_GE(r.left, 0) << id;
      EXPECT_GE(r.top, 0) << id;
      EXPECT_LE(r.right, float(size.width)) << id;
      EXPECT_LE(r.bottom, float(size.height)) << id;
      EXPECT_GT(r.bottom - r.top, 0.5f * float(size.height)) << id << " was pushed too far back to read";
    }
    EXPECT_LT(Overlap(rects[0], rects[1]), 0.1f * std::min(rects[0].Area(), rects[1].Area()));
  }
}

TEST(FirstMinute, AChosenCountryOnTheFarSideIsHiddenByTheGlobe) {
  LiveViewer v(1280, 800);
  // Over Nevada, low enough that no place lies under the pointer: a click chooses the country.
  START_OR_SKIP(v, {"/t"}, {{"VELDARIS_VIEW", "-116.6,39.2,3000"}});
  v.MoveTo(640, 400);
  v.MoveTo(641, 400);
  v.SettledScreenshot(5);  // as a person does, look before clicking: the hover is drawn
  v.Click(1);
  v.Keep(v.SettledScreenshot(), "chosen-country");
  v.Key("Escape");
  ASSERT_EQ(v.WaitForExit(60), 0);
  const std::vector<uint8_t> city = FindStateRecord(v.StateFile(), "saveccity");
  ASSERT_GE(city.size(), 80u);
  int32_t chosen = 0;
  std::memcpy(&chosen, &city[76], 4);
  ASSERT_GT(chosen, 0) << "the click chose no country";

  // Turned to Cape Town: the outline lies behind the Earth. Over the country it shows.
  // Pure white on the globe's middle, less the pointer cross at the centre.
  auto whiteOnGlobe = [](const Picture& p) {
    const int cx = int(p.width) / 2, cy = int(p.height) / 2, r = int(std::min(p.width, p.height)) / 4;
    auto white = [](Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; };
    return CountPixels(p, uint32_t(cx - r), uint32_t(cy - r), uint32_t(cx + r), uint32_t(cy + r), white) -
           CountPixels(p, uint32_t(cx - 10), uint32_t(cy - 10), uint32_t(cx + 10), uint32_t(cy + 10), white);
  };
  ASSERT_TRUE(v.Start({"/t"}, {{"VELDARIS_VIEW", "18.4,-33.9,12000"}}));
  const Picture far = v.SettledScreenshot();
  v.Keep(far, "chosen-country-from-cape-town");
  EXPECT_LT(whiteOnGlobe(far), 15) << "the outline is drawn through the Earth";
  v.Key("Escape");
  ASSERT_EQ(v.WaitForExit(60), 0);
  ASSERT_TRUE(v.Start({"/t"}, {{"VELDARIS_VIEW", "-100,40,12000"}}));
  const Picture near = v.SettledScreenshot();
  v.Keep(near, "chosen-country-from-above");
  EXPECT_GT(whiteOnGlobe(near), 100) << "the chosen outline does not show at all";
  v.Key("Escape");
  EXPECT_EQ(v.WaitForExit(60), 0);
}

TEST(FirstMinute, ADamagedStateFileLeavesTheWidgetsAtTheirFirstPlaces) {
  LiveViewer v(1280, 800);
  START_OR_SKIP(v);
  v.Key("Escape");
  ASSERT_EQ(v.WaitForExit(60), 0);
  std::vector<uint8_t> state = v.StateFile();
  ASSERT_GT(state.size(), 2000u);
  // Cut inside the widget manager's records.
  const std::vector<uint8_t> bar = FindStateRecord(state, "savecbuttonarry");
  ASSERT_FALSE(bar.empty());
  const auto at = std::search(state.begin(), state.end(), bar.begin(), bar.end());
  state.resize(size_t(at - state.begin()) + 40);
  std::ofstream(v.Folder() / "3dari.ini", std::ios::binary)
      .write(reinterpret_cast<const char*>(state.data()), std::streamsize(state.size()));
  ASSERT_TRUE(v.Start());
  const Picture shot = v.SettledScreenshot();
  v.Keep(shot, "damaged-state");
  const std::vector<CaptionRun> runs = CaptionRowsOf(shot, 1280 / 20 + 70);
  EXPECT_GE(runs.size(), 9u) << "the tool bar left its place at the left edge";
  v.Key("Escape");
  EXPECT_EQ(v.WaitForExit(60), 0);
}

TEST(FirstMinute, ASecondViewerBringsTheFirstToTheFrontAndEnds) {
  LiveViewer v(1280, 800);
  START_OR_SKIP(v);
  const unsigned long first = v.Window();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(v.RunAnother({"/t"}, 60), 0) << "the second viewer did not end";
  EXPECT_TRUE(v.Running()) << "the first viewer ended";
  EXPECT_EQ(v.FocusedWindow(), first);
  v.Key("Escape");
  EXPECT_EQ(v.WaitForExit(60), 0);
}

TEST(FirstMinute, AResizedWindowRendersAtItsNewSizeAndShape) {
  LiveViewer v(1280, 800);
  // Over Africa at noon: the whole disc is lit, so its outline shows against the stars.
  START_OR_SKIP(v, {"/t"}, {{"VELDARIS_VIEW", "20,0,20000"}});
  v.ResizeWindow(800, 600);
  const Picture shot = v.SettledScreenshot(30);
  v.Keep(shot, "resized-800x600");
  // Rows and columns crossing the globe in the middle of the window, away from the tool bar,
  // labels and clock (stars add a few pixels at most).
  auto globe = [](Rgb c) { return c.r + c.g + c.b > 150 && (c.b > 70 || c.g > 70); };
  int rows = 0, columns = 0;
  for (uint32_t y = 60; y < 540; ++y) rows += CountPixels(shot, 180, y, 780, y + 1, globe) > 30;
  for (uint32_t x = 180; x < 780; ++x) columns += CountPixels(shot, x, 60, x + 1, 540, globe) > 30;
  ASSERT_GT(rows, 100);
  EXPECT_NEAR(double(columns) / double(rows), 1.0, 0.08) << "the picture is stretched";
  // Nothing of the scene outside the new window.
  EXPECT_LT(CountPixels(shot, 820, 0, 1280, 800, globe), 50);
  v.Key("Escape");
  EXPECT_EQ(v.WaitForExit(60), 0);
}

}  // namespace
