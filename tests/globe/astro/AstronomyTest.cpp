// Checked against the worked examples of Meeus, Astronomical Algorithms (2nd ed.).
#include <gtest/gtest.h>

#include <cmath>

#include "globe/astro/Astronomy.h"
#include "globe/astro/MoonTerms.h"

namespace {

double Hms(double h, double m, double s) { return h + m / 60.0 + s / 3600.0; }
double Dms(double d, double m, double s) { return (d < 0 ? -1.0 : 1.0) * (std::fabs(d) + m / 60.0 + s / 3600.0); }
double AngleDiff(double a, double b) { return std::fabs(astro::WrapDegrees180(a - b)); }

struct JdCase {
  int year, month0, day, hour, minute, second;
  double jd;
};

TEST(JulianDay, MatchesPublishedDates) {
  const JdCase cases[] = {
      {2000, 0, 1, 12, 0, 0, 2451545.0},     // J2000
      {1899, 11, 31, 12, 0, 0, 2415020.0},   // 1900 January 0.5
      {1957, 9, 4, 19, 26, 24, 2436116.31},  // example 7.a, 1957 October 4.81
      {333, 0, 27, 12, 0, 0, 1842713.0},     // example 7.b, Julian calendar
      {1987, 0, 27, 0, 0, 0, 2446822.5},    {1988, 5, 19, 12, 0, 0, 2447332.0},
      {1600, 11, 31, 0, 0, 0, 2305812.5},   {-1000, 6, 12, 12, 0, 0, 1356001.0},
      {-4712, 0, 1, 12, 0, 0, 0.0},         {1582, 9, 4, 0, 0, 0, 2299159.5},  // last Julian day
      {1582, 9, 15, 0, 0, 0, 2299160.5},                                       // first Gregorian day
      {2000, 9, 1, 0, 0, 0, 2451818.5},                                        // October 1-4 outside 1582 is Gregorian
      {2024, 1, 29, 6, 0, 0, 2460369.75},
  };
  for (const JdCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month0 + 1 << "-" << c.day);
    EXPECT_NEAR(astro::JulianDay(c.year, c.month0, c.day, c.hour, c.minute, c.second), c.jd, 1e-6);
  }
}

TEST(JulianDay, CalendarRecordAddsCenturyAndMilliseconds) {
  astro::CalendarTime t;
  t.year1900 = 100;
  t.month0 = 0;
  t.day = 1;
  t.hour = 12;
  EXPECT_DOUBLE_EQ(astro::JulianDay(t), 2451545.0);
  EXPECT_NEAR(astro::JulianDay(t, 500), 2451545.0 + 0.5 / 86400.0, 1e-9);
  EXPECT_NEAR(astro::EarthAngle(t, 0), M_PI, 1e-12);
  EXPECT_NEAR(astro::EarthAngle(946728000.0), M_PI, 1e-9);  // 2000-01-01 12:00 UTC
}

// The sidereal formula is the 1900 (Newcomb) one; against the IAU 1982 expression used by
// the book it runs about 0.07 s behind around 1990-2000, so 0.1 s (1.5 arc seconds of
// Earth rotation) is allowed.
TEST(SiderealTime, MatchesExamples) {
  constexpr double kTolerance = 0.1 / 3600.0;
  EXPECT_NEAR(astro::SiderealTime(2446895.5), Hms(13, 10, 46.3668), kTolerance);                                // 12.a
  EXPECT_NEAR(astro::SiderealTime(astro::JulianDay(1987, 3, 10, 19, 21, 0)), Hms(8, 34, 57.0896), kTolerance);  // 12.b
  EXPECT_NEAR(astro::SiderealTime(2451545.0), 18.697374558, kTolerance);
  double before = astro::SiderealTime(2415020.0 - 36525.0 * 5);  // far past stays in [0, 24)
  EXPECT_GE(before, 0.0);
  EXPECT_LT(before, 24.0);
}

