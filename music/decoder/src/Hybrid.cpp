#include "Hybrid.h"

#include <algorithm>
#include <cmath>

#include "Simd.h"

namespace veldaris::mpeg::detail {
namespace {

// Every coefficient is stored four times (one per lane) so that the loops only load.
struct HybridTables {
  alignas(16) float aliasCs[8], aliasCa[8];
  // 18-point DCT-IV Y[n] = sum X[k] cos(pi (2n+1)(2k+1) / 72), computed as
  // 2 cos(pi (2n+1) / 72) Y[n] = sum u[m] cos(pi (2n+1) m / 36) with u[m] = X[m] + X[m-1],
  // whose even part is a 9-point DCT-III (symmetric in n <-> 8-n by parity of m) and odd
  // part a 9-point DCT-IV.
  alignas(16) float evenEven[4][5][4];  // n = 0..3, p = 0, 2, 4, 6, 8: cos(pi (2n+1) p / 18)
  alignas(16) float evenOdd[4][4][4];   // n = 0..3, p = 1, 3, 5, 7
  alignas(16) float odd[9][9][4];       // cos(pi (2n+1)(2p+1) / 36)
  // Per block type: factors that take the unscaled DCT outputs to the windowed output half
  // and to the half kept for overlap (1 / 2cos and the signs of the unfolding folded in).
  alignas(16) float outFactor[4][18][4];
  alignas(16) float keepFactor[4][18][4];
  // 6-point DCT-IV of the short transform and its window.
  alignas(16) float shortCos[6][6][4];
  alignas(16) float shortWindow[12][4];

