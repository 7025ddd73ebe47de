#pragma once
// Vectors and matrices in the row-vector convention: a point p is transformed as p * M,
// matrices are stored row by row and compose left to right (world * view * projection).
#include <cmath>
#include <utility>

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// An angle in (-pi, pi].
inline float WrapPi(float a) {
  a = std::fmod(a + kPi, kTwoPi);
  if (a <= 0) a += kTwoPi;
  return a - kPi;
}
// An angle in [0, 2 pi).
inline float WrapTwoPi(float a) {
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}
constexpr float kRadToDeg = 57.2957795130823208768f;
constexpr float kDegToRad = 0.01745329251994329577f;

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vector3&) const = default;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix4 {
  float m[4][4] = {};
  float& operator()(int r, int c) { return m[r][c]; }
  float operator()(int r, int c) const { return m[r][c]; }
  bool operator==(const Matrix4&) const = default;
};

inline float Vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3Length(const Vector3& a) { return std::sqrt(Vec3Dot(a, a)); }
inline float Vec3LengthSq(const Vector3& a) { return Vec3Dot(a, a); }
// A zero vector stays zero rather than becoming NaN.
Vector3 Vec3Normalize(const Vector3& a);
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t);

Matrix4 MatrixIdentity();
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);  // a then b
inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) { return MatrixMultiply(a, b); }
Matrix4 MatrixTranspose(const Matrix4& a);
// Returns false (and leaves out untouched) when the matrix is singular.
bool MatrixInverse(const Matrix4& a, Matrix4& out, float* determinant = nullptr);
Matrix4 MatrixTranslation(float x, float y, float z);
Matrix4 MatrixScaling(float x, float y, float z);
// Rotations are left-handed: positive angles turn clockwise when looking along the axis
// towards the origin.
Matrix4 MatrixRotationX(float angle);
Matrix4 MatrixRotationY(float angle);
Matrix4 MatrixRotationZ(float angle);
Matrix4 MatrixRotationAxis(const Vector3& axis, float angle);
Matrix4 MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix4 MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix4 MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);
Matrix4 MatrixPerspectiveOffCenterLH(float l, float r, float b, float t, float zn, float zf);
Matrix4 MatrixOrthoLH(float w, float h, float zn, float zf);
Matrix4 MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);

// p * M with the homogeneous divide.
Vector3 Vec3TransformCoord(const Vector3& p, const Matrix4& m);
// Direction * upper 3x3 (no translation).
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix4& m);
Vector4 Vec3Transform(const Vector3& p, const Matrix4& m);
