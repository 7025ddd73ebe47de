#include "globe/camera/CCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "globe/camera/StartView.h"
#include "platform/os/InputMessages.h"

namespace {

constexpr float kR = CCamera::kGlobeRadius;
constexpr float kSettleDistance = 0.0005f;
constexpr uint32_t kKeyG = 71;
constexpr float kWheelDelta = 120.0f;  // one notch

// Turns v about axis by angle (the same sense as MatrixRotationAxis). A zero axis or angle
// leaves v alone instead of scaling it.
Vector3 Rotate(const Vector3& v, const Vector3& axis, float angle) {
  if (angle == 0.0f || Vec3LengthSq(axis) == 0.0f) return v;
  return Vec3TransformNormal(v, MatrixRotationAxis(axis, angle));
}

// up0 with its component along dir removed, normalised (zero when they are parallel).
Vector3 PerpendicularUp(const Vector3& dir, const Vector3& up0) {
  return Vec3Normalize(Vec3Cross(Vec3Cross(dir, up0), dir));
}

float AngleBetween(const Vector3& a, const Vector3& b) {
  return std::atan2(Vec3Length(Vec3Cross(a, b)), Vec3Dot(a, b));
}

// One frame of easing of cur towards goal. Returns true when cur was close enough to snap.
//
// The direction turns about cur x goal by min(dt * min(d, 1), d), but never past the goal
// (with large vectors d exceeds the angle left and the camera would swing back and forth
// forever). Vectors of different lengths (a target at the centre and one on the far side of
// the globe) also close the length gap, which turning alone never does.
bool EaseTowards(Vector3& cur, const Vector3& goal, float dt, bool relative) {
  float distance = Vec3Length(cur - goal);
  if (relative) {
    float goalLength = Vec3Length(goal);
    if (goalLength > 0.0f) distance /= goalLength;
  }
  if (!(distance >= kSettleDistance)) {
    cur = goal;
    return true;
  }
  float step = std::min(dt * std::min(distance, 1.0f), distance);
  float curLength = Vec3Length(cur), goalLength = Vec3Length(goal);
  if (curLength > 1e-6f && goalLength > 1e-6f) {
    Vector3 axis = Vec3Cross(cur, goal);
    float angle = AngleBetween(cur, goal);
    if (Vec3Length(axis) <= 1e-7f * curLength * goalLength && Vec3Dot(cur, goal) < 0) {
      // Exactly opposite: any perpendicular axis will do.
      axis = Vec3Cross(cur, {0, 1, 0});
      if (Vec3LengthSq(axis) < 1e-12f * curLength * curLength) axis = Vec3Cross(cur, {1, 0, 0});
      angle = kPi;
    }
    cur = Rotate(cur, axis, std::min(step, angle));
  }
  if (std::fabs(goalLength - curLength) > 1e-6f * std::max(goalLength, 1.0f)) {
    float rate = std::min(1.0f, 2.0f * dt);
    float newLength = curLength + (goalLength - curLength) * rate;
    Vector3 direction = curLength > 1e-6f ? cur * (1.0f / curLength) : Vec3Normalize(goal);
    cur = direction * newLength;
  }
  return false;
}

}  // namespace

CCamera::CCamera(float nearKm, float farKm, int mode, float speed, int viewportWidth, int viewportHeight,
                 ICameraOwner* owner, float idleTimeout)
    : nearPoint_(nearKm * 0.01f),
      farPoint_(farKm * 0.01f),
      mode_(mode),
      speed_((speed - 0.1f) * kTwoPi / 8640.0f),
      eye_(0, 100, -175),
      target_(0, 0, 0),
      idleTimeout_(idleTimeout),
      idle_(idleTimeout),
      halfWidth_(viewportWidth * 0.5f),
      halfHeight_(viewportHeight * 0.5f),
      minSize_(static_cast<float>(std::max(std::min(viewportWidth, viewportHeight), 1))),
      owner_(owner) {
  up_ = PerpendicularUp(Vec3Normalize(target_ - eye_), {0.607f, 1.707f, 0.0f});
  goalEye_ = eye_;
  goalTarget_ = target_;
  goalUp_ = up_;
  mouseX_ = static_cast<int>(halfWidth_);
  mouseY_ = static_cast<int>(halfHeight_);
  ComputeView();
  ComputeRay();
}

