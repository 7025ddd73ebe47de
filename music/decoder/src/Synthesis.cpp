#include "Synthesis.h"

#include <cmath>
#include <cstring>

#include "Simd.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include "Tables.h"

namespace veldaris::mpeg::detail {
namespace {

// Butterfly factors 1 / (2 cos(pi (2k + 1) / 2N)) of the recursive DCT-II, N = 32, 16, 8, 4, 2.
struct DctFactors {
  float f32[16], f16[8], f8[4], f4[2], f2[1];
  DctFactors() {
    auto fill = [](float* f, int n) {
      for (int k = 0; k < n / 2; ++k) f[k] = static_cast<float>(1.0 / (2.0 * std::cos(M_PI * (2 * k + 1) / (2.0 * n))));
    };
    fill(f32, 32);
    fill(f16, 16);
    fill(f8, 8);
    fill(f4, 4);
    fill(f2, 2);
  }
  const float* Get(int n) const {
    switch (n) {
      case 32:
        return f32;
      case 16:
        return f16;
      case 8:
        return f8;
      case 4:
        return f4;
      default:
        return f2;
    }
  }
};

const DctFactors& SharedDctFactors() {
  static const DctFactors f;
  return f;
}

// X[m] = sum_k x[k] cos(pi m (2k + 1) / 2N), in place, four slots at a time.
template <int N>
inline void Dct2(F4* x, const DctFactors& f) {
  if constexpr (N == 1) {
    (void)x;
    (void)f;
  } else {
    constexpr int H = N / 2;
    F4 a[H], b[H];
    const float* c = f.Get(N);
#pragma GCC unroll 16
    for (int k = 0; k < H; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * F4::Splat(c[k]);
    }
    Dct2<H>(a, f);
    Dct2<H>(b, f);
#pragma GCC unroll 16
    for (int m = 0; m < H; ++m) {
      x[2 * m] = a[m];
      x[2 * m + 1] = m + 1 < H ? b[m] + b[m + 1] : b[m];
    }
  }
}

// Window taps in the order the output loop uses them, each repeated over four lanes (one
// lane per slot). Output j and 32 - j read the same two history values per tap pair, so
// they are computed together; the signs of the matrixing symmetry are folded in.
struct SynthTaps {
  alignas(16) float pair[15][8][4][4];  // j = 1..15: D[64q+j], -D[64q+32+j], -D[64q+32-j], -D[64q+64-j]
  alignas(16) float zero[8][2][4];      // j = 0: D[64q], -D[64q+32]
  alignas(16) float mid[8][4];          // j = 16: -D[64q+48]
  SynthTaps() {
    const float* d = SynthWindow();
    auto splat = [](float* dst, float v) { dst[0] = dst[1] = dst[2] = dst[3] = v; };
    for (int q = 0; q < 8; ++q) {
      for (int j = 1; j < 16; ++j) {
        splat(pair[j - 1][q][0], d[64 * q + j]);
        splat(pair[j - 1][q][1], -d[64 * q + 32 + j]);
        splat(pair[j - 1][q][2], -d[64 * q + 32 - j]);
        splat(pair[j - 1][q][3], -d[64 * q + 64 - j]);
      }
      splat(zero[q][0], d[64 * q]);
      splat(zero[q][1], -d[64 * q + 32]);
      splat(mid[q], -d[64 * q + 48]);
    }
  }
};

const SynthTaps& SharedSynthTaps() {
  static const SynthTaps t;
  return t;
}

// Four slots: DCT of each, stored into the history at p.
inline void DctToHistory(const float* samples, float (*hist)[kSynthHistory], int p, const DctFactors& f) {
  // Transpose four slots so that each vector holds one subband of four slots.
  F4 x[32];
  for (int k = 0; k < 32; k += 4) {
    F4 r0 = F4::Load(samples + 0 * 32 + k);
    F4 r1 = F4::Load(samples + 1 * 32 + k);
    F4 r2 = F4::Load(samples + 2 * 32 + k);
    F4 r3 = F4::Load(samples + 3 * 32 + k);
    Transpose4(r0, r1, r2, r3);
    x[k] = r0;
    x[k + 1] = r1;
    x[k + 2] = r2;
    x[k + 3] = r3;
  }
  Dct2<32>(x, f);
  for (int k = 0; k < 32; ++k) x[k].Store(hist[k] + p);
}

// The window over four slots starting at p: out[j] holds output j of each slot.
inline void WindowFour(const float (*hist)[kSynthHistory], int p, const SynthTaps& w, F4 (&out)[32]) {
  {
    F4 acc = F4::Zero(), accMid = F4::Zero();
    const float* a = hist[16] + p;
    const float* b = hist[16] + p - 1;
    const float* m = hist[0] + p - 1;
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) {
      acc = acc + F4::Load(a - 2 * q) * F4::LoadAligned(w.zero[q][0]) +
            F4::Load(b - 2 * q) * F4::LoadAligned(w.zero[q][1]);
      accMid = accMid + F4::Load(m - 2 * q) * F4::LoadAligned(w.mid[q]);
    }
    out[0] = acc;
    out[16] = accMid;
  }
  for (int j = 1; j < 16; ++j) {
    F4 lo = F4::Zero(), hi = F4::Zero();
    const float* a = hist[16 + j] + p;
    const float* b = hist[16 - j] + p - 1;
    const float(*tap)[4][4] = w.pair[j - 1];
#pragma GCC unroll 8
    for (int q = 0; q < 8; ++q) {
      const F4 va = F4::Load(a - 2 * q), vb = F4::Load(b - 2 * q);
      lo = lo + va * F4::LoadAligned(tap[q][0]) + vb * F4::LoadAligned(tap[q][1]);
      hi = hi + va * F4::LoadAligned(tap[q][2]) + vb * F4::LoadAligned(tap[q][3]);
    }
    out[j] = lo;
    out[32 - j] = hi;
  }
}

// Rows of four slots (lanes of out[j]) to slot-major PCM; only `count` slots are written.
inline void StoreSlots(const F4* out, int count, float* pcm) {
  for (int j = 0; j < 32; j += 4) {
    F4 r0 = out[j], r1 = out[j + 1], r2 = out[j + 2], r3 = out[j + 3];
    Transpose4(r0, r1, r2, r3);
    float* o = pcm + j;
    r0.Store(o);
    if (count > 1) r1.Store(o + 32);
    if (count > 2) r2.Store(o + 64);
    if (count > 3) r3.Store(o + 96);
  }
}

#if defined(VELDARIS_MPEG_SSE) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELDARIS_MPEG_AVX 1

// The same taps over eight lanes.
struct WideTaps {
  alignas(32) float pair[15][8][4][8];
  alignas(32) float zero[8][2][8];
  alignas(32) float mid[8][8];
  explicit WideTaps(const SynthTaps& t) {
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 15; ++j)
        for (int q = 0; q < 8; ++q)
          for (int k = 0; k < 4; ++k) pair[j][q][k][i] = t.pair[j][q][k][0];
      for (int q = 0; q < 8; ++q) {
        zero[q][0][i] = t.zero[q][0][0];
        zero[q][1][i] = t.zero[q][1][0];
        mid[q][i] = t.mid[q][0];
      }
    }
  }
};