  HybridTables() {
    auto splat = [](float* d, double v) { d[0] = d[1] = d[2] = d[3] = static_cast<float>(v); };
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
      const double sq = std::sqrt(1.0 + c[i] * c[i]);
      aliasCs[i] = static_cast<float>(1.0 / sq);
      aliasCa[i] = static_cast<float>(c[i] / sq);
    }
    for (int n = 0; n < 4; ++n) {
      for (int i = 0; i < 5; ++i) splat(evenEven[n][i], std::cos(M_PI * (2 * n + 1) * (2 * i) / 18.0));
      for (int i = 0; i < 4; ++i) splat(evenOdd[n][i], std::cos(M_PI * (2 * n + 1) * (2 * i + 1) / 18.0));
    }
    for (int n = 0; n < 9; ++n)
      for (int p = 0; p < 9; ++p) splat(odd[n][p], std::cos(M_PI * (2 * n + 1) * (2 * p + 1) / 36.0));
    double window[4][36];
    for (int i = 0; i < 36; ++i) {
      const double s = std::sin(M_PI / 36.0 * (i + 0.5));
      window[0][i] = s;
      window[2][i] = 0.0;
      double start, stop;
      if (i < 18)
        start = s;
      else if (i < 24)
        start = 1.0;
      else if (i < 30)
        start = std::sin(M_PI / 12.0 * (i - 18 + 0.5));
      else
        start = 0.0;
      if (i < 6)
        stop = 0.0;
      else if (i < 12)
        stop = std::sin(M_PI / 12.0 * (i - 6 + 0.5));
      else if (i < 18)
        stop = 1.0;
      else
        stop = s;
      window[1][i] = start;
      window[3][i] = stop;
    }
    // The 36 IMDCT outputs from Y: Y[9..17], -Y[17..0], -Y[0..8].
    auto scale = [](int n) { return 1.0 / (2.0 * std::cos(M_PI * (2 * n + 1) / 72.0)); };
    for (int type = 0; type < 4; ++type)
      for (int i = 0; i < 18; ++i) {
        const double* w = window[type];
        splat(outFactor[type][i], i < 9 ? scale(9 + i) * w[i] : -scale(26 - i) * w[i]);
        splat(keepFactor[type][i], i < 9 ? -scale(8 - i) * w[18 + i] : -scale(i - 9) * w[18 + i]);
      }
    for (int n = 0; n < 6; ++n)
      for (int k = 0; k < 6; ++k) splat(shortCos[n][k], std::cos(M_PI / 24.0 * (2 * n + 1) * (2 * k + 1)));
    for (int i = 0; i < 12; ++i) splat(shortWindow[i], std::sin(M_PI / 12.0 * (i + 0.5)));
  }
};

const HybridTables& Tables() {
  static const HybridTables t;
  return t;
}

inline F4 At(const float* p) { return F4::Load(p); }
inline F4 Coef(const float* p) { return F4::LoadAligned(p); }

// Butterflies across the boundaries of subbands 0..boundaries.
void AliasReduction(const HybridTables& t, float* xr, int boundaries) {
  const F4 cs0 = At(t.aliasCs), cs1 = At(t.aliasCs + 4);
  const F4 ca0 = At(t.aliasCa), ca1 = At(t.aliasCa + 4);
  for (int sb = 1; sb <= boundaries; ++sb) {
    float* p = xr + 18 * sb;
    const F4 down0 = At(p), down1 = At(p + 4);
    const F4 up0 = At(p - 4).Reversed(), up1 = At(p - 8).Reversed();
    (up0 * cs0 - down0 * ca0).Reversed().Store(p - 4);
    (up1 * cs1 - down1 * ca1).Reversed().Store(p - 8);
    (down0 * cs0 + up0 * ca0).Store(p);
    (down1 * cs1 + up1 * ca1).Store(p + 4);
  }
}

// Lines of four subbands, lane s = subband sb0 + s: X[k] for k = 0..17.
void LoadLanes(const float* xr, int sb0, F4 (&x)[18]) {
  const float* r0 = xr + 18 * sb0;
  for (int k = 0; k < 20; k += 4) {
    F4 a = At(r0 + k), b = At(r0 + 18 + k), c = At(r0 + 36 + k), d = At(r0 + 54 + k);
    Transpose4(a, b, c, d);
    x[k] = a;
    x[k + 1] = b;
    if (k + 2 < 18) {
      x[k + 2] = c;
      x[k + 3] = d;
    }
  }
}

// Long blocks: out[t] = windowed first half + overlap; overlap = windowed second half.
void ImdctLong(const HybridTables& t, const F4 (&x)[18], const float (*of)[4], const float (*kf)[4],
               float (*overlap)[32], int sb0, F4 (&out)[18]) {
  F4 ue[9], uo[9];
  ue[0] = x[0];
  for (int m = 1; m < 18; ++m) {
    const F4 u = x[m] + x[m - 1];
    if (m & 1)
      uo[m >> 1] = u;
    else
      ue[m >> 1] = u;
  }
  F4 e[9];
  for (int n = 0; n < 4; ++n) {
    F4 ev = ue[0] * Coef(t.evenEven[n][0]);
    for (int i = 1; i < 5; ++i) ev = ev + ue[2 * i] * Coef(t.evenEven[n][i]);
    F4 od = ue[1] * Coef(t.evenOdd[n][0]);
    for (int i = 1; i < 4; ++i) od = od + ue[2 * i + 1] * Coef(t.evenOdd[n][i]);
    e[n] = ev + od;
    e[8 - n] = ev - od;
  }
  e[4] = ue[0] - ue[2] + ue[4] - ue[6] + ue[8];
  F4 y[18];
  for (int n = 0; n < 9; ++n) {
    F4 o = uo[0] * Coef(t.odd[n][0]);
    for (int p = 1; p < 9; ++p) o = o + uo[p] * Coef(t.odd[n][p]);
    y[n] = e[n] + o;
    y[17 - n] = e[n] - o;
  }
  for (int i = 0; i < 18; ++i) {
    const int src = i < 9 ? 9 + i : 26 - i;
    const int keep = i < 9 ? 8 - i : i - 9;
    out[i] = y[src] * Coef(of[i]) + At(overlap[i] + sb0);
    (y[keep] * Coef(kf[i])).Store(overlap[i] + sb0);
  }
}

// Short blocks: three 12-point transforms at offsets 6, 12, 18 of the 36-sample block.
void ImdctShort(const HybridTables& t, const F4 (&x)[18], float (*overlap)[32], int sb0, F4 (&out)[18]) {
  F4 z[30];
  for (F4& v : z) v = F4::Zero();
  for (int w = 0; w < 3; ++w) {
    F4 y[6];
    for (int n = 0; n < 6; ++n) {
      F4 acc = x[w] * Coef(t.shortCos[n][0]);
      for (int k = 1; k < 6; ++k) acc = acc + x[3 * k + w] * Coef(t.shortCos[n][k]);
      y[n] = acc;
    }
    // The 12 outputs: Y[3..5], -Y[5..0], -Y[0..2].
    F4* dst = z + 6 + 6 * w;
    for (int i = 0; i < 3; ++i) dst[i] = dst[i] + y[3 + i] * Coef(t.shortWindow[i]);
    for (int i = 3; i < 9; ++i) dst[i] = dst[i] - y[8 - i] * Coef(t.shortWindow[i]);
    for (int i = 9; i < 12; ++i) dst[i] = dst[i] - y[i - 9] * Coef(t.shortWindow[i]);
  }
  for (int i = 0; i < 18; ++i) {
    out[i] = z[i] + At(overlap[i] + sb0);
    (i < 12 ? z[18 + i] : F4::Zero()).Store(overlap[i] + sb0);
  }
}

}  // namespace

