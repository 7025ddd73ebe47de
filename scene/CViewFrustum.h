#pragma once
// The camera's view volume as world-space planes, for skipping geometry that cannot be seen.
// Spheres are classified against the near and four side planes; the far plane is kept but
// never tested, so distant objects always count as visible.
#include <cstdint>

#include "platform/math/Math3D.h"

namespace gfx {
class Device;
}

class CViewFrustum {
 public:
  static constexpr uint16_t kOutside = 0x0200;
  static constexpr uint16_t kInside = 0x0400;
  static constexpr uint16_t kIntersecting = 0x0800;
  static constexpr int kPlaneCount = 6;
  enum Plane { kNear = 0, kLeft = 1, kTop = 2, kRight = 3, kBottom = 4, kFar = 5 };

  // Reads the device's viewport.
  explicit CViewFrustum(gfx::Device* device);
  CViewFrustum(int viewportWidth, int viewportHeight);

  // Recomputes the planes from the device's current view transform.
  void Update(gfx::Device* device);
  // Returns false (and keeps the previous planes) when the view puts the camera at a
  // non-finite or enormous position, or cannot be inverted.
  bool Update(const Matrix4& view);

  uint16_t Classify(const Vector3& centre, float radius) const;

  const Vector3& CameraPosition() const { return camera_; }
  float AltitudeFactor() const { return altitudeFactor_; }
  float FieldOfView() const { return fieldOfView_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const Vector3& WorldNormal(int plane) const { return worldNormal_[plane]; }
  float PlaneDistance(int plane) const { return distance_[plane]; }
  const Vector3& ViewNormal(int plane) const { return viewNormal_[plane]; }

 private:
  int width_ = 0, height_ = 0;
  float fieldOfView_ = 0;
  Vector3 worldNormal_[kPlaneCount];
  float distance_[kPlaneCount] = {};
  Vector3 viewNormal_[kPlaneCount];
  float near_ = 0.0f, far_ = 1e9f;
  Vector3 camera_;
  float altitudeFactor_ = 0;
};
