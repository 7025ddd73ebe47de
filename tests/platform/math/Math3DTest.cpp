// The row-vector matrix helpers against values worked out by hand (p' = p * M).
#include <gtest/gtest.h>

#include "platform/math/Math3D.h"

namespace {

// The array reference lets callers pass a braced 4 x 4 list, written row by row as the matrix is
// stored.
void ExpectMatrixNear(const Matrix4& a, const float (&expected)[4][4], float tol = 1e-6f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], expected[r][c], tol) << "row " << r << " col " << c;
}

void ExpectVecNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Math3D, AxisRotationsTurnLeftHanded) {
  const float h = kPi / 2;
  // A quarter turn about x takes +y to +z, about y takes +x to -z, about z takes +x to +y.
  ExpectVecNear(Vec3TransformCoord({0, 1, 0}, MatrixRotationX(h)), {0, 0, 1});
  // With row vectors, row 0 of a rotation is the image of the x axis. That is why the rotation
  // about y below has -s in row 0 and +s in row 2; a transposed matrix would swap them.
  ExpectVecNear(Vec3TransformCoord({1, 0, 0}, MatrixRotationY(h)), {0, 0, -1});
  ExpectVecNear(Vec3TransformCoord({1, 0, 0}, MatrixRotationZ(h)), {0, 1, 0});
  const float c = std::cos(0.3f), s = std::sin(0.3f);
  ExpectMatrixNear(MatrixRotationY(0.3f), {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}});
}

TEST(Math3D, RotationAboutAnyAxisMatchesAxisRotations) {
  for (float a : {-2.0f, 0.4f, 3.0f}) {
    // The axis need not have unit length. Exact equality is possible here because 2 / 2 is exactly
    // 1; the axis of length 3 below is compared with a tolerance.
    EXPECT_TRUE(MatrixRotationAxis({2, 0, 0}, a) == MatrixRotationAxis({1, 0, 0}, a));
    const Matrix4 ax = MatrixRotationAxis({1, 0, 0}, a), ay = MatrixRotationAxis({0, 3, 0}, a);
    const Matrix4 rx = MatrixRotationX(a), ry = MatrixRotationY(a);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(ax.m[r][c], rx.m[r][c], 1e-6f);
        EXPECT_NEAR(ay.m[r][c], ry.m[r][c], 1e-6f);
      }
  }
  // A third of a turn about the diagonal cycles the axes: x -> y -> z.
  Matrix4 m = MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3);
  ExpectVecNear(Vec3TransformNormal({1, 0, 0}, m), {0, 1, 0});
  ExpectVecNear(Vec3TransformNormal({0, 1, 0}, m), {0, 0, 1});
}

TEST(Math3D, YawPitchRollIsRollThenPitchThenYaw) {
  Matrix4 m = MatrixRotationYawPitchRoll(0.5f, -0.25f, 1.25f);
  // Arguments come as yaw, pitch, roll, but the product reads in order of application: roll about
  // z, pitch about x, yaw about y.
  Matrix4 e = MatrixRotationZ(1.25f) * MatrixRotationX(-0.25f) * MatrixRotationY(0.5f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], e.m[r][c], 1e-6f);
}

TEST(Math3D, MultiplyAppliesLeftMatrixFirst) {
  // Translate then turn: (1,0,0) -> (2,0,0) -> (0,2,0).
  Matrix4 m = MatrixTranslation(1, 0, 0) * MatrixRotationZ(kPi / 2);
  ExpectVecNear(Vec3TransformCoord({1, 0, 0}, m), {0, 2, 0});
  // Scaling first leaves the offset alone, so the last row is 5, 6, 7. The opposite order would
  // give 10, 18, 28.
  ExpectMatrixNear(MatrixScaling(2, 3, 4) * MatrixTranslation(5, 6, 7),
                   {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {5, 6, 7, 1}});
  // A normal is a direction, so the translation row must not affect it.
  ExpectVecNear(Vec3TransformNormal({1, 1, 1}, MatrixTranslation(5, 6, 7)), {1, 1, 1});
}

