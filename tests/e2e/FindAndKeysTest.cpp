// Finding a place by name and moving with the wheel and the keys, the way a person does it:
// the real viewer under a private X server, real key and wheel input, judged by screenshots
// and by the camera and place records of the state file the viewer writes when it closes.
// Screenshots are kept under $TMPDIR/veldaris-person-tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "LiveViewer.h"
#include "globe/astro/Astronomy.h"

namespace {

using testsupport::At;
using testsupport::CountPixels;
using testsupport::F32At;
using testsupport::FindStateRecord;
using testsupport::LiveViewer;
using testsupport::Picture;
using testsupport::Rgb;

constexpr float kRadius = 63.71f;
constexpr double kDeg = 3.14159265358979 / 180.0;

// The saved camera: the eye's latitude, its longitude on the turning Earth (degrees; up to a
// fixed offset from the viewer's own reckoning, so compared only with another saved eye) and
// its altitude (km).
struct SavedEye {
  bool ok = false;
  double latitude = 0, longitude = 0, altitudeKm = 0;
};
SavedEye EyeOf(const std::vector<uint8_t>& state) {
  const std::vector<uint8_t> cam = FindStateRecord(state, "saveccamera");
  SavedEye e;
  if (cam.size() < 36) return e;
  const double x = F32At(cam, 0), y = F32At(cam, 4), z = F32At(cam, 8);
  const double d = std::sqrt(x * x + y * y + z * z);
  if (!(d > 0)) return e;
  e.ok = true;
  e.latitude = std::asin(y / d) / kDeg;
  const double earth = astro::EarthAngle(double(std::time(nullptr)));
  e.longitude = astro::WrapDegrees180((std::atan2(z, x) - earth) / kDeg);
  e.altitudeKm = (d - kRadius) * 100.0;
  return e;
}

// The find box's green text on its light background at the top centre.
int FindBoxTextPixels(const Picture& p) {
  return CountPixels(p, p.width / 4, 0, p.width * 3 / 4, p.height / 5,
                     [](Rgb c) { return c.g > 190 && c.r < 110 && c.b > 80 && c.b < 190; });
}

void Type(LiveViewer& v, const std::string& text) {
  for (char c : text) v.Key(c == ' ' ? "space" : std::string(1, c));
}

#define START_OR_SKIP(viewer, ...)                                          \
  if (!(viewer).Ready()) GTEST_SKIP() << "missing: " << (viewer).Missing(); \
  ASSERT_TRUE((viewer).Start(__VA_ARGS__)) << "the viewer showed no picture"

TEST(FindAPlace, CtrlFTypingCapeTAndEnterFliesOverCapeTownAndMarksIt) {
  LiveViewer v(1280, 800);
  START_OR_SKIP(v, {"/t"}, {{"VELDARIS_VIEW", "-40,30,12000"}});
  v.MoveTo(640, 160);  // over the globe, clear of the panels
  const Picture before = v.SettledScreenshot();
  const int boxBefore = FindBoxTextPixels(before);

  // Open, look, close with Escape: the viewer stays.
  v.Key("ctrl+f");
  Type(v, "zurich");
  const Picture zurich = v.SettledScreenshot();
  v.Keep(zurich, "find-zurich");
  EXPECT_GT(FindBoxTextPixels(zurich), boxBefore + 200) << "no find box with its hits at the top";
  v.Key("Escape");
  const Picture closed = v.SettledScreenshot();
  v.Keep(closed, "find-closed");
  ASSERT_TRUE(v.Running()) << "the first Escape closed the viewer instead of the box";
  EXPECT_LT(FindBoxTextPixels(closed), boxBefore + 100) << "Escape left the box open";

  v.Key("slash");
  Type(v, "cape t");
  v.Keep(v.SettledScreenshot(), "find-cape-t");
  v.Key("Return");
  const Picture there = v.SettledScreenshot(40);
  v.Keep(there, "find-over-cape-town");
  v.Key("Escape");  // the box is closed: this one ends the viewer
  ASSERT_EQ(v.WaitForExit(60), 0);

  const std::vector<uint8_t> state = v.StateFile();
  const std::vector<uint8_t> city = FindStateRecord(state, "saveccity");
  ASSERT_GE(city.size(), 72u);
  int32_t focus = 0;
  std::memcpy(&focus, &city[68], 4);
  EXPECT_GT(focus, 0) << "no place is the focus of the flight";
  const SavedEye eye = EyeOf(state);
  ASSERT_TRUE(eye.ok);
  EXPECT_NEAR(eye.latitude, -33.92, 1.5) << "not over Cape Town";
  // Longitudes compared with a view placed over Cape Town, as the viewer reckons the Earth's turn.
  ASSERT_TRUE(v.Start({"/t"}, {{"VELDARIS_VIEW", "18.42,-33.92,12000"}}));
  v.Keep(v.SettledScreenshot(), "placed-over-cape-town");
  v.Key("Escape");
  ASSERT_EQ(v.WaitForExit(60), 0);
  const SavedEye placed = EyeOf(v.StateFile());
  ASSERT_TRUE(placed.ok);
  EXPECT_NEAR(placed.latitude, -33.92, 0.5);
  EXPECT_NEAR(astro::WrapDegrees180(eye.longitude - placed.longitude), 0.0, 1.5) << "not over Cape Town";
}

TEST(WheelAndKeys, WheelNotchesChangeTheAltitudeAndArrowsTurnTheGlobe) {
  LiveViewer v(1280, 800);
  START_OR_SKIP(v, {"/t"}, {{"VELDARIS_VIEW", "0,0,12000"}});
  v.MoveTo(640, 400);  // the middle of the globe
  v.MoveTo(641, 400);
  for (int i = 0; i < 3; ++i) v.Click(4);  // away from the user: nearer
  const Picture nearer = v.SettledScreenshot(40);
  v.Keep(nearer, "wheel-three-notches-in");
  v.Key("Escape");
  ASSERT_EQ(v.WaitForExit(60), 0);
  const SavedEye in = EyeOf(v.StateFile());
  ASSERT_TRUE(in.ok);
  // The table's rule: each notch takes a fifth of the altitude.
  EXPECT_NEAR(in.altitudeKm, 12000 * 0.8 * 0.8 * 0.8, 150);
  EXPECT_NEAR(in.latitude, 0, 1.0);
  // The pointer was on the middle of the view: the zoom went straight down. Its longitude is
  // where the viewer puts longitude 0, the base for the turn below.
  const double zero = in.longitude;

  ASSERT_TRUE(v.Start({"/t"}, {{"VELDARIS_VIEW", "0,0,12000"}}));
  v.MoveTo(640, 400);
  v.Click(5);  // towards the user: farther
  v.Click(5);
  for (int i = 0; i < 3; ++i) v.Key("Left");
  for (int i = 0; i < 2; ++i) v.Key("Up");
  const Picture turned = v.SettledScreenshot(40);
  v.Keep(turned, "arrows-west-and-north");
  v.Key("Escape");
  ASSERT_EQ(v.WaitForExit(60), 0);
  const SavedEye moved = EyeOf(v.StateFile());
  ASSERT_TRUE(moved.ok);
  EXPECT_NEAR(moved.altitudeKm, 12000 / 0.8 / 0.8, 200);
  EXPECT_LT(astro::WrapDegrees180(moved.longitude - zero), -10) << "Left did not turn the view west";
  EXPECT_GT(moved.latitude, 5) << "Up did not turn the view north";

  // Home flies back to the shipped view over the North Atlantic.
  ASSERT_TRUE(v.Start({"/t"}, {{"VELDARIS_VIEW", "100,-20,3000"}}));
  v.Key("Home");
  v.Keep(v.SettledScreenshot(60), "home");
  v.Key("Escape");
  ASSERT_EQ(v.WaitForExit(60), 0);
  const std::vector<uint8_t> cam = FindStateRecord(v.StateFile(), "saveccamera");
  ASSERT_GE(cam.size(), 36u);
  EXPECT_NEAR(F32At(cam, 0), 155.195f, 3.0f);
  EXPECT_NEAR(F32At(cam, 4), 85.368f, 3.0f);
}

}  // namespace