TEST(Obliquity, LaskarSeriesAndItsLimits) {
  EXPECT_NEAR(astro::Obliquity(2446895.5), Dms(23, 26, 27.407), 0.0005 / 3600.0);  // 22.a
  EXPECT_DOUBLE_EQ(astro::Obliquity(2451545.0), 23.43929111111111);
  EXPECT_DOUBLE_EQ(astro::Obliquity(2451545.0 + 3652600.0), 23.43929111111111);
  EXPECT_DOUBLE_EQ(astro::Obliquity(2451545.0 - 5000000.0), 23.43929111111111);
  EXPECT_NE(astro::Obliquity(2451545.0 + 3652499.0), 23.43929111111111);
}

// Example 25.a (1992 October 13.0). The reference is the book's high-precision position
// (VSOP87, example 25.b). The 1900 solar theory used here lands within 0.002 degree of it on
// this date (0.001 in longitude); 0.005 degree and 1e-4 AU leave room for its known
// deviations over the century without hiding a wrong term (one of the nutation terms alone
// is 0.005 degree).
TEST(Sun, LowPrecisionTheoryAgreesWithBook) {
  astro::SunPosition sun = astro::Sun(2448908.5, true);
  EXPECT_LT(AngleDiff(sun.longitude, 199.907372), 0.005);
  EXPECT_LT(AngleDiff(sun.rightAscension, 198.378178), 0.005);
  EXPECT_NEAR(sun.declination, -7.783871, 0.005);
  EXPECT_NEAR(sun.distance, 0.99760775, 1e-4);

  // Without nutation the longitude is the geometric one, larger by 0.00569 + 0.00479 sin(omega)
  // with omega = 264.65 degrees on this date.
  astro::SunPosition mean = astro::Sun(2448908.5, false);
  EXPECT_NEAR(mean.longitude - sun.longitude, 0.00569 + 0.00479 * std::sin(264.65 * M_PI / 180), 1e-5);
  EXPECT_DOUBLE_EQ(mean.distance, sun.distance);
}

TEST(Sun, SeasonsPutDeclinationWhereExpected) {
  // Near the June solstice and the March equinox of 2024.
  astro::SunPosition june = astro::Sun(astro::JulianDay(2024, 5, 20, 20, 51, 0), true);
  EXPECT_NEAR(june.declination, 23.44, 0.01);
  EXPECT_NEAR(june.longitude, 90.0, 0.02);
  astro::SunPosition march = astro::Sun(astro::JulianDay(2024, 2, 20, 3, 6, 0), true);
  EXPECT_NEAR(march.declination, 0.0, 0.02);
  EXPECT_LT(march.distance, 1.0);  // the Earth is past perihelion, still inside 1 AU
}

TEST(MoonTables, HoldSixtyTermsEach) {
  // The last terms of both tables, where a short table would leave zeros.
  EXPECT_EQ(astro::kLongitudeDistanceTerms[59].distance, 8752);
  EXPECT_EQ(astro::kLongitudeDistanceTerms[59].longitude, 0);
  EXPECT_EQ(astro::kLatitudeTerms[59].latitude, 107);
  for (const auto& t : astro::kLongitudeDistanceTerms) EXPECT_TRUE(t.longitude != 0 || t.distance != 0);
  for (const auto& t : astro::kLatitudeTerms) EXPECT_NE(t.latitude, 0);
}

// Example 47.a: 1992 April 12, 0h TD. The book lists the sums of the periodic terms, so a
// mistyped term shows up here. The mean elements use the first edition's polynomials, which
// differ from the second edition's by about 5e-6 degree at this date; that moves the sums by
// under one unit of their last digit, so 3 units (5 for the distance) are allowed.
TEST(Moon, WorkedExample47a) {
  constexpr double kJd = 2448724.5;
  astro::MoonSeries s = astro::MoonTerms(kJd);
  EXPECT_NEAR(s.meanLongitude, 134.290182, 1e-4);
  EXPECT_NEAR(s.elongation, 113.842304, 1e-4);
  EXPECT_NEAR(s.sunAnomaly, 97.643514, 1e-4);
  EXPECT_NEAR(s.moonAnomaly, 5.150833, 1e-4);
  EXPECT_NEAR(s.argumentOfLatitude, 219.889721, 1e-4);
  EXPECT_NEAR(s.eccentricityFactor, 1.000194, 1e-6);

  astro::MoonPosition m = astro::Moon(kJd);
  // Sums including the additive terms, as the book prints them.
  double sumL = (m.longitude - s.meanLongitude) * 1e6;
  EXPECT_NEAR(sumL, -1127527, 3);
  EXPECT_NEAR(m.latitude * 1e6, -3229126, 3);
  EXPECT_NEAR(s.sumDistance, -16590875, 5);
  EXPECT_NEAR(m.longitude, 133.162655, 1e-5);
  EXPECT_NEAR(m.latitude, -3.229126, 5e-6);
  EXPECT_NEAR(m.distance, 368409.7, 0.1);
}

