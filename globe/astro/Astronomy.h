#pragma once
// Sun, moon and sidereal time for the scene, in double precision. Every function takes the
// instant explicitly (a Julian day), so the results are reproducible without a clock.
// Angles are in degrees unless a name says otherwise.
#include <cstdint>

#include "platform/math/Math3D.h"

namespace astro {

// A UTC instant as the system clock reports it; month0 is 0..11, year1900 is year - 1900.
struct CalendarTime {
  int second = 0, minute = 0, hour = 0, day = 1, month0 = 0, year1900 = 70;
};

// Fills the record from the UTC system clock and returns its milliseconds.
int ReadTime(CalendarTime* out);

// Julian day of a Gregorian (from 1582 October 15) or Julian (before) calendar date; year is
// the full year (astronomical numbering: 0 = 1 BC).
double JulianDay(int year, int month0, int day, int hour, int minute, double second);
double JulianDay(const CalendarTime& t, int milliseconds = 0);

// Greenwich mean sidereal time in hours, [0, 24).
double SiderealTime(double jd);

// Mean obliquity of the ecliptic (Laskar's series); constant outside +-10000 years of J2000.
double Obliquity(double jd);

struct SunPosition {
  double rightAscension = 0;  // [0, 360)
  double declination = 0;
  double distance = 0;   // astronomical units
  double longitude = 0;  // ecliptic longitude (apparent when nutation is applied)
};
// Low-precision solar theory with epoch 1900 January 0.5; with nutation the longitude and
// obliquity get the main nutation and aberration terms.
SunPosition Sun(double jd, bool nutation);

struct MoonPosition {
  double longitude = 0;  // [0, 360)
  double latitude = 0;
  double distance = 0;  // km, centre to centre
};
MoonPosition Moon(double jd);

// The intermediate values of the lunar series, exposed so that they can be checked against
// published worked examples term by term.
struct MoonSeries {
  double meanLongitude = 0, elongation = 0, sunAnomaly = 0, moonAnomaly = 0,
         argumentOfLatitude = 0;  // degrees, [0, 360)
  double eccentricityFactor = 0;
  double sumLongitude = 0, sumLatitude = 0, sumDistance = 0;  // periodic terms only (no additive terms)
};
MoonSeries MoonTerms(double jd);

struct Equatorial {
  double rightAscension = 0;  // [0, 360)
  double declination = 0;
};
// Uses the mean obliquity of the date.
Equatorial EclipticToEquatorial(double jd, double longitude, double latitude);

// Wraps an angle in degrees into [-180, 180].
double WrapDegrees180(double degrees);
// Greenwich hour angle of a body, 15 GST - RA, wrapped into [-180, 180].
double HourAngle(double gstHours, double rightAscension);

// Rotation of the Earth-fixed frame in the scene: 2 pi times the UTC time of day, in radians.
double EarthAngle(double unixSeconds);
double EarthAngle(const CalendarTime& t, int milliseconds);

// Scene azimuth (radians) of a body with the given hour angle (degrees).
double SceneAzimuth(double earthAngle, double hourAngleDegrees);
// A body at scene azimuth a (radians), declination (degrees) and distance s:
// (s cos d cos a, s sin d, s cos d sin a).
Vector3 ScenePosition(double azimuth, double declinationDegrees, double distance);

// Everything the globe needs from the sky for one frame.
struct SkyState {
  double julianDay = 0;
  double siderealHours = 0;
  double earthAngle = 0;  // radians
  SunPosition sun;
  MoonPosition moon;
  Equatorial moonEquatorial;
  double sunHourAngle = 0, moonHourAngle = 0;  // degrees, [-180, 180]
  double sunAzimuth = 0, moonAzimuth = 0;      // radians in the scene
};
SkyState ComputeSky(double julianDay, double earthAngle, bool nutation);
// The sky for a calendar reading of the UTC clock (the Julian day uses whole seconds, the
// EarthAngle also the milliseconds).
SkyState ComputeSkyAt(const CalendarTime& t, int milliseconds, bool nutation);
// The sky for the current UTC clock reading.
SkyState ComputeSkyNow(bool nutation);

}  // namespace astro
