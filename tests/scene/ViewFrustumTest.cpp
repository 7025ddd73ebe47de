/*
 * Checks how a view frustum is built from a viewport size and a view matrix, and how it sorts
 * spheres into inside, intersecting and outside. The constructor fixes the field of view and the
 * view-space normals; Update then derives the camera position and the world-space planes, so a
 * case calls it before it classifies anything. Update returns false for an unusable matrix and
 * leaves the earlier planes in force.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/gfx/RecordingDevice.h"
#include "scene/CViewFrustum.h"

namespace {

// 800 x 600: horizontal half-angle atan(400 / 600).
CViewFrustum LookingAlongZ(const Vector3& eye = {0, 0, -100}) {
  CViewFrustum f(800, 600);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this function
  // must return a frustum.
  EXPECT_TRUE(f.Update(MatrixLookAtLH(eye, eye + Vector3(0, 0, 1), {0, 1, 0})));
  return f;
}

TEST(ViewFrustum, FieldOfViewAndViewNormalsFromViewport) {
  CViewFrustum f(800, 600);
  EXPECT_NEAR(f.FieldOfView(), 2 * std::atan(400.0f / 600.0f), 1e-6f);
  // Vertical half-angle: tan(beta) = tan(alpha) * 600 / 800 = 0.5.
  const Vector3& top = f.ViewNormal(CViewFrustum::kTop);
  // The top edge runs along (0, 0.5, 1), so its normal is proportional to (0, 1, -0.5) and z / y
  // is -0.5.
  EXPECT_NEAR(top.z / top.y, -0.5f, 1e-5f);
  EXPECT_NEAR(Vec3Length(f.ViewNormal(CViewFrustum::kLeft)), 1.0f, 1e-6f);
  // Odd widths use the integer half: 801 / 2 = 400.
  EXPECT_NEAR(CViewFrustum(801, 600).FieldOfView(), f.FieldOfView(), 1e-7f);
  EXPECT_TRUE(std::isfinite(CViewFrustum(0, 0).FieldOfView()));
}

TEST(ViewFrustum, ClassifiesSpheres) {
  CViewFrustum f = LookingAlongZ();
  // At 100 units from the eye the half width is 66.7. A centre 20 further left is 20 * cos(33.7
  // degrees) = 16.6 from the plane, more than the radius of 5.
  const float leftEdgeX = -100.0f * 400.0f / 600.0f;  // the left plane crosses z = 0 here
  const struct {
    const char* what;
    Vector3 centre;
    float radius;
    uint16_t expected;
  } cases[] = {
      {"ahead, well inside", {0, 0, 0}, 10, CViewFrustum::kInside},
      {"behind the camera", {0, 0, -200}, 10, CViewFrustum::kOutside},
      {"straddling the left plane", {leftEdgeX, 0, 0}, 5, CViewFrustum::kIntersecting},
      {"just left of the view", {leftEdgeX - 20, 0, 0}, 5, CViewFrustum::kOutside},
      {"straddling the near plane", {0, 0, -100}, 5, CViewFrustum::kIntersecting},
      {"above the top plane", {0, 200, 0}, 5, CViewFrustum::kOutside},
      {"beyond any far distance", {0, 0, 1e10f}, 1, CViewFrustum::kInside},
  };
  for (const auto& c : cases) EXPECT_EQ(f.Classify(c.centre, c.radius), c.expected) << c.what;
}

TEST(ViewFrustum, PlanesFollowTheCamera) {
  // Looking down -x from (500, 0, 0): the origin is ahead, +x far behind.
  CViewFrustum f(800, 600);
  ASSERT_TRUE(f.Update(MatrixLookAtLH({500, 0, 0}, {0, 0, 0}, {0, 1, 0})));
  EXPECT_NEAR(f.CameraPosition().x, 500.0f, 1e-3f);
  EXPECT_EQ(f.Classify({0, 0, 0}, 63.71f), CViewFrustum::kInside);
  EXPECT_EQ(f.Classify({1000, 0, 0}, 63.71f), CViewFrustum::kOutside);
  const Vector3& n = f.WorldNormal(CViewFrustum::kNear);
  EXPECT_NEAR(n.x, 1.0f, 1e-6f);  // the near normal points back at the viewer's rear
  // Floats near 1e9 are 64 apart, hence the wide tolerance.
  EXPECT_NEAR(f.PlaneDistance(CViewFrustum::kFar), -(1e9f - 500.0f), 1e3f);
}

TEST(ViewFrustum, BrokenViewKeepsPreviousPlanes) {
  CViewFrustum f = LookingAlongZ();
  const Vector3 camera = f.CameraPosition();
  const float left = f.PlaneDistance(CViewFrustum::kLeft);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first holds a NaN, the second can be inverted but puts the camera at y = 2e11, and the
  // third has no inverse.
  Matrix4 broken[3] = {MatrixTranslation(nan, 0, 0), MatrixTranslation(0, -2e11f, 0), MatrixScaling(0, 0, 0)};
  broken[0].m[3][3] = 1;
  for (const Matrix4& view : broken) {
    EXPECT_FALSE(f.Update(view));
    EXPECT_TRUE(f.CameraPosition() == camera);
    EXPECT_EQ(f.PlaneDistance(CViewFrustum::kLeft), left);
    EXPECT_EQ(f.Classify({0, 0, 0}, 10), CViewFrustum::kInside);
  }
}

TEST(ViewFrustum, AltitudeFactorFromCameraHeight) {
  // The expected values fit 1 - height / 10000 with a floor of 0.3: 5000 gives 0.5, while 9000
  // would give 0.1 and is held at 0.3.
  const struct { float height, factor; } cases[] = {{9000, 0.3f}, {0, 1.0f}, {5000, 0.5f}, {7000, 0.3f}, {-2000, 1.2f}};
  for (const auto& c : cases)
    EXPECT_NEAR(LookingAlongZ({0, c.height, -100}).AltitudeFactor(), c.factor, 1e-5f) << c.height;
}

TEST(ViewFrustum, ReadsViewportAndViewFromDevice) {
  gfx::PresentParameters params;
  params.backBufferWidth = 640;
  params.backBufferHeight = 480;
  gfx::RecordingDevice device(params, gfx::DeviceCaps{}, 64u << 20, gfx::DisplayMode{});
  CViewFrustum f(&device);
  EXPECT_EQ(f.Width(), 640);
  EXPECT_EQ(f.Height(), 480);
  device.SetTransform(gfx::TransformState::View, MatrixLookAtLH({0, 0, -250}, {0, 0, 0}, {0, 1, 0}));
  f.Update(&device);
  EXPECT_NEAR(f.CameraPosition().z, -250.0f, 1e-3f);
  EXPECT_EQ(f.Classify({0, 0, 0}, 63.71f), CViewFrustum::kInside);
}

}  // namespace