void CCamera::SetCenterMode(bool on) {
  if (on && !centred_) centreSwitchedOn_ = true;
  centred_ = on;
}

int CCamera::Input(os::WindowHandle window, const os::InputMessage& in) {
  switch (in.kind) {
    case os::InputKind::MouseMove: {
      const int dx = in.x - mouseX_, dy = in.y - mouseY_;
      const bool left = in.Has(os::MK_LBUTTON), right = in.Has(os::MK_RBUTTON);
      mouseX_ = in.x;
      mouseY_ = in.y;
      if (!left && !right) return 0;
      const bool moved = dx != 0 || dy != 0;
      if (moved) {
        // Drag bits only for real motion: a repeated move at the same spot must not turn a
        // click into a drag.
        const float x = float(dx) / pointerScale_, y = float(dy) / pointerScale_;
        if (left && right) {
          Dolly(y);
          dragBits_ |= 3;
        } else if (left) {
          Orbit(x, y);
          dragBits_ |= 1;
        } else {
          LookAround(x, y);
          dragBits_ |= 2;
        }
        AfterDrag();
      }
      return 1;
    }
    case os::InputKind::Wheel:
      if (!viewerControls_ || in.wheelDelta == 0) return 0;
      Zoom(float(in.wheelDelta) / kWheelDelta);
      return 1;
    case os::InputKind::KeyDown:
    case os::InputKind::Char:
      return viewerControls_ ? ViewerKey(in) : 0;
    case os::InputKind::ButtonDown:
      mouseX_ = in.x;
      mouseY_ = in.y;
      // A middle press only moves the pointer and is left for others.
      return in.button == os::MouseButton::Middle ? 0 : 1;
    case os::InputKind::ButtonUp:
      if (in.button == os::MouseButton::Left) {
        if (!(dragBits_ & 1) && owner_) owner_->CameraClick();
        dragBits_ &= ~1u;
        return 1;
      }
      if (in.button == os::MouseButton::Right) {
        if (!(dragBits_ & 2) && owner_) owner_->CameraMenu(window, in.x, in.y);
        dragBits_ &= ~2u;
        return 1;
      }
      return 0;
    case os::InputKind::KeyUp:
      // G with Alt held (a system key) is not the camera's.
      if (in.systemKey || in.keyCode != kKeyG) return 0;
      idle_ = idle_ > 0.0f ? 0.0f : idleTimeout_;
      return 1;
    default:
      return 0;
  }
}

void CCamera::AfterDrag() {
  if (centred_) {
    RecentreGoal();
    ReachGoal();
  }
  idle_ = idleTimeout_;
  ComputeView();
}

int CCamera::ViewerKey(const os::InputMessage& in) {
  if (in.systemKey) return 0;
  if (in.kind == os::InputKind::Char) {
    if (in.keyCode == '+' || in.keyCode == '=') {
      Zoom(1.0f);
      return 1;
    }
    if (in.keyCode == '-') {
      Zoom(-1.0f);
      return 1;
    }
    return 0;
  }
  switch (in.keyCode) {
    case os::VK_LEFT:
    case os::VK_RIGHT:
      Orbit(in.keyCode == os::VK_LEFT ? kArrowPixels : -kArrowPixels, 0, true);
      AfterDrag();
      return 1;
    case os::VK_UP:
    case os::VK_DOWN:
      Orbit(0, in.keyCode == os::VK_UP ? kArrowPixels : -kArrowPixels, true);
      AfterDrag();
      return 1;
    case os::VK_PRIOR:
    case os::VK_NEXT:
      Zoom(in.keyCode == os::VK_PRIOR ? 1.0f : -1.0f);
      return 1;
    case os::VK_HOME:
      FlyHome();
      return 1;
    default:
      return 0;
  }
}