const WideTaps& SharedWideTaps() {
  static const WideTaps t(SharedSynthTaps());
  return t;
}

// windowFour over eight slots with AVX. Every lane sees the same operations in the same
// order as in windowFour (no fused multiply-add), so the output is identical.
__attribute__((target("avx"))) void WindowEight(const float (*hist)[kSynthHistory], int p, const WideTaps& w,
                                                float (*out)[8]) {
  {
    __m256 acc = _mm256_setzero_ps(), accMid = _mm256_setzero_ps();
    const float* a = hist[16] + p;
    const float* b = hist[16] + p - 1;
    const float* m = hist[0] + p - 1;
    for (int q = 0; q < 8; ++q) {
      acc = _mm256_add_ps(_mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(a - 2 * q), _mm256_load_ps(w.zero[q][0]))),
                          _mm256_mul_ps(_mm256_loadu_ps(b - 2 * q), _mm256_load_ps(w.zero[q][1])));
      accMid = _mm256_add_ps(accMid, _mm256_mul_ps(_mm256_loadu_ps(m - 2 * q), _mm256_load_ps(w.mid[q])));
    }
    _mm256_store_ps(out[0], acc);
    _mm256_store_ps(out[16], accMid);
  }
  for (int j = 1; j < 16; ++j) {
    __m256 lo = _mm256_setzero_ps(), hi = _mm256_setzero_ps();
    const float* a = hist[16 + j] + p;
    const float* b = hist[16 - j] + p - 1;
    const float(*tap)[4][8] = w.pair[j - 1];
    for (int q = 0; q < 8; ++q) {
      const __m256 va = _mm256_loadu_ps(a - 2 * q), vb = _mm256_loadu_ps(b - 2 * q);
      lo = _mm256_add_ps(_mm256_add_ps(lo, _mm256_mul_ps(va, _mm256_load_ps(tap[q][0]))),
                         _mm256_mul_ps(vb, _mm256_load_ps(tap[q][1])));
      hi = _mm256_add_ps(_mm256_add_ps(hi, _mm256_mul_ps(va, _mm256_load_ps(tap[q][2]))),
                         _mm256_mul_ps(vb, _mm256_load_ps(tap[q][3])));
    }
    _mm256_store_ps(out[j], lo);
    _mm256_store_ps(out[32 - j], hi);
  }
}

