#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "scene/CViewFrustum.h"
#include "scene/Perspective.h"

namespace {

// Where a view-space point lands on the screen (normalised device x, y).
Vector3 Project(const Matrix4& projection, const Vector3& p) { return Vec3TransformCoord(p, projection); }

TEST(Perspective, ProjectionEdgesMatchTheFieldOfView) {
  // The frustum's side planes and the projection describe one view: a point at half the field
  // of view lands on the screen's edge, and the shorter side spans 2 atan(1/2).
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{600, 800}, std::pair{1280, 1024}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const gfx::Rect all{0, 0, w, h};
    const Matrix4 p = scene::Perspective(all, all, 1.0f, 1000.0f);
    const float half = scene::FieldOfView(w, h) / 2;
    EXPECT_NEAR(half, CViewFrustum(w, h).FieldOfView() / 2, 1e-7f);
    EXPECT_NEAR(Project(p, {std::tan(half) * 10, 0, 10}).x, 1.0f, 1e-4f);
    EXPECT_NEAR(Project(p, {-std::tan(half) * 10, 0, 10}).x, -1.0f, 1e-4f);
    const float shorter = float(std::min(w, h));
    EXPECT_NEAR(Project(p, {0, 0.5f * 10 * float(h) / shorter, 10}).y, 1.0f, 1e-4f);
  }
}

TEST(Perspective, APartOfTheScreenAreaSeesItsShareOfTheView) {
  // Two screens side by side: the left one shows the left half of the one view of both.
  const gfx::Rect both{0, 0, 1600, 600}, left{0, 0, 800, 600};
  const Matrix4 whole = scene::Perspective(both, both, 1.0f, 1000.0f);
  const Matrix4 part = scene::Perspective(both, left, 1.0f, 1000.0f);
  const Vector3 centre{0, 0, 10}, leftQuarter = {-std::tan(scene::FieldOfView(1600, 600) / 2) * 5, 0, 10};
  EXPECT_NEAR(Project(part, centre).x, 1.0f, 1e-5f);
  EXPECT_NEAR(Project(whole, leftQuarter).x, -0.5f, 1e-4f);
  EXPECT_NEAR(Project(part, leftQuarter).x, 0.0f, 1e-4f);
  EXPECT_NEAR(Project(part, {0, 1, 10}).y, Project(whole, {0, 1, 10}).y, 1e-6f);
}

TEST(Perspective, EmptyViewportsGiveNoAngleAndOddWidthsTheIntegerHalf) {
  EXPECT_EQ(scene::HalfWidthTangent(0, 600), 0.0f);
  EXPECT_EQ(scene::HalfWidthTangent(800, 0), 0.0f);
  EXPECT_EQ(scene::FieldOfView(0, 0), 0.0f);
  // Odd widths use the integer half.
  EXPECT_EQ(scene::HalfWidthTangent(801, 600), scene::HalfWidthTangent(800, 600));
}

}  // namespace
