#pragma once
// Views the globe's picture tests share: a fixed sky and cameras placed over the Earth.
#include <cmath>
#include <cstdint>
#include <vector>

#include "globe/astro/Astronomy.h"
#include "globe/camera/CCamera.h"
#include "platform/math/Math3D.h"
#include "resources/Record.h"

namespace globetest {

// Sky of 2024-03-20 12:00 UTC: equinox noon, the sun over longitude ~0.
inline void EquinoxNoon(astro::SkyState* out) {
  astro::CalendarTime t;
  t.year1900 = 124;
  t.month0 = 2;
  t.day = 20;
  t.hour = 12;
  *out = astro::ComputeSkyAt(t, 0, true);
}

// A camera record looking from `eye` at `target`, north up.
inline std::vector<uint8_t> CameraRecord(const Vector3& eye, const Vector3& target) {
  record::Writer w;
  const size_t start = w.Begin(CCamera::kRecordTag);
  const Vector3 dir = Vec3Normalize(target - eye);
  const Vector3 up = Vec3Normalize(Vec3Cross(Vec3Cross(dir, Vector3{0, 1, 0}), dir));
  for (const Vector3& v : {eye, target, up}) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
  }
  w.End(start);
  return w.Take();
}

// The point `distance` from the centre over (latitude, longitude) in degrees, with the Earth
// turned by earthAngle.
inline Vector3 Over(float latDeg, float lonDeg, float distance, float earthAngle) {
  const float lat = latDeg * kDegToRad, az = lonDeg * kDegToRad + earthAngle;
  return {distance * std::cos(lat) * std::cos(az), distance * std::sin(lat), distance * std::cos(lat) * std::sin(az)};
}

}  // namespace globetest