void HybridFilterbank(int blockType, bool mixed, float* xr, int lines, float (*overlap)[32], float (*samples)[32]) {
  const HybridTables& t = Tables();
  int limit = std::min(32, (lines + 17) / 18);
  if (blockType != 2) {
    // The butterflies reach 8 lines into the next subband.
    AliasReduction(t, xr, std::min(limit, 31));
    if (limit > 0) limit = std::min(limit + 1, 32);
  } else if (mixed) {
    AliasReduction(t, xr, 1);
    limit = std::max(limit, 2);
  }
  alignas(16) static constexpr float kOddNegative[4] = {1.0f, -1.0f, 1.0f, -1.0f};
  const F4 invert = At(kOddNegative);
  for (int sb0 = 0; sb0 < 32; sb0 += 4) {
    F4 out[18];
    if (sb0 >= limit) {
      // Nothing left but the overlap (the transform of zeros).
      for (int i = 0; i < 18; ++i) {
        out[i] = At(overlap[i] + sb0);
        F4::Zero().Store(overlap[i] + sb0);
      }
    } else {
      F4 x[18];
      LoadLanes(xr, sb0, x);
      if (blockType != 2 && (!mixed || sb0 > 0)) {
        ImdctLong(t, x, t.outFactor[blockType], t.keepFactor[blockType], overlap, sb0, out);
      } else if (blockType != 2) {
        // Mixed: subbands 0 and 1 take the normal window.
        alignas(16) float of[18][4], kf[18][4];
        for (int i = 0; i < 18; ++i)
          for (int s = 0; s < 4; ++s) {
            of[i][s] = t.outFactor[s < 2 ? 0 : blockType][i][s];
            kf[i][s] = t.keepFactor[s < 2 ? 0 : blockType][i][s];
          }
        ImdctLong(t, x, of, kf, overlap, sb0, out);
      } else if (!mixed || sb0 > 0) {
        ImdctShort(t, x, overlap, sb0, out);
      } else {
        // Mixed blocks: subbands 0 and 1 are long, 2 and 3 short.
        alignas(16) float keep[18][4], longOut[18][4];
        F4 shortOut[18];
        for (int i = 0; i < 18; ++i) At(overlap[i]).Store(keep[i]);
        ImdctLong(t, x, t.outFactor[0], t.keepFactor[0], overlap, 0, out);
        for (int i = 0; i < 18; ++i) {
          out[i].Store(longOut[i]);
          const F4 longKeep = At(overlap[i]);
          At(keep[i]).Store(overlap[i]);
          longKeep.Store(keep[i]);
        }
        ImdctShort(t, x, overlap, 0, shortOut);
        for (int i = 0; i < 18; ++i) {
          alignas(16) float s[4];
          shortOut[i].Store(s);
          overlap[i][0] = keep[i][0];
          overlap[i][1] = keep[i][1];
          s[0] = longOut[i][0];
          s[1] = longOut[i][1];
          out[i] = At(s);
        }
      }
    }
    for (int i = 0; i < 18; ++i) {
      const F4 v = (i & 1) ? out[i] * invert : out[i];
      v.Store(samples[i] + sb0);
    }
  }
}

}  // namespace veldaris::mpeg::detail