float CCamera::WheelAltitude(float altitude, float notches) {
  if (!std::isfinite(altitude) || !std::isfinite(notches)) return altitude;
  const float wanted = altitude * std::pow(1.0f - kNotchShare, notches);
  if (notches > 0) return std::max(wanted, std::min(altitude, kMinWheelAltitude));
  return std::min(wanted, std::max(altitude, kMaxWheelAltitude));
}

void CCamera::Zoom(float notches) {
  const float d = Vec3Length(goalEye_);
  const float altitude = d - kR;
  if (!(altitude > 0.0f) || notches == 0.0f) return;
  const float radius = kR + WheelAltitude(altitude, notches);
  // Towards the point under the pointer, or the one looked at, or the centre; a move along a
  // line that meets the globe keeps that point where it is on the screen.
  auto meetsGlobe = [&](const Vector3& dir) {
    const float b = Vec3Dot(goalEye_, dir);
    return b < 0.0f && b * b - (d * d - kR * kR) >= 0.0f;
  };
  Vector3 dir = -goalEye_ * (1.0f / d);
  const Vector3 sight = Vec3Normalize(goalTarget_ - goalEye_);
  if (meetsGlobe(ray_))
    dir = ray_;
  else if (meetsGlobe(sight))
    dir = sight;
  // |eye + s dir| = radius: s^2 + 2 b s + d^2 - radius^2 = 0, the root nearest the eye.
  const float b = Vec3Dot(goalEye_, dir), c = d * d - radius * radius;
  const float disc = b * b - c;
  if (disc < 0.0f) return;
  const float s = -b - std::sqrt(disc);
  goalEye_ += dir * s;
  goalTarget_ += dir * s;
  if (centred_) RecentreGoal();
  idle_ = idleTimeout_;
}

void CCamera::FlyHome() {
  goalEye_ = {camera::kStartEye[0], camera::kStartEye[1], camera::kStartEye[2]};
  goalTarget_ = -goalEye_;
  goalUp_ = PerpendicularUp(Vec3Normalize(goalTarget_ - goalEye_),
                            {camera::kStartUp[0], camera::kStartUp[1], camera::kStartUp[2]});
  idle_ = idleTimeout_;
}

void CCamera::Dolly(float dy) {
  float m = std::clamp(std::fabs((Vec3Length(eye_) - kR) / kR), 0.02f, 20.0f);
  float s = m * dy * -0.02f;
  Vector3 move = Vec3Normalize(target_ - eye_) * (-s * 10.1f);
  eye_ += move;
  target_ += move;
  goalEye_ = eye_;
  goalTarget_ = target_;
  goalUp_ = up_;
}

void CCamera::Orbit(float dx, float dy, bool keepGlide) {
  float m = std::clamp(std::fabs((Vec3Length(eye_) - 63.8f) / 63.8f), 0.01f, 1.0f);
  float yaw = dx * m * 0.005f;
  Vector3 axis = up_;
  float pitch = dy * m * -0.01f;
  Vector3 right =
      Vec3Cross(Vec3Normalize(Rotate(target_, axis, yaw) - Rotate(eye_, axis, yaw)), Rotate(up_, axis, yaw));
  auto turn = [&](Vector3& v) { v = Rotate(Rotate(v, axis, yaw), right, pitch); };
  turn(eye_);
  turn(target_);
  turn(up_);
  if (keepGlide) {
    // A key press during a glide (a wheel zoom) turns the goal with the camera instead of
    // ending the glide where it is.
    turn(goalEye_);
    turn(goalTarget_);
    turn(goalUp_);
    return;
  }
  goalEye_ = eye_;
  goalTarget_ = target_;
  goalUp_ = up_;
}

void CCamera::LookAround(float dx, float dy) {
  float yaw = dx * 0.002f, pitch = dy * -0.002f;
  Vector3 offset = target_ - eye_;
  Vector3 fixedUp = PerpendicularUp(Vec3Normalize(offset), up_);
  if (Vec3LengthSq(fixedUp) > 0.0f) up_ = fixedUp;
  offset = Rotate(offset, up_, yaw);
  Vector3 right = Vec3Cross(Vec3Normalize(offset), up_);
  offset = Rotate(offset, right, pitch);
  up_ = Rotate(up_, right, pitch);
  target_ = eye_ + offset;
  goalEye_ = eye_;
  goalTarget_ = target_;
  goalUp_ = up_;
}

