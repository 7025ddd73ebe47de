#include "globe/astro/Astronomy.h"

#include <cmath>
#include <numbers>

#include "globe/astro/MoonTerms.h"

namespace astro {
namespace {

constexpr double kPiD = std::numbers::pi;
constexpr double kDeg = kPiD / 180.0;
constexpr double kJ2000 = 2451545.0;
constexpr double kJ1900 = 2415020.0;  // 1900 January 0.5

double Reduce360(double degrees) {
  double r = std::fmod(degrees, 360.0);
  return r < 0.0 ? r + 360.0 : r;
}

double ReduceTwoPi(double radians) {
  double r = std::fmod(radians, 2.0 * kPiD);
  return r < 0.0 ? r + 2.0 * kPiD : r;
}

}  // namespace

double JulianDay(int year, int month0, int day, int hour, int minute, double second) {
  int y = year;
  int m = month0 + 1;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // The Julian calendar ends on 1582 October 4. The year must be part of the October test:
  // without it every October 1-4 of any year would be taken as a Julian date, ten or more
  // days off.
  bool julianCalendar = year < 1582 || (year == 1582 && (month0 < 9 || (month0 == 9 && day < 5)));
  double b = 0.0;
  if (!julianCalendar) {
    double a = std::floor(y / 100.0);
    b = 2.0 - a + std::floor(a / 4.0);
  }
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day + b - 1524.5 +
         (second + 60.0 * minute + 3600.0 * hour) / 86400.0;
}

double JulianDay(const CalendarTime& t, int milliseconds) {
  return JulianDay(t.year1900 + 1900, t.month0, t.day, t.hour, t.minute, t.second + milliseconds * 0.001);
}

double SiderealTime(double jd) {
  double x = jd + 0.5;
  double jd0 = std::floor(x) - 0.5;
  double ut = (x - std::floor(x)) * 24.0;
  double t = (jd0 - kJ1900) / 36525.0;
  double gst = 6.6460656 + 2400.051262 * t + 0.00002581 * t * t + 1.002737908 * ut;
  gst = std::fmod(gst, 24.0);
  return gst < 0.0 ? gst + 24.0 : gst;
}

double Obliquity(double jd) {
  static constexpr double kCoefficients[10] = {-1.300258333333, -0.000430555556, 0.555347222222, -0.014272222222,
                                               -0.069352777778, -0.010847222222, 0.001977777778, 0.007741666667,
                                               0.001608333333,  0.000680555556};
  constexpr double kConstant = 23.43929111111111;
  double u = (jd - kJ2000) * 2.737850787132101e-7;
  if (!(std::fabs(u) < 1.0)) return kConstant;  // the series diverges outside its range
  double sum = 0.0, power = 1.0;
  for (double c : kCoefficients) {
    power *= u;
    sum += c * power;
  }
  return kConstant + sum;
}

SunPosition Sun(double jd, bool nutation) {
  double t = (jd - kJ1900) / 36525.0;
  double meanLongitude = Reduce360(279.69668 + 36000.76892 * t + 0.0003025 * t * t);
  double meanAnomaly = Reduce360(358.47583 + 35999.04975 * t - 0.00015 * t * t - 0.0000033 * t * t * t);
  double e = 0.01675104 - 0.0000418 * t - 0.000000126 * t * t;

  // Kepler's equation by Newton's method; converges in a few steps for the Earth's orbit.
  double m = meanAnomaly * kDeg;
  double ecc = m;
  for (int i = 0; i < 50; ++i) {
    double residual = ecc - e * std::sin(ecc) - m;
    if (!(std::fabs(residual) > 1e-6)) break;
    ecc -= residual / (1.0 - e * std::cos(ecc));
  }
  double trueAnomaly = Reduce360(2.0 * std::atan(std::sqrt((1.0 + e) / (1.0 - e)) * std::tan(ecc / 2.0)) / kDeg);
  double lon = meanLongitude + trueAnomaly - meanAnomaly;
  double eps = Obliquity(jd);
  if (nutation) {
    double omega = Reduce360(259.18 - 1934.142 * t) * kDeg;
    eps += 0.00256 * std::cos(omega);
    lon = lon - 0.00569 - 0.00479 * std::sin(omega);
  }
  lon = Reduce360(lon);

  SunPosition out;
  out.longitude = lon;
  out.distance = 1.0000002 * (1.0 - e * e) / (1.0 + e * std::cos(trueAnomaly * kDeg));
  double l = lon * kDeg, ep = eps * kDeg;
  out.rightAscension = Reduce360(std::atan2(std::cos(ep) * std::sin(l), std::cos(l)) / kDeg);
  out.declination = std::asin(std::sin(ep) * std::sin(l)) / kDeg;
  return out;
}

MoonSeries MoonTerms(double jd) {
  double t = (jd - kJ2000) / 36525.0;
  double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
  double lp =
      218.3164591 + 481267.88134236 * t - 0.0013268 * t2 + 1.855835023689734e-6 * t3 - 1.5338834862103876e-8 * t4;
  double d = 297.8502042 + 445267.1115168 * t - 0.00163 * t2 + 1.8319447192361523e-6 * t3 - 8.844469995135542e-9 * t4;
  double m = 357.5291092 + 35999.0502909 * t - 0.0001536 * t2 + 4.083299305839118e-8 * t3;
  double mp = 134.9634114 + 477198.8676313 * t + 0.008997 * t2 + 1.4347408140719379e-5 * t3 - 6.797172376291463e-8 * t4;
  double f = 93.2720993 + 483202.0175273 * t - 0.0034029 * t2 - 2.8360748723766307e-7 * t3 + 1.1583324645839848e-9 * t4;

  MoonSeries s;
  double lpR = ReduceTwoPi(lp * kDeg), dR = ReduceTwoPi(d * kDeg), mR = ReduceTwoPi(m * kDeg);
  double mpR = ReduceTwoPi(mp * kDeg), fR = ReduceTwoPi(f * kDeg);
  s.meanLongitude = lpR / kDeg;
  s.elongation = dR / kDeg;
  s.sunAnomaly = mR / kDeg;
  s.moonAnomaly = mpR / kDeg;
  s.argumentOfLatitude = fR / kDeg;
  double e = 1.0 - 0.002516 * t - 0.0000074 * t2;
  s.eccentricityFactor = e;
  const double eFactor[3] = {1.0, e, e * e};

  for (const LongitudeDistanceTerm& term : kLongitudeDistanceTerms) {
    double arg = term.d * dR + term.m * mR + term.mp * mpR + term.f * fR;
    double scale = eFactor[term.m < 0 ? -term.m : term.m];
    s.sumLongitude += scale * term.longitude * std::sin(arg);
    s.sumDistance += scale * term.distance * std::cos(arg);
  }
  for (const LatitudeTerm& term : kLatitudeTerms) {
    double arg = term.d * dR + term.m * mR + term.mp * mpR + term.f * fR;
    double scale = eFactor[term.m < 0 ? -term.m : term.m];
    s.sumLatitude += scale * term.latitude * std::sin(arg);
  }
  return s;
}

MoonPosition Moon(double jd) {
  double t = (jd - kJ2000) / 36525.0;
  MoonSeries s = MoonTerms(jd);
  // Venus, Jupiter and the Earth's flattening.
  double a1 = ReduceTwoPi((119.75 + 131.849 * t) * kDeg);
  double a2 = ReduceTwoPi((53.09 + 479264.29 * t) * kDeg);
  double a3 = ReduceTwoPi((313.45 + 481266.484 * t) * kDeg);
  double lp = s.meanLongitude * kDeg, mp = s.moonAnomaly * kDeg, f = s.argumentOfLatitude * kDeg;

  double sumL = s.sumLongitude + 3958.0 * std::sin(a1) + 1962.0 * std::sin(lp - f) + 318.0 * std::sin(a2);
  double sumB = s.sumLatitude - 2235.0 * std::sin(lp) + 382.0 * std::sin(a3) + 175.0 * std::sin(a1 - f) +
                175.0 * std::sin(a1 + f) + 127.0 * std::sin(lp - mp) - 115.0 * std::sin(lp + mp);
  MoonPosition out;
  out.longitude = Reduce360(s.meanLongitude + sumL * 1e-6);
  out.latitude = sumB * 1e-6;
  out.distance = 385000.56 + s.sumDistance * 0.001;
  return out;
}

Equatorial EclipticToEquatorial(double jd, double longitude, double latitude) {
  double eps = Obliquity(jd) * kDeg;
  double lon = longitude * kDeg, lat = latitude * kDeg;
  Equatorial out;
  out.rightAscension =
      Reduce360(std::atan2(std::sin(lon) * std::cos(eps) - std::tan(lat) * std::sin(eps), std::cos(lon)) / kDeg);
  out.declination = std::asin(std::sin(lat) * std::cos(eps) + std::cos(lat) * std::sin(eps) * std::sin(lon)) / kDeg;
  return out;
}

double WrapDegrees180(double degrees) {
  double r = std::fmod(degrees + 180.0, 360.0);
  if (r < 0.0) r += 360.0;
  return r - 180.0;
}

double HourAngle(double gstHours, double rightAscension) { return WrapDegrees180(15.0 * gstHours - rightAscension); }

double EarthAngle(double unixSeconds) {
  double secondsOfDay = std::fmod(unixSeconds, 86400.0);
  if (secondsOfDay < 0.0) secondsOfDay += 86400.0;
  return 2.0 * kPiD * secondsOfDay / 86400.0;
}

double EarthAngle(const CalendarTime& t, int milliseconds) {
  double secondsOfDay = t.hour * 3600.0 + t.minute * 60.0 + t.second + milliseconds * 0.001;
  return 2.0 * kPiD * secondsOfDay / 86400.0;
}

double SceneAzimuth(double earthAngle, double hourAngleDegrees) { return earthAngle - hourAngleDegrees * kDeg; }

Vector3 ScenePosition(double azimuth, double declinationDegrees, double distance) {
  double d = declinationDegrees * kDeg;
  return {static_cast<float>(distance * std::cos(d) * std::cos(azimuth)), static_cast<float>(distance * std::sin(d)),
          static_cast<float>(distance * std::cos(d) * std::sin(azimuth))};
}

SkyState ComputeSky(double julianDay, double earthAngle, bool nutation) {
  SkyState s;
  s.julianDay = julianDay;
  s.earthAngle = earthAngle;
  s.siderealHours = SiderealTime(julianDay);
  s.sun = Sun(julianDay, nutation);
  s.moon = Moon(julianDay);
  s.moonEquatorial = EclipticToEquatorial(julianDay, s.moon.longitude, s.moon.latitude);
  s.sunHourAngle = HourAngle(s.siderealHours, s.sun.rightAscension);
  s.moonHourAngle = HourAngle(s.siderealHours, s.moonEquatorial.rightAscension);
  s.sunAzimuth = SceneAzimuth(earthAngle, s.sunHourAngle);
  s.moonAzimuth = SceneAzimuth(earthAngle, s.moonHourAngle);
  return s;
}

SkyState ComputeSkyAt(const CalendarTime& t, int milliseconds, bool nutation) {
  return ComputeSky(JulianDay(t), EarthAngle(t, milliseconds), nutation);
}

}  // namespace astro
