// Four-lane float vector: SSE2 on x86-64 (always present), plain arrays elsewhere.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELDARIS_MPEG_SSE 1
#endif

namespace veldaris::mpeg::detail {

#ifdef VELDARIS_MPEG_SSE
struct F4 {
  __m128 v;
  F4() = default;
  F4(__m128 x) : v(x) {}
  static F4 Load(const float* p) { return _mm_loadu_ps(p); }
  // p 16-byte aligned: lets the compiler fold the load into the arithmetic.
  static F4 LoadAligned(const float* p) { return _mm_load_ps(p); }
  static F4 Splat(float x) { return _mm_set1_ps(x); }
  static F4 Zero() { return _mm_setzero_ps(); }
  void Store(float* p) const { _mm_storeu_ps(p, v); }
  friend F4 operator+(F4 a, F4 b) { return _mm_add_ps(a.v, b.v); }
  friend F4 operator-(F4 a, F4 b) { return _mm_sub_ps(a.v, b.v); }
  friend F4 operator*(F4 a, F4 b) { return _mm_mul_ps(a.v, b.v); }
  friend F4 operator-(F4 a) { return _mm_sub_ps(_mm_setzero_ps(), a.v); }
  F4 Reversed() const { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
};
inline void Transpose4(F4& a, F4& b, F4& c, F4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }
#else
struct F4 {
  float v[4];
  static F4 load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static F4 loadAligned(const float* p) { return load(p); }
  static F4 splat(float x) { return {{x, x, x, x}}; }
  static F4 zero() { return {{0, 0, 0, 0}}; }
  void store(float* p) const {
    for (int i = 0; i < 4; ++i) p[i] = v[i];
  }
  friend F4 operator+(F4 a, F4 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
  friend F4 operator-(F4 a, F4 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
  friend F4 operator*(F4 a, F4 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
  friend F4 operator-(F4 a) { return {{-a.v[0], -a.v[1], -a.v[2], -a.v[3]}}; }
  F4 reversed() const { return {{v[3], v[2], v[1], v[0]}}; }
};
inline void transpose4(F4& a, F4& b, F4& c, F4& d) {
  F4 r[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    a.v[i] = r[i].v[0];
    b.v[i] = r[i].v[1];
    c.v[i] = r[i].v[2];
    d.v[i] = r[i].v[3];
  }
}
#endif

}  // namespace veldaris::mpeg::detail