void CCamera::RecentreGoal() {
  goalTarget_ = -goalEye_;
  Vector3 up = PerpendicularUp(Vec3Normalize(goalTarget_ - goalEye_), {0, 1, 0});
  // Above a pole the world axis gives no direction; keep the current roll there.
  if (Vec3LengthSq(up) == 0.0f) up = PerpendicularUp(Vec3Normalize(goalTarget_ - goalEye_), goalUp_);
  if (Vec3LengthSq(up) > 0.0f) goalUp_ = up;
}

void CCamera::ReachGoal() {
  eye_ = goalEye_;
  target_ = goalTarget_;
  up_ = goalUp_;
}

bool CCamera::Smooth(float dt) {
  bool eyeSettled = EaseTowards(eye_, goalEye_, dt, true);
  bool targetSettled = EaseTowards(target_, goalTarget_, dt, false);
  bool upSettled = EaseTowards(up_, goalUp_, dt, false);
  return eyeSettled && targetSettled && upSettled;
}

void CCamera::ApplyPath(float dt, float speed, int mode) {
  PathState& p = path_;
  p.smoothedDt = 0.9f * p.smoothedDt + 0.1f * dt;
  const float a = p.smoothedDt * speed;
  const float sum = farPoint_ + nearPoint_;
  const float h = sum * 0.5f;
  const bool radial = mode == 2 || mode == 3;
  float r = 0.0f;
  if (sum > 0.0f) r = h * (1.0f - std::cos(p.orbit) * (nearPoint_ - farPoint_) / sum);
  // A path with no extent (both distances 0) cannot place the eye; the Earth-following turn
  // still runs.
  const bool placeEye = radial && r > 0.0f;

  p.orbit = WrapTwoPi(p.orbit + (placeEye ? a * h / r : a));
  if (placeEye) eye_ = {r * std::cos(p.orbit), 0.0f, r * std::sin(p.orbit)};
  p.precession = WrapTwoPi(p.precession + a * 0.333f);
  p.wander1 = WrapTwoPi(p.wander1 + a * 0.666f);
  p.wander2 = WrapTwoPi(p.wander2 + a * 0.999f);
  p.wander3 = WrapTwoPi(p.wander3 + a * 1.867f);

  if (placeEye) {
    if (mode == 3) {
      float half = r * 0.5f;
      float c3 = std::cos(p.wander3);
      target_ = {c3 * std::sin(p.wander1) * half * std::cos(p.wander2), std::sin(p.wander3) * half,
                 c3 * std::sin(p.wander1) * half * std::sin(p.wander2)};
    }
    eye_ = Vec3TransformCoord(eye_, MatrixRotationY(p.precession));
  } else if (!radial) {
    Matrix4 turn = MatrixRotationY(a);
    eye_ = Vec3TransformCoord(eye_, turn);
    target_ = Vec3TransformCoord(target_, turn);
    up_ = Vec3TransformNormal(up_, turn);
  }
  goalEye_ = eye_;
  goalTarget_ = target_;
  goalUp_ = up_;
}

const Matrix4& CCamera::Update(float frameSeconds, float earthAngle) {
  earthAngle_ = earthAngle;
  if (placementPending_) ApplyPlacement();
  idle_ -= frameSeconds;
  float speed = speed_;
  int mode = mode_;
  if (idle_ > 0.0f) {
    // The user is in control: turn with the Earth so the view stays on the same ground.
    speed = -kTwoPi / 86400.0f;
    mode = 1;
  }
  if (Smooth(frameSeconds)) ApplyPath(frameSeconds, speed, mode);
  if (centreSwitchedOn_) {
    centreSwitchedOn_ = false;
    RecentreGoal();
  }
  ComputeView();
  ComputeRay();
  return view_;
}

void CCamera::ComputeView() {
  Matrix4 view = MatrixLookAtLH(eye_, target_, up_);
  Matrix4 inverse;
  if (!MatrixInverse(view, inverse)) return;
  view_ = view;
  inverseView_ = inverse;
}