bool DetectWide() { return __builtin_cpu_supports("avx"); }
#else
bool detectWide() { return false; }
#endif

bool& WideEnabled() {
  static bool on = DetectWide();
  return on;
}

}  // namespace

bool WideSynthesisAvailable() { return DetectWide(); }
void SetWideSynthesis(bool on) { WideEnabled() = on && DetectWide(); }

void SynthesisState::Reset() {
  std::memset(hist, 0, sizeof(hist));
  pos[0] = pos[1] = kSynthReach;
}

// Each slot's 64 matrixing values follow from its 32-point DCT y by symmetry:
// V[j] = y[16+j] (j < 16), 0 (j = 16), -y[48-j] (j > 16); V[32+j] = -y[16-j] (j <= 16), -y[j-16].
// Output j of slot t sums V_{t-2q}[j] D[64q+j] + V_{t-2q-1}[32+j] D[64q+32+j] over q = 0..7.
void Synthesize(SynthesisState& st, int ch, const float* samples, int nslots, float* pcm) {
  const DctFactors& f = SharedDctFactors();
  const SynthTaps& w = SharedSynthTaps();
  float(*hist)[kSynthHistory] = st.hist[ch];
  int p = st.pos[ch];
#ifdef VELDARIS_MPEG_AVX
  const bool wide = WideEnabled();
#endif
  for (int t0 = 0; t0 < nslots;) {
    const int rest = nslots - t0;
#ifdef VELDARIS_MPEG_AVX
    if (wide && rest >= 8) {
      if (p + 8 > kSynthHistory) {
        for (int k = 0; k < 32; ++k)
          for (int i = 0; i < kSynthReach; i += 4) F4::Load(hist[k] + p - kSynthReach + i).Store(hist[k] + i);
        p = kSynthReach;
      }
      DctToHistory(samples + t0 * 32, hist, p, f);
      DctToHistory(samples + (t0 + 4) * 32, hist, p + 4, f);
      alignas(32) float out8[32][8];
      WindowEight(hist, p, SharedWideTaps(), out8);
      for (int half = 0; half < 2; ++half) {
        F4 out[32];
        for (int j = 0; j < 32; ++j) out[j] = F4::LoadAligned(out8[j] + 4 * half);
        StoreSlots(out, 4, pcm + (t0 + 4 * half) * 32);
      }
      p += 8;
      t0 += 8;
      continue;
    }
#endif
    const int count = rest < 4 ? rest : 4;
    if (p + 4 > kSynthHistory) {
      for (int k = 0; k < 32; ++k)
        for (int i = 0; i < kSynthReach; i += 4) F4::Load(hist[k] + p - kSynthReach + i).Store(hist[k] + i);
      p = kSynthReach;
    }
    // Lanes past `count` hold padding; they land beyond the last slot and are overwritten
    // by the next call before anything reads them.
    DctToHistory(samples + t0 * 32, hist, p, f);
    F4 out[32];
    WindowFour(hist, p, w, out);
    StoreSlots(out, count, pcm + t0 * 32);
    p += count;
    t0 += count;
  }
  st.pos[ch] = p;
}

void ToPcm16(const float* left, const float* right, int n, int16_t* out) {
  int i = 0;
#ifdef VELDARIS_MPEG_SSE
  if (!right) {
    for (; i + 8 <= n; i += 8) {
      const __m128i a = _mm_cvtps_epi32(_mm_loadu_ps(left + i));
      const __m128i b = _mm_cvtps_epi32(_mm_loadu_ps(left + i + 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
  } else {
    for (; i + 4 <= n; i += 4) {
      const __m128 l = _mm_loadu_ps(left + i);
      const __m128 r = _mm_loadu_ps(right + i);
      const __m128i a = _mm_cvtps_epi32(_mm_unpacklo_ps(l, r));
      const __m128i b = _mm_cvtps_epi32(_mm_unpackhi_ps(l, r));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(a, b));
    }
  }
#endif
  auto clip = [](float v) -> int16_t {
    const float r = std::nearbyint(v);
    if (!(r > -32768.0f)) return -32768;  // NaN lands here too
    if (r > 32767.0f) return 32767;
    return static_cast<int16_t>(r);
  };
  for (; i < n; ++i) {
    if (right) {
      out[2 * i] = clip(left[i]);
      out[2 * i + 1] = clip(right[i]);
    } else {
      out[i] = clip(left[i]);
    }
  }
}

}  // namespace veldaris::mpeg::detail
