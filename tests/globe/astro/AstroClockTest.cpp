// The clock half of the astronomy reads the UTC clock through the OS layer, which honours the
// fixed test time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "globe/astro/Astronomy.h"

namespace {

class FixedTime : public testing::Test {
 protected:
  void SetUp() override { setenv("VELDARIS_FIXED_TIME", "2024-03-20T12:07:30", 1); }
  void TearDown() override { unsetenv("VELDARIS_FIXED_TIME"); }
};

TEST_F(FixedTime, ReadTimeFillsCalendarRecord) {
  astro::CalendarTime t;
  int ms = astro::ReadTime(&t);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(t.year1900, 124);
  EXPECT_EQ(t.month0, 2);
  EXPECT_EQ(t.day, 20);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 7);
  EXPECT_EQ(t.second, 30);
}

TEST_F(FixedTime, SkyNowUsesTheClock) {
  astro::SkyState sky = astro::ComputeSkyNow(true);
  EXPECT_NEAR(sky.julianDay, astro::JulianDay(2024, 2, 20, 12, 7, 30), 1e-9);
  EXPECT_NEAR(sky.earthAngle, 2 * M_PI * (12 * 3600 + 7 * 60 + 30) / 86400.0, 1e-9);
  EXPECT_NEAR(sky.sunHourAngle, 0.0, 0.5);  // equinox noon at Greenwich
}

}  // namespace
