// The viewer on a dense screen, the way a person sees it: one layout of 1280 x 800 pixels shown
// at device pixel ratio 1 on a 1280 x 800 X screen, and at ratio 2 (and 1.5) through
// QT_SCALE_FACTOR on an X screen that many times larger. The picture has the ratio's pixels per
// side and the same layout, its text is drawn at the finer pixels instead of stretched up, and a
// click lands on what is drawn under it. Screenshots are kept under
// $TMPDIR/veldaris-person-tests for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "LiveViewer.h"

namespace {

using testsupport::At;
using testsupport::CountPixels;
using testsupport::F32At;
using testsupport::FindStateRecord;
using testsupport::LiveViewer;
using testsupport::Picture;
using testsupport::Rgb;

constexpr uint32_t kLayoutWidth = 1280, kLayoutHeight = 800;

bool CaptionWhite(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// Rows of the left strip holding caption-white pixels, as runs: the nine tool-bar captions
// (stars, a few rows high, are left out). A run's left is the median of its rows' first white
// pixel, so a star beside a caption does not move it.
struct Run {
  int top, bottom, left;
};
std::vector<Run> CaptionRuns(const Picture& p, uint32_t stripWidth, int minRows) {
  std::vector<Run> runs;
  std::vector<int> lefts;
  for (uint32_t y = 0; y <= p.height; ++y) {
    int rowLeft = -1;
    for (uint32_t x = 0; y < p.height && x < stripWidth; ++x)
      if (CaptionWhite(At(p, x, y))) {
        rowLeft = int(x);
        break;
      }
    if (rowLeft >= 0) {
      lefts.push_back(rowLeft);
    } else if (!lefts.empty()) {
      if (int(lefts.size()) >= minRows) {
        std::nth_element(lefts.begin(), lefts.begin() + long(lefts.size() / 2), lefts.end());
        runs.push_back({int(y) - int(lefts.size()), int(y), lefts[lefts.size() / 2]});
      }
      lefts.clear();
    }
  }
  return runs;
}

// The clock's text (cyan) in the top-right corner: its bounding box.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Box ClockText(const Picture& p) {
  Box b;
  for (uint32_t y = 0; y < p.height / 8; ++y)
    for (uint32_t x = p.width * 3 / 4; x < p.width; ++x) {
      const Rgb c = At(p, x, y);
      if (c.r > 90 && c.r < 170 && c.g > 220 && c.b > 220) {
        b.left = std::min(b.left, int(x));
        b.top = std::min(b.top, int(y));
        b.right = std::max(b.right, int(x) + 1);
        b.bottom = std::max(b.bottom, int(y) + 1);
      }
    }
  return b;
}

// Neighbouring pixels across a hard edge of the captions (a step of most of the brightness). Text
// stretched up from fewer pixels spreads each edge over two or more softer steps.
int HardEdges(const Picture& p, uint32_t stripWidth) {
  auto luma = [](Rgb c) { return (int(c.r) * 3 + int(c.g) * 6 + int(c.b)) / 10; };
  int n = 0;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x + 1 < stripWidth && x + 1 < p.width; ++x)
      n += std::abs(luma(At(p, x, y)) - luma(At(p, x + 1, y))) > 150;
  return n;
}

// Pixels that differ clearly between two pictures of one size.
int Differing(const Picture& a, const Picture& b) {
  if (a.rgb.size() != b.rgb.size()) return 1 << 30;
  int n = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3)
    n += std::abs(int(a.rgb[i]) - int(b.rgb[i])) + std::abs(int(a.rgb[i + 1]) - int(b.rgb[i + 1])) +
             std::abs(int(a.rgb[i + 2]) - int(b.rgb[i + 2])) >
         60;
  return n;
}

struct Seen {
  std::string missing;  // what the machine lacks to run the viewer, if anything
  Picture shot;
  std::vector<Run> captions;
  Box clock;
  int hardEdges = 0;
  bool cityListShown = false;
  std::vector<float> widgetPlaces;  // camera-space x, y, z of labels, clock and tool bar
};