void CCamera::ComputeRay() {
  Vector3 onScreen(static_cast<float>(mouseX_) - halfWidth_, halfHeight_ - static_cast<float>(mouseY_), minSize_);
  ray_ = Vec3Normalize(Vec3TransformCoord(onScreen, inverseView_) - eye_);
}

void CCamera::FlyTo(float longitude, float latitude) {
  if (!std::isfinite(longitude) || !std::isfinite(latitude)) return;
  latitude = std::clamp(latitude, -1.5f, 1.5f);
  idle_ = idleTimeout_;
  const float d = Vec3Length(goalEye_);
  if (d <= 0.0f) return;

  const float oldLatitude = std::asin(std::clamp(goalEye_.y / d, -1.0f, 1.0f));
  const float oldAzimuth = std::atan2(goalEye_.z, goalEye_.x);
  const float azimuth = longitude + earthAngle_;
  // Back to azimuth 0, tilt by the latitude change about the horizontal (z) axis there, out
  // to the new azimuth.
  Matrix4 carry = MatrixRotationY(oldAzimuth) * MatrixRotationZ(latitude - oldLatitude) * MatrixRotationY(-azimuth);
  goalEye_ = {d * std::cos(latitude) * std::cos(azimuth), d * std::sin(latitude),
              d * std::cos(latitude) * std::sin(azimuth)};
  goalTarget_ = Vec3TransformCoord(goalTarget_, carry);
  goalUp_ = Vec3TransformNormal(goalUp_, carry);
  if (centred_) RecentreGoal();
  RollNorthUp();
  LimitTilt();
  RollNorthUp();  // the tilt turns need not keep north up
}

void CCamera::ApplyPlacement() {
  placementPending_ = false;
  constexpr float kDeg = 3.14159265f / 180.0f;
  const float lat = placement_.latitudeDeg * kDeg;
  const float az = placement_.longitudeDeg * kDeg + earthAngle_;
  const float tilt = placement_.tiltDeg * kDeg, heading = placement_.headingDeg * kDeg;
  const Vector3 out(std::cos(lat) * std::cos(az), std::sin(lat), std::cos(lat) * std::sin(az));
  const Vector3 north(-std::sin(lat) * std::cos(az), std::cos(lat), -std::sin(lat) * std::sin(az));
  const Vector3 east(-std::sin(az), 0.0f, std::cos(az));
  const Vector3 level = north * std::cos(heading) + east * std::sin(heading);
  const Vector3 dir = out * -std::cos(tilt) + level * std::sin(tilt);
  const Vector3 eye = out * (kR + placement_.altitudeKm * 0.01f);
  // Look at the ground where the ray meets it, else at the horizon's distance.
  const float b = Vec3Dot(eye, dir), c = Vec3Dot(eye, eye) - kR * kR;
  const float disc = b * b - c;
  const float reach =
      disc >= 0.0f && -b - std::sqrt(disc) > 0.0f ? -b - std::sqrt(disc) : std::sqrt(std::max(c, 1e-6f));
  eye_ = goalEye_ = eye;
  target_ = goalTarget_ = eye + dir * reach;
  up_ = goalUp_ = level * std::cos(tilt) + out * std::sin(tilt);
  idle_ = idleTimeout_;
}

void CCamera::RollNorthUp() {
  Vector3 dir = Vec3Normalize(goalTarget_ - goalEye_);
  Vector3 north = PerpendicularUp(dir, {0, 1, 0});
  Vector3 up = PerpendicularUp(dir, goalUp_);
  if (Vec3LengthSq(north) == 0.0f || Vec3LengthSq(up) == 0.0f) return;
  float c = std::clamp(Vec3Dot(up, north), -1.0f, 1.0f);
  if (c > 0.99999f) return;
  float angle = std::acos(c);
  if (Vec3Dot(Vec3Cross(up, north), dir) < 0.0f) angle = -angle;
  goalUp_ = Rotate(up, dir, angle);
}