TEST(Math3D, LookAtFromThePlusXAxis) {
  // The camera axes fill the columns, and the last row holds minus the eye's dot product with
  // each: -(5 x -1) = 5 for forward.
  Matrix4 v = MatrixLookAtLH({5, 0, 0}, {0, 0, 0}, {0, 1, 0});
  // Camera axes: right = +z, up = +y, forward = -x; eye at distance 5.
  ExpectMatrixNear(v, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 5, 1}});
  ExpectVecNear(Vec3TransformCoord({5, 0, 0}, v), {0, 0, 0});
  ExpectVecNear(Vec3TransformCoord({0, 0, 1}, v), {1, 0, 5});
}

TEST(Math3D, ProjectionsMatchHandValues) {
  // A 90 degree view has scale cot(45 degrees) = 1. Depth uses far / (far - near) = 101 / 100 =
  // 1.01, and the last row holds -near times that. The window from -1 to 1 at near 1 is the same
  // view.
  ExpectMatrixNear(MatrixPerspectiveFovLH(kPi / 2, 1, 1, 101),
                   {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}});
  ExpectMatrixNear(MatrixPerspectiveOffCenterLH(-1, 1, -1, 1, 1, 101),
                   {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}});
  // Off-centre window [0, 2] x [0, 1] at near 1: the centre column shifts.
  ExpectMatrixNear(MatrixPerspectiveOffCenterLH(0, 2, 0, 1, 1, 3),
                   {{1, 0, 0, 0}, {0, 2, 0, 0}, {-1, -1, 1.5f, 1}, {0, 0, -1.5f, 0}});
  // Near and far planes land on depth 0 and 1 after the divide.
  Matrix4 p = MatrixPerspectiveFovLH(1.0f, 1.5f, 10, 1000);
  // At z = 10 the scaled depth and the offset cancel. At z = 1000, with q = 1000 / 990, the result
  // is (1000q - 10q) / 1000 = 1.
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 10}, p).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Vec3TransformCoord({0, 0, 1000}, p).z, 1.0f, 1e-6f);
  // Scales are 2 / 4 and 2 / 2, depth is 1 / (5 - 1) = 0.25 and its offset -1 x 0.25.
  ExpectMatrixNear(MatrixOrthoLH(4, 2, 1, 5), {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.25f, 0}, {0, 0, -0.25f, 1}});
  ExpectMatrixNear(MatrixOrthoOffCenterLH(0, 4, 0, 2, 0, 1),
                   {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -1, 0, 1}});
}

TEST(Math3D, InverseUndoesAndRejectsSingular) {
  Matrix4 m = MatrixRotationYawPitchRoll(0.3f, 0.7f, -1.1f) * MatrixTranslation(3, -4, 12) * MatrixScaling(2, 2, 2);
  Matrix4 inv;
  float det = 0;
  ASSERT_TRUE(MatrixInverse(m, inv, &det));
  // Rotation and translation have determinant 1, so only the scaling counts: 2 x 2 x 2 = 8.
  EXPECT_NEAR(det, 8.0f, 1e-4f);
  Matrix4 id = m * inv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);

  Matrix4 untouched = MatrixTranslation(9, 9, 9);
  Matrix4 singular = MatrixScaling(1, 0, 1);
  // Scaling y by 0 cannot be undone. The call must return false and leave the output matrix as it
  // was, yet still overwrite det, which held 8 until now.
  EXPECT_FALSE(MatrixInverse(singular, untouched, &det));
  EXPECT_EQ(det, 0.0f);
  EXPECT_TRUE(untouched == MatrixTranslation(9, 9, 9));
}

TEST(Math3D, VectorHelpers) {
  ExpectVecNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
  // A zero vector has no direction; the result is zero rather than a division by zero.
  EXPECT_TRUE(Vec3Normalize({0, 0, 0}) == Vector3(0, 0, 0));
  ExpectVecNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  EXPECT_FLOAT_EQ(Vec3Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  ExpectVecNear(Vec3Lerp({0, 0, 0}, {2, 4, 6}, 0.25f), {0.5f, 1, 1.5f});
  // Vec3Transform keeps w and does not divide. The projection copies z into w, hence 3.
  Vector4 w = Vec3Transform({1, 2, 3}, MatrixPerspectiveFovLH(kPi / 2, 1, 1, 101));
  EXPECT_FLOAT_EQ(w.w, 3.0f);
}

}  // namespace
