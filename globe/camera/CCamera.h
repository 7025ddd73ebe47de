#pragma once
// The viewpoint around the globe: mouse orbiting, looking around and zooming, following the
// Earth's rotation while the user is in control, the screensaver paths after a period
// without input, and smooth flights to places. Scene units: 1 = 100 km (scene/Planet.h).
#include <cstddef>
#include <cstdint>

#include "globe/camera/CameraOwner.h"
#include "platform/math/Math3D.h"
#include "platform/os/InputMessages.h"
#include "platform/os/Messages.h"
#include "resources/Record.h"
#include "scene/Planet.h"
#include "scene/ViewPlacement.h"

class CCamera {
 public:
  static constexpr float kGlobeRadius = scene::planet::kRadius;
  static constexpr const char* kRecordTag = "saveccamera";
  static constexpr size_t kRecordLength = 11 + 41;  // length word, tag, NUL, nine floats

  // nearKm/farKm: screensaver path distances; mode 1..3; speed: settings slider 0..100;
  // idleTimeout: seconds without input before the screensaver path starts (999.9 outside the
  // screensaver, 0 in it).
  CCamera(float nearKm, float farKm, int mode, float speed, int viewportWidth, int viewportHeight, ICameraOwner* owner,
          float idleTimeout);

  float IdleTimeout() const { return idleTimeout_; }

  // The wheel and the keys of the viewer (arrows orbit, PageUp/PageDown and +/- zoom, Home flies
  // back to the start view). Off in the screensaver and its preview, where input ends them.
  void SetViewerControls(bool on) { viewerControls_ = on; }
  // Device pixels per layout pixel: a drag turns the globe as far for the same hand movement
  // on a dense screen as on an ordinary one.
  void SetPointerScale(float scale) { pointerScale_ = scale > 0 ? scale : 1.0f; }
  // One wheel notch brings the eye this share of its altitude nearer (away: back again).
  static constexpr float kNotchShare = 0.2f;
  // The wheel keeps the eye between these altitudes (scene units above the surface); an eye
  // already beyond them is not pushed across.
  static constexpr float kMinWheelAltitude = 0.05f;
  static constexpr float kMaxWheelAltitude = 20.0f * kGlobeRadius;
  // Pixels of left drag that one arrow key press stands for.
  static constexpr int kArrowPixels = 24;
  // The altitude `notches` wheel notches (positive: towards the globe) lead to from `altitude`.
  static float WheelAltitude(float altitude, float notches);
  // Zooms the goal by `notches`: towards the point under the pointer when the pointer is on the
  // globe, else along the line of sight when it meets the globe, else towards the centre.
  void Zoom(float notches);
  // Sets the goal to the shipped start view; the camera glides there.
  void FlyHome();

  // Once per frame before drawing; returns the view matrix.
  const Matrix4& Update(float frameSeconds, float earthAngle);
  // Mouse and key input; nonzero when it was used.
  int Input(os::WindowHandle window, const os::InputMessage& in);
  // Longitude and latitude in radians.
  void FlyTo(float longitude, float latitude);
  // Jumps (no flight) to the placement at the next Update, when the Earth's angle is known.
  void PlaceAt(const ViewPlacement& view) {
    placement_ = view;
    placementPending_ = true;
  }
  // The tool bar's Center switch: while on, the camera looks through the globe centre.
  void SetCenterMode(bool on);

  // The "saveccamera" record.
  void Save(record::Writer& w) const;
  // Status 0 on success, -1 for another record's tag, -2 for a wrong length or unusable values
  // (the camera is then unchanged); consumed is the record's length as far as it is present.
  record::Result Load(record::Bytes bytes);

  // Readouts.
  const Vector3& Eye() const { return eye_; }
  const Vector3& Target() const { return target_; }
  const Vector3& Up() const { return up_; }
  const Vector3& GoalEye() const { return goalEye_; }
  const Vector3& GoalTarget() const { return goalTarget_; }
  const Vector3& GoalUp() const { return goalUp_; }
  const Vector3& PointerRay() const { return ray_; }
  const Matrix4& View() const { return view_; }
  float EyeDistance() const { return Vec3Length(eye_); }
  float EyeLatitude() const;
  // Relative to the Earth's rotation, in (-pi, pi].
  float EyeLongitude() const;
  // Height above the globe surface in km.
  int EyeAltitudeKm() const;
  float IdleCountdown() const { return idle_; }
  uint32_t DragBits() const { return dragBits_; }
  float PathSpeed() const { return speed_; }

 private:
  void Dolly(float dy);
  void AfterDrag();
  int ViewerKey(const os::InputMessage& in);
  // keepGlide: the goal turns with the camera (else the goal becomes the camera).
  void Orbit(float dx, float dy, bool keepGlide = false);
  void LookAround(float dx, float dy);
  void RecentreGoal();
  void ReachGoal();
  bool Smooth(float dt);
  void ApplyPath(float dt, float speed, int mode);
  void ComputeView();
  void ComputeRay();
  void RollNorthUp();
  void LimitTilt();
  void ApplyPlacement();

  // The screensaver path's angles and its smoothed frame time.
  struct PathState {
    float smoothedDt = 0.1f;
    float orbit = 0, precession = 0, wander1 = 0, wander2 = 0, wander3 = 0;
  };

  float nearPoint_, farPoint_;
  int mode_;
  float speed_;
  Vector3 eye_, target_, up_;
  Vector3 goalEye_, goalTarget_, goalUp_;
  Matrix4 view_, inverseView_;
  int mouseX_ = 0, mouseY_ = 0;
  float pointerScale_ = 1.0f;
  uint32_t dragBits_ = 0;
  float idleTimeout_;
  float idle_;
  PathState path_;
  float earthAngle_ = 0;
  Vector3 ray_;
  float halfWidth_, halfHeight_, minSize_;
  bool centred_ = false;
  bool centreSwitchedOn_ = false;
  ICameraOwner* owner_;
  ViewPlacement placement_;
  bool placementPending_ = false;
  bool viewerControls_ = false;
};