void CCamera::LimitTilt() {
  const float d = Vec3Length(goalEye_);
  if (!(d > kR)) return;
  const float g = std::asin(kR / d);
  const Vector3 outward = goalEye_ * (1.0f / d);
  Vector3 dir = Vec3Normalize(goalTarget_ - goalEye_);
  float v = AngleBetween(dir, -outward);

  // Looking too far past the horizon: bring the view back to 0.19625 above it. The turn is
  // straight towards the globe centre, so it removes exactly the excess even when the view
  // also looks sideways (a turn about the horizontal right axis cannot, and may tip the view
  // over the vertical); the north roll is restored afterwards.
  if (v > g && v > 0.3925f && v - g > 0.19625f) {
    Vector3 axis = Vec3Cross(dir, -outward);
    float turn = (v - g) - 0.19625f;
    goalTarget_ = goalEye_ + Rotate(goalTarget_ - goalEye_, axis, turn);
    goalUp_ = Rotate(goalUp_, axis, turn);
    dir = Vec3Normalize(goalTarget_ - goalEye_);
    v = AngleBetween(dir, -outward);
  }
  if (!(v > 0.3925f)) return;

  // A tilted view sees the ground ahead of the place; move the whole camera back over the
  // globe so that the line of sight at this slant meets the ground at the place. The line
  // from the eye at (d, 0) with slope t meets the circle of radius R where
  // (1 + t^2) x^2 - 2 t^2 d x + t^2 d^2 - R^2 = 0.
  const float t = std::tan(0.8f * (v - 0.3925f) + 0.2f * g);
  const float a = 1.0f + t * t, b = -2.0f * t * t * d, c = t * t * d * d - kR * kR;
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return;
  const float x = (-b + std::sqrt(disc)) / (2.0f * a);  // the nearer of the two hits
  const float s = t * (d - x) / kR;                     // sine of its angle from the eye's nadir
  if (!(s > -0.9999f && s < 0.99999f)) return;
  // Turn eye, target and up together about the axis across the line of sight, moving the
  // eye backwards (away from where it looks).
  Vector3 forward = Vec3Normalize(dir - outward * Vec3Dot(dir, outward));
  Vector3 axis = Vec3Cross(outward, forward);
  float angle = -std::asin(s);
  goalEye_ = Rotate(goalEye_, axis, angle);
  goalTarget_ = Rotate(goalTarget_, axis, angle);
  goalUp_ = Rotate(goalUp_, axis, angle);
}

float CCamera::EyeLatitude() const {
  float d = Vec3Length(eye_);
  return d > 0.0f ? std::asin(std::clamp(eye_.y / d, -1.0f, 1.0f)) : 0.0f;
}

float CCamera::EyeLongitude() const { return WrapPi(std::atan2(eye_.z, eye_.x) - earthAngle_); }

int CCamera::EyeAltitudeKm() const { return static_cast<int>((Vec3Length(eye_) - kR) * 100.0f); }

void CCamera::Save(record::Writer& w) const {
  const size_t start = w.Begin(kRecordTag);
  for (const Vector3* v : {&eye_, &target_, &up_}) {
    w.F32(v->x);
    w.F32(v->y);
    w.F32(v->z);
  }
  w.End(start);
}

record::Result CCamera::Load(record::Bytes bytes) {
  record::Reader r(bytes);
  const record::Result damaged{uint32_t(std::min<size_t>(r.Length(), bytes.size)), record::kOverrun};
  if (bytes.size < 4 || r.Length() > bytes.size) return damaged;
  if (!r.Enter(kRecordTag)) return r.Mismatch();
  if (r.Length() != kRecordLength) return damaged;
  float v[9];
  for (float& f : v)
    if (!r.F32(&f) || !std::isfinite(f)) return damaged;
  Vector3 eye(v[0], v[1], v[2]), target(v[3], v[4], v[5]), up(v[6], v[7], v[8]);
  // Values that cannot form a view (eye on its target, no usable up) are damage too.
  Vector3 dir = target - eye;
  if (Vec3LengthSq(dir) == 0.0f || Vec3LengthSq(Vec3Cross(Vec3Normalize(dir), Vec3Normalize(up))) < 1e-12f)
    return damaged;

  eye_ = goalEye_ = eye;
  target_ = goalTarget_ = target;
  up_ = goalUp_ = up;
  ComputeView();
  ComputeRay();
  return r.Finish();
}
