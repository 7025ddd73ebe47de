#pragma once
// The planet the scene shows, defined once. Scene units: 1 = 100 km.

namespace scene::planet {

// The globe's sphere in scene units: the surface, the camera, the places, the border arcs and
// the distance tool's bands are laid on it (heights are added to it).
inline constexpr float kRadius = 63.71f;

// The reference ellipsoid the distance tool measures lengths on: semi-axes in km.
inline constexpr double kEquatorKm = 6378.137, kPolarKm = 6356.752;
// 1 / a^2 and 1 / b^2 as the measurements use them: rounded to these digits, so the lengths
// shown and saved keep their last digit.
inline constexpr double kInvEquatorSq = 2.458172e-08, kInvPolarSq = 2.4747393e-08;
static_assert(kInvEquatorSq * kEquatorKm * kEquatorKm > 1 - 1e-6 && kInvEquatorSq * kEquatorKm * kEquatorKm < 1 + 1e-6);
static_assert(kInvPolarSq * kPolarKm * kPolarKm > 1 - 1e-6 && kInvPolarSq * kPolarKm * kPolarKm < 1 + 1e-6);

}  // namespace scene::planet
