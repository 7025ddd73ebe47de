#include "scene/CViewFrustum.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/GfxDevice.h"
#include "scene/Perspective.h"

namespace {

// Camera positions beyond this (the float nearest 1e11) mean a broken view transform.
constexpr float kPositionLimit = 99999997952.0f;

bool WithinLimit(float v) { return v > -kPositionLimit && v < kPositionLimit; }

int ViewportWidth(gfx::Device* device) {
  gfx::Viewport vp;
  if (device) device->GetViewport(&vp);
  return static_cast<int>(vp.width);
}

int ViewportHeight(gfx::Device* device) {
  gfx::Viewport vp;
  if (device) device->GetViewport(&vp);
  return static_cast<int>(vp.height);
}

}  // namespace

CViewFrustum::CViewFrustum(gfx::Device* device) : CViewFrustum(ViewportWidth(device), ViewportHeight(device)) {}

CViewFrustum::CViewFrustum(int viewportWidth, int viewportHeight) : width_(viewportWidth), height_(viewportHeight) {
  // A zero-sized viewport (minimised window) would divide by zero; treat it as one pixel.
  int w = std::max(width_, 1), h = std::max(height_, 1);
  fieldOfView_ = scene::FieldOfView(w, h);
  float alpha = fieldOfView_ * 0.5f;
  float s = std::tan(alpha) * static_cast<float>(h) / static_cast<float>(w);
  float sinBeta = s / std::sqrt(s * s + 1.0f);
  float cosBeta = std::sqrt(1.0f - sinBeta * sinBeta);
  float ca = std::cos(alpha), sa = std::sin(alpha);
  viewNormal_[kNear] = {0, 0, -1};
  viewNormal_[kLeft] = {-ca, 0, -sa};
  viewNormal_[kTop] = {0, cosBeta, -sinBeta};
  viewNormal_[kRight] = {ca, 0, -sa};
  viewNormal_[kBottom] = {0, -cosBeta, -sinBeta};
  viewNormal_[kFar] = {0, 0, 1};
}

void CViewFrustum::Update(gfx::Device* device) {
  if (!device) return;
  Matrix4 view;
  if (device->GetTransform(gfx::TransformState::View, &view) != gfx::kOk) return;
  Update(view);
}

bool CViewFrustum::Update(const Matrix4& view) {
  Matrix4 inverse;
  if (!MatrixInverse(view, inverse)) return false;
  Vector3 camera = Vec3TransformCoord({0, 0, 0}, inverse);
  if (!WithinLimit(camera.x) || !WithinLimit(camera.y) || !WithinLimit(camera.z)) return false;

  camera_ = camera;
  altitudeFactor_ = std::max(10000.0f - camera.y, 3000.0f) * 0.0001f;
  for (int i = 0; i < kPlaneCount; ++i) worldNormal_[i] = Vec3TransformNormal(viewNormal_[i], inverse);
  for (int i = kLeft; i <= kBottom; ++i) distance_[i] = -Vec3Dot(worldNormal_[i], camera);
  distance_[kNear] = -Vec3Dot(worldNormal_[kNear], Vec3TransformCoord({0, 0, near_}, inverse));
  distance_[kFar] = -Vec3Dot(worldNormal_[kFar], Vec3TransformCoord({0, 0, far_}, inverse));
  return true;
}

uint16_t CViewFrustum::Classify(const Vector3& centre, float radius) const {
  bool touched = false;
  for (int i = kNear; i <= kBottom; ++i) {
    float e = Vec3Dot(worldNormal_[i], centre) + distance_[i];
    if (e >= radius) return kOutside;
    if (e >= -radius) touched = true;
  }
  return touched ? kIntersecting : kInside;
}