TEST(EclipticToEquatorial, MatchesExample13a) {
  // Pollux at J2000, where the mean obliquity is 23.4392911 degrees.
  astro::Equatorial eq = astro::EclipticToEquatorial(2451545.0, 113.215630, 6.684170);
  EXPECT_NEAR(eq.rightAscension, 116.328942, 1e-5);
  EXPECT_NEAR(eq.declination, 28.026183, 1e-5);
  astro::Equatorial wrap = astro::EclipticToEquatorial(2451545.0, 300.0, 0.0);
  EXPECT_GT(wrap.rightAscension, 180.0);
  EXPECT_LT(wrap.rightAscension, 360.0);
}

TEST(HourAngle, WrapsIntoHalfCircle) {
  const struct {
    double in, out;
  } cases[] = {{190, -170}, {-185, 175}, {0, 0}, {359, -1}, {-359, 1}, {720 + 10, 10}, {-170, -170}};
  for (const auto& c : cases) EXPECT_NEAR(astro::WrapDegrees180(c.in), c.out, 1e-9) << c.in;
  EXPECT_NEAR(astro::HourAngle(12.0, 170.0), 10.0, 1e-9);
  EXPECT_NEAR(astro::HourAngle(1.0, 300.0), 75.0, 1e-9);  // 15 - 300 = -285 -> 75
}

TEST(SceneDirections, BodyPositionFollowsAzimuthAndDeclination) {
  Vector3 p = astro::ScenePosition(0.0, 0.0, 100.0);
  EXPECT_NEAR(p.x, 100.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.0f, 1e-4f);
  Vector3 q = astro::ScenePosition(M_PI / 2, 30.0, 100.0);
  EXPECT_NEAR(q.x, 0.0f, 1e-3f);
  EXPECT_NEAR(q.y, 50.0f, 1e-4f);
  EXPECT_NEAR(q.z, 86.6025f, 1e-3f);
  EXPECT_NEAR(astro::SceneAzimuth(1.0, 90.0), 1.0 - M_PI / 2, 1e-12);
}

// At the March equinox near 12:00 UTC the sun stands over longitude ~0: the scene azimuth of
// the sun must equal the EarthAngle of the Greenwich meridian's ground point... which is where
// the Earth-fixed frame puts longitude 0 (azimuth = EarthAngle - HA with HA about 0).
TEST(SkyState, SunIsOverGreenwichAtNoonNearEquinox) {
  astro::CalendarTime t;
  t.year1900 = 124;
  t.month0 = 2;
  t.day = 20;
  t.hour = 12;
  t.minute = 7;  // equation of time is about -7.5 minutes in March
  astro::SkyState sky = astro::ComputeSkyAt(t, 0, true);
  EXPECT_NEAR(sky.julianDay, astro::JulianDay(2024, 2, 20, 12, 7, 0), 1e-9);
  EXPECT_NEAR(sky.sunHourAngle, 0.0, 0.5);
  EXPECT_NEAR(sky.sun.declination, 0.0, 0.2);
  EXPECT_NEAR(sky.sunAzimuth, sky.earthAngle - sky.sunHourAngle * M_PI / 180.0, 1e-12);
  EXPECT_NEAR(sky.moonHourAngle, astro::HourAngle(sky.siderealHours, sky.moonEquatorial.rightAscension), 1e-12);
  EXPECT_GT(sky.moon.distance, 356000.0);
  EXPECT_LT(sky.moon.distance, 407000.0);
}

}  // namespace