// Starts the viewer at `ratio` on an X screen of the layout times the ratio, looks at it, clicks
// the tool bar's City button where it is drawn, and closes it.
Seen Look(double ratio, const char* name) {
  Seen seen;
  LiveViewer v(uint32_t(std::lround(kLayoutWidth * ratio)), uint32_t(std::lround(kLayoutHeight * ratio)));
  if (!v.Ready()) {
    seen.missing = v.Missing().empty() ? "Xvfb" : v.Missing();
    return seen;
  }
  char factor[16];
  std::snprintf(factor, sizeof factor, "%g", ratio);
  EXPECT_TRUE(v.Start({"/t"}, {{"QT_SCALE_FACTOR", factor}})) << "the viewer showed no picture";
  seen.shot = v.SettledScreenshot();
  v.Keep(seen.shot, name);
  const uint32_t strip = uint32_t((kLayoutWidth / 20 + 70) * ratio);
  seen.captions = CaptionRuns(seen.shot, strip, int(9 * ratio));
  seen.clock = ClockText(seen.shot);
  seen.hardEdges = HardEdges(seen.shot, strip);
  if (!seen.captions.empty()) {
    const Run& city = seen.captions.front();
    v.MoveTo(city.left + int(12 * ratio), (city.top + city.bottom) / 2);
    v.Click(1);
    // The software renderer may take seconds a frame: wait for the picture to change first.
    for (int i = 0; i < 60 && Differing(seen.shot, v.Screenshot()) < 500; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    v.Keep(v.SettledScreenshot(), std::string(name) + "-city-list");
  }
  v.Key("Escape");
  EXPECT_EQ(v.WaitForExit(60), 0);
  const std::vector<uint8_t> state = v.StateFile();
  const std::vector<uint8_t> list = FindStateRecord(state, "savecbuttonlist", 260);
  if (list.size() >= 12) {
    uint32_t bits = 0;
    std::memcpy(&bits, &list[8], 4);
    seen.cityListShown = bits & 1;
  }
  for (int id : {256, 257, 258, 259}) {
    const std::vector<uint8_t> w = FindStateRecord(state, "savecbutton", id, 52);
    for (size_t at : {28, 32, 36}) seen.widgetPlaces.push_back(F32At(w, at));
  }
  const std::vector<uint8_t> bar = FindStateRecord(state, "savecbuttonarry", 261);
  for (size_t at : {4, 8, 12}) seen.widgetPlaces.push_back(F32At(bar, at));
  return seen;
}

TEST(HighDensity, ADenseScreenShowsTheSameLayoutInItsOwnPixels) {
  const Seen plain = Look(1, "dense-ratio-1");
  if (!plain.missing.empty()) GTEST_SKIP() << "missing: " << plain.missing;
  ASSERT_EQ(plain.captions.size(), 9u) << "nine tool-bar captions at ratio 1";
  ASSERT_GE(plain.clock.right, 0);
  EXPECT_TRUE(plain.cityListShown);

  for (double ratio : {2.0, 1.5}) {
    SCOPED_TRACE(testing::Message() << "ratio " << ratio);
    const Seen dense = Look(ratio, ratio == 2.0 ? "dense-ratio-2" : "dense-ratio-1.5");
    // The ratio's pixels per side.
    EXPECT_EQ(dense.shot.width, uint32_t(std::lround(plain.shot.width * ratio)));
    EXPECT_EQ(dense.shot.height, uint32_t(std::lround(plain.shot.height * ratio)));
    // The same layout: each caption and the clock's text where ratio 1 has them, times the
    // ratio, glyphs as many times taller.
    const double slack = 3 * ratio;
    ASSERT_EQ(dense.captions.size(), plain.captions.size());
    for (size_t i = 0; i < plain.captions.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(dense.captions[i].top, plain.captions[i].top * ratio, slack);
      EXPECT_NEAR(dense.captions[i].left, plain.captions[i].left * ratio, slack);
      const double plainHeight = plain.captions[i].bottom - plain.captions[i].top;
      // Antialiased edges pass the white threshold a pixel sooner or later at each end.
      EXPECT_NEAR(dense.captions[i].bottom - dense.captions[i].top, plainHeight * ratio,
                  0.1 * plainHeight * ratio + 2 * ratio);
    }
    EXPECT_NEAR(dense.clock.left, plain.clock.left * ratio, slack);
    EXPECT_NEAR(dense.clock.right, plain.clock.right * ratio, slack);
    EXPECT_NEAR(dense.clock.bottom - dense.clock.top, (plain.clock.bottom - plain.clock.top) * ratio,
                0.1 * (plain.clock.bottom - plain.clock.top) * ratio + 2 * ratio);
    // Where the widgets settled, in the scene's own units: the same at every ratio.
    ASSERT_EQ(dense.widgetPlaces.size(), plain.widgetPlaces.size());
    for (size_t i = 0; i < plain.widgetPlaces.size(); ++i)
      EXPECT_NEAR(dense.widgetPlaces[i], plain.widgetPlaces[i], 0.01f * std::fabs(plain.widgetPlaces[i]) + 0.01f) << i;
    // Drawn at the finer pixels: the captions' hard edges grow with the rows they span, where
    // a picture stretched up from the layout's pixels has fewer of them than ratio 1.
    EXPECT_GT(dense.hardEdges, plain.hardEdges * ratio * 0.7)
        << "the captions look stretched up from fewer pixels (" << dense.hardEdges << " hard edges against "
        << plain.hardEdges << " at ratio 1)";
    // The click at the City caption drawn at the ratio's position opened the City list.
    EXPECT_TRUE(dense.cityListShown) << "the click did not land on the City button";
  }
}

}  // namespace
