/*
 * Builds and combines 4x4 matrices and applies them to vectors. The builders fill in a fresh
 * matrix in which row 3 holds the translation and column 3 produces w. The perspective projections
 * set m[2][3] to 1 so that w becomes the view depth, which Vec3TransformCoord then divides by; the
 * orthographic ones keep w at 1.
 */
#include "platform/math/Math3D.h"

Vector3 Vec3Normalize(const Vector3& a) {
  float len = Vec3Length(a);
  if (len == 0.0f) return {0, 0, 0};
  return a * (1.0f / len);
}

Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

Matrix4 MatrixIdentity() {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Matrix4 MatrixTranspose(const Matrix4& a) {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

// Reduces the left half of w to the identity while the same row operations turn the right half,
// which starts as the identity, into the inverse. The input is copied first, so out may be the
// same matrix as a.
bool MatrixInverse(const Matrix4& a, Matrix4& out, float* determinant) {
  // Gauss-Jordan elimination with partial pivoting, in double for stability.
  double w[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      w[i][j] = a.m[i][j];
      w[i][j + 4] = (i == j) ? 1.0 : 0.0;
    }
  double det = 1.0;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(w[r][c]) > std::fabs(w[pivot][c])) pivot = r;
    // The largest candidate being zero means the determinant is zero. Only an exact zero counts,
    // so a nearly singular matrix still yields a result.
    if (w[pivot][c] == 0.0) {
      if (determinant) *determinant = 0.0f;
      return false;
    }
    if (pivot != c) {
      for (int j = 0; j < 8; ++j) std::swap(w[c][j], w[pivot][j]);
      // Each row swap flips the sign of the determinant, which is otherwise the product of the
      // pivots.
      det = -det;
    }
    double p = w[c][c];
    det *= p;
    for (int j = 0; j < 8; ++j) w[c][j] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      // Copied because the loop below clears w[r][c] partway through, when j reaches c.
      double f = w[r][c];
      if (f == 0.0) continue;
      for (int j = 0; j < 8; ++j) w[r][j] -= f * w[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(w[i][j + 4]);
  if (determinant) *determinant = static_cast<float>(det);
  return true;
}

Matrix4 MatrixTranslation(float x, float y, float z) {
  Matrix4 r = MatrixIdentity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix4 MatrixScaling(float x, float y, float z) {
  Matrix4 r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  r.m[3][3] = 1.0f;
  return r;
}

Matrix4 MatrixRotationX(float angle) {
  Matrix4 r = MatrixIdentity();
  float c = std::cos(angle), s = std::sin(angle);
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Matrix4 MatrixRotationY(float angle) {
  Matrix4 r = MatrixIdentity();
  float c = std::cos(angle), s = std::sin(angle);
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Matrix4 MatrixRotationZ(float angle) {
  Matrix4 r = MatrixIdentity();
  float c = std::cos(angle), s = std::sin(angle);
  // Row 0 is where the x axis lands: a quarter turn takes (1, 0, 0) to about (0, 1, 0).
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// The axis is normalized here, so its length does not matter, but it must not be zero: only
// cos(angle) on the diagonal would be left, which is not a rotation.
Matrix4 MatrixRotationAxis(const Vector3& axis, float angle) {
  Vector3 v = Vec3Normalize(axis);
  float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  Matrix4 r = MatrixIdentity();
  r.m[0][0] = t * v.x * v.x + c;
  r.m[0][1] = t * v.x * v.y + s * v.z;
  r.m[0][2] = t * v.x * v.z - s * v.y;
  r.m[1][0] = t * v.x * v.y - s * v.z;
  r.m[1][1] = t * v.y * v.y + c;
  r.m[1][2] = t * v.y * v.z + s * v.x;
  r.m[2][0] = t * v.x * v.z + s * v.y;
  r.m[2][1] = t * v.y * v.z - s * v.x;
  r.m[2][2] = t * v.z * v.z + c;
  return r;
}

Matrix4 MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
  // Roll about z first, then pitch about x, then yaw about y.
  return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

// up need not be perpendicular to the view direction, but it must not be parallel to it, or the
// cross product is zero and there is no x axis.
Matrix4 MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  Vector3 zaxis = Vec3Normalize(at - eye);
  Vector3 xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
  Vector3 yaxis = Vec3Cross(zaxis, xaxis);
  Matrix4 r = MatrixIdentity();
  r.m[0][0] = xaxis.x;
  r.m[0][1] = yaxis.x;
  r.m[0][2] = zaxis.x;
  r.m[1][0] = xaxis.y;
  r.m[1][1] = yaxis.y;
  r.m[1][2] = zaxis.y;
  r.m[2][0] = xaxis.z;
  r.m[2][1] = yaxis.z;
  r.m[2][2] = zaxis.z;
  // The last row moves the eye itself to the origin.
  r.m[3][0] = -Vec3Dot(xaxis, eye);
  r.m[3][1] = -Vec3Dot(yaxis, eye);
  r.m[3][2] = -Vec3Dot(zaxis, eye);
  return r;
}

Matrix4 MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  float yscale = 1.0f / std::tan(fovY * 0.5f);
  float xscale = yscale / aspect;
  Matrix4 r;
  r.m[0][0] = xscale;
  r.m[1][1] = yscale;
  // Maps depth zn to 0 and zf to 1 after the divide by w. With zn 1 and zf 5 this is 1.25 and
  // m[3][2] is -1.25, so z = 1 gives 0 / 1 and z = 5 gives 5 / 5.
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

Matrix4 MatrixPerspectiveOffCenterLH(float l, float r_, float b, float t, float zn, float zf) {
  Matrix4 r;
  r.m[0][0] = 2.0f * zn / (r_ - l);
  r.m[1][1] = 2.0f * zn / (t - b);
  r.m[2][0] = (l + r_) / (l - r_);
  r.m[2][1] = (t + b) / (b - t);
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

Matrix4 MatrixOrthoLH(float w, float h, float zn, float zf) {
  Matrix4 r = MatrixIdentity();
  r.m[0][0] = 2.0f / w;
  r.m[1][1] = 2.0f / h;
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][2] = zn / (zn - zf);
  return r;
}

Matrix4 MatrixOrthoOffCenterLH(float l, float r_, float b, float t, float zn, float zf) {
  Matrix4 r = MatrixIdentity();
  // With l 0 and r_ 640 the scale is 1/320 and m[3][0] is -1, so x = 0 maps to -1 and x = 640 to
  // 1. Passing b larger than t flips y, as for coordinates that grow downwards.
  r.m[0][0] = 2.0f / (r_ - l);
  r.m[1][1] = 2.0f / (t - b);
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][0] = (l + r_) / (l - r_);
  r.m[3][1] = (t + b) / (b - t);
  r.m[3][2] = zn / (zn - zf);
  return r;
}

Vector4 Vec3Transform(const Vector3& p, const Matrix4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
          p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}

Vector3 Vec3TransformCoord(const Vector3& p, const Matrix4& m) {
  Vector4 v = Vec3Transform(p, m);
  // There is no finite point for w = 0, so the undivided values are returned instead of dividing
  // by zero.
  if (v.w == 0.0f) return {v.x, v.y, v.z};
  float inv = 1.0f / v.w;
  return {v.x * inv, v.y * inv, v.z * inv};
}

Vector3 Vec3TransformNormal(const Vector3& v, const Matrix4& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}
