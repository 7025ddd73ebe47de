#include "LayerThree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "BitReader.h"
#include "Crc.h"
#include "Huffman.h"
#include "Hybrid.h"
#include "Simd.h"
#include "Tables.h"

namespace veldaris::mpeg::detail {
namespace {

struct GranuleInfo {
  int part23Length = 0;
  int bigValues = 0;
  int globalGain = 0;
  int scalefacCompress = 0;
  int windowSwitching = 0;
  int blockType = 0;
  int mixed = 0;
  int tableSelect[3] = {};
  int subblockGain[3] = {};
  int region1Start = 0;
  int region2Start = 0;
  int preflag = 0;
  int scalefacScale = 0;
  int count1Table = 0;
};

struct SideInfo {
  int mainDataBegin = 0;
  int scfsi[2][4] = {};
  GranuleInfo gr[2][2];
};

// Constant tables of requantisation and stereo processing.
struct Constants {
  float pow43[8207];
  float quarter[4];
  float isRatio[7][2];    // MPEG-1 intensity: left and right factors
  float lsfIs[2][32][2];  // MPEG-2 intensity by scale and position

  Constants() {
    for (int i = 0; i < 8207; ++i) pow43[i] = static_cast<float>(std::pow(double(i), 4.0 / 3.0));
    for (int i = 0; i < 4; ++i) quarter[i] = static_cast<float>(std::pow(2.0, i / 4.0));
    for (int p = 0; p < 7; ++p) {
      const double t = std::tan(p * M_PI / 12.0);
      isRatio[p][0] = static_cast<float>(t / (1.0 + t));
      isRatio[p][1] = static_cast<float>(1.0 / (1.0 + t));
    }
    isRatio[6][0] = 1.0f;  // tan(pi/2): everything left
    isRatio[6][1] = 0.0f;
    for (int scale = 0; scale < 2; ++scale) {
      const double io = scale ? std::pow(2.0, -0.5) : std::pow(2.0, -0.25);
      for (int p = 0; p < 32; ++p) {
        double kl = 1.0, kr = 1.0;
        if (p & 1)
          kl = std::pow(io, (p + 1) / 2);
        else if (p)
          kr = std::pow(io, p / 2);
        lsfIs[scale][p][0] = static_cast<float>(kl);
        lsfIs[scale][p][1] = static_cast<float>(kr);
      }
    }
  }
};

const Constants& SharedConstants() {
  static const Constants c;
  return c;
}

constexpr uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                  {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};

constexpr uint8_t kLsfSfbCount[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

bool ReadSideInfo(BitReader& r, const FrameHeaderInfo& h, const BandTable& bands, SideInfo& si) {
  const int nch = ChannelCount(h);
  const bool lsf = h.id == 0;
  const bool mpeg25 = h.sync == 2;
  si.mainDataBegin = static_cast<int>(r.Get(lsf ? 8 : 9));
  r.Skip(lsf ? (nch == 1 ? 1 : 2) : (nch == 1 ? 5 : 3));
  if (!lsf)
    for (int ch = 0; ch < nch; ++ch)
      for (int g = 0; g < 4; ++g) si.scfsi[ch][g] = static_cast<int>(r.Get(1));
  const int granules = lsf ? 1 : 2;
  for (int gr = 0; gr < granules; ++gr) {
    for (int ch = 0; ch < nch; ++ch) {
      GranuleInfo& g = si.gr[gr][ch];
      g.part23Length = static_cast<int>(r.Get(12));
      g.bigValues = std::min(static_cast<int>(r.Get(9)), 288);
      g.globalGain = static_cast<int>(r.Get(8));
      g.scalefacCompress = static_cast<int>(r.Get(lsf ? 9 : 4));
      g.windowSwitching = static_cast<int>(r.Get(1));
      if (g.windowSwitching) {
        g.blockType = static_cast<int>(r.Get(2));
        g.mixed = static_cast<int>(r.Get(1));
        g.tableSelect[0] = static_cast<int>(r.Get(5));
        g.tableSelect[1] = static_cast<int>(r.Get(5));
        g.tableSelect[2] = 0;
        for (int w = 0; w < 3; ++w) g.subblockGain[w] = static_cast<int>(r.Get(3));
        if (g.blockType == 0) return false;  // forbidden combination
        if (mpeg25) {
          const int r0 = (g.blockType == 2 && !g.mixed) ? 5 : 7;
          g.region1Start = bands.longStart[r0 + 1];
        } else if (!lsf || g.blockType == 2) {
          g.region1Start = 36;
        } else {
          g.region1Start = 54;
        }
        g.region2Start = 576;
      } else {
        for (int t = 0; t < 3; ++t) g.tableSelect[t] = static_cast<int>(r.Get(5));
        const int r0 = static_cast<int>(r.Get(4));
        const int r1 = static_cast<int>(r.Get(3));
        g.region1Start = bands.longStart[std::min(r0 + 1, 22)];
        g.region2Start = bands.longStart[std::min(r0 + r1 + 2, 22)];
      }
      g.preflag = lsf ? 0 : static_cast<int>(r.Get(1));
      g.scalefacScale = static_cast<int>(r.Get(1));
      g.count1Table = static_cast<int>(r.Get(1));
    }
  }
  return true;
}

// Scale factors of MPEG-1.
void ReadScalefactorsMpeg1(BitReader& r, const GranuleInfo& g, const SideInfo& si, int gr, int ch,
                           LayerThreeState& st) {
  const int slen1 = kSlen[0][g.scalefacCompress];
  const int slen2 = kSlen[1][g.scalefacCompress];
  int* sl = st.scalefacLong[ch];
  int(*ss)[3] = st.scalefacShort[ch];
  if (g.blockType == 2) {
    std::memset(ss, 0, sizeof(int) * 13 * 3);
    int sfb = 0;
    if (g.mixed) {
      for (; sfb < 8; ++sfb) sl[sfb] = static_cast<int>(r.Get(slen1));
      sfb = 3;
    } else {
      std::fill(sl, sl + 22, 0);
    }
    for (; sfb < 6; ++sfb)
      for (int w = 0; w < 3; ++w) ss[sfb][w] = static_cast<int>(r.Get(slen1));
    for (; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w) ss[sfb][w] = static_cast<int>(r.Get(slen2));
    return;
  }
  static constexpr int kGroups[5] = {0, 6, 11, 16, 21};
  for (int grp = 0; grp < 4; ++grp) {
    const bool reuse = gr == 1 && si.scfsi[ch][grp];
    const int bits = grp < 2 ? slen1 : slen2;
    for (int sfb = kGroups[grp]; sfb < kGroups[grp + 1]; ++sfb)
      if (!reuse) sl[sfb] = static_cast<int>(r.Get(bits));
  }
  sl[21] = 0;
}

// Scale factors of MPEG-2/2.5 (LSF); also yields the illegal intensity positions.
void ReadScalefactorsLsf(BitReader& r, GranuleInfo& g, bool intensityRight, int ch, LayerThreeState& st,
                         int maxLong[22], int maxShort[13]) {
  int slen[4] = {};
  int tableIndex = 0;
  int sfc = g.scalefacCompress;
  if (!intensityRight) {
    if (sfc < 400) {
      slen[0] = (sfc >> 4) / 5;
      slen[1] = (sfc >> 4) % 5;
      slen[2] = (sfc & 15) >> 2;
      slen[3] = sfc & 3;
      tableIndex = 0;
    } else if (sfc < 500) {
      sfc -= 400;
      slen[0] = (sfc >> 2) / 5;
      slen[1] = (sfc >> 2) % 5;
      slen[2] = sfc & 3;
      tableIndex = 1;
    } else {
      sfc -= 500;
      slen[0] = sfc / 3;
      slen[1] = sfc % 3;
      g.preflag = 1;
      tableIndex = 2;
    }
  } else {
    const int isfc = sfc >> 1;
    if (isfc < 180) {
      slen[0] = isfc / 36;
      slen[1] = (isfc % 36) / 6;
      slen[2] = (isfc % 36) % 6;
      tableIndex = 3;
    } else if (isfc < 244) {
      const int v = isfc - 180;
      slen[0] = (v % 64) >> 4;
      slen[1] = (v % 16) >> 2;
      slen[2] = v % 4;
      tableIndex = 4;
    } else {
      const int v = isfc - 244;
      slen[0] = v / 3;
      slen[1] = v % 3;
      tableIndex = 5;
    }
  }
  const int blockKind = g.blockType == 2 ? (g.mixed ? 2 : 1) : 0;
  int values[40] = {};
  int maxima[40] = {};
  int n = 0;
  for (int p = 0; p < 4; ++p) {
    const int count = kLsfSfbCount[tableIndex][blockKind][p];
    for (int i = 0; i < count && n < 40; ++i, ++n) {
      values[n] = static_cast<int>(r.Get(slen[p]));
      maxima[n] = (1 << slen[p]) - 1;
    }
  }
  int* sl = st.scalefacLong[ch];
  int(*ss)[3] = st.scalefacShort[ch];
  std::fill(sl, sl + 22, 0);
  std::memset(ss, 0, sizeof(int) * 13 * 3);
  std::fill(maxLong, maxLong + 22, 0);
  std::fill(maxShort, maxShort + 13, 0);
  if (blockKind == 0) {
    for (int sfb = 0; sfb < 21; ++sfb) {
      sl[sfb] = values[sfb];
      maxLong[sfb] = maxima[sfb];
    }
    maxLong[21] = maxLong[20];
  } else {
    int i = 0;
    int sfb = 0;
    if (blockKind == 2) {
      for (; sfb < 6; ++sfb, ++i) {
        sl[sfb] = values[i];
        maxLong[sfb] = maxima[i];
      }
      sfb = 3;
    }
    for (; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w, ++i) {
        ss[sfb][w] = values[i];
        maxShort[sfb] = maxima[i];
      }
    maxShort[12] = maxShort[11];
  }
}

// 2^(exponent / 4); the power of two is built directly while it is a normal float.
inline float GainFactor(const Constants& c, int exponent) {
  const int whole = exponent >> 2;
  if (whole < -126 || whole > 127) return std::ldexp(c.quarter[exponent & 3], whole);
  return c.quarter[exponent & 3] * std::bit_cast<float>(static_cast<uint32_t>(whole + 127) << 23);
}

// Requantisation gain per scale-factor band (per window for short bands), in line order.
struct BandGains {
  int end[64];  // at most 22 long + 39 short bands + the end marker
  float gain[64];
  int count = 0;
};

void ComputeBandGains(const Constants& c, const GranuleInfo& g, const BandTable& bands, const int* sl,
                      const int (*ss)[3], BandGains& out) {
  const int shift = g.scalefacScale ? 4 : 2;
  const int base = g.globalGain - 210;
  int n = 0;
  int pos = 0;
  if (g.blockType != 2 || g.mixed) {
    const int longEnd = g.blockType == 2 ? bands.shortStart[3] * 3 : 576;
    for (int sfb = 0; sfb < 22 && bands.longStart[sfb] < longEnd; ++sfb) {
      const int pre = g.preflag ? kPretab[sfb] : 0;
      out.end[n] = bands.longStart[sfb + 1];
      out.gain[n++] = GainFactor(c, base - (sl[sfb] + pre) * shift);
      pos = bands.longStart[sfb + 1];
    }
  }
  if (g.blockType == 2) {
    for (int sfb = g.mixed ? 3 : 0; sfb < 13; ++sfb) {
      const int width = bands.shortStart[sfb + 1] - bands.shortStart[sfb];
      for (int w = 0; w < 3; ++w) {
        pos += width;
        out.end[n] = pos;
        out.gain[n++] = GainFactor(c, base - 8 * g.subblockGain[w] - ss[sfb][w] * shift);
      }
    }
  }
  // Lines past the last band (only with odd band tables) get no gain.
  out.end[n] = 576 + 4;
  out.gain[n++] = 0.0f;
  out.count = n;
}

inline float SignedValue(float magnitude, uint32_t sign) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(magnitude) | (sign << 31));
}

// Huffman-coded values of one granule/channel, requantised into xr (all 576 lines written).
// Returns the number of lines decoded; nonZero receives the index after the last non-zero line.
int ReadSpectrum(const Constants& c, CachedBitReader& r, const GranuleInfo& g, size_t endBit, const BandGains& bg,
                 float* xr, int& nonZero) {
  const float* pow43 = c.pow43;
  int band = 0;
  int bandEnd = bg.end[0];
  float gain = bg.gain[0];
  int last = 0;
  auto put = [&](int i, uint32_t magnitude, uint32_t sign) {
    while (i >= bandEnd) {
      ++band;
      bandEnd = bg.end[band];
      gain = bg.gain[band];
    }
    xr[i] = SignedValue(pow43[magnitude] * gain, sign);
    last = magnitude ? i + 1 : last;
  };
  const int bigEnd = g.bigValues * 2;
  const int regionEnd[3] = {std::min(g.region1Start, bigEnd), std::min(g.region2Start, bigEnd), bigEnd};
  int i = 0;
  for (int region = 0; region < 3; ++region) {
    const int end = std::max(regionEnd[region], i);
    const HuffmanTable& t = PairTable(g.tableSelect[region]);
    if (t.rootBits == 0) {
      for (; i < end; ++i) put(i, 0, 0);
      continue;
    }
    const int linbits = t.linbits;
    const uint32_t* e = t.entries;
    const int rootBits = t.rootBits;
    while (i < end) {
      r.Refill();
      if (r.Position() > endBit) {
        for (; i < end; ++i) put(i, 0, 0);
        break;
      }
      uint32_t v = e[r.Peek(rootBits)];
      if (v & 0x80000000u) {
        int bits = rootBits;
        do {
          // A pointer consumes the bits of its level, then indexes the next one.
          r.Skip(bits);
          bits = static_cast<int>(v & 0xFF);
          v = e[((v & 0x7FFFFFFFu) >> 8) + r.Peek(bits)];
        } while (v & 0x80000000u);
      }
      r.Skip(static_cast<int>(v & 0x1F));
      v >>= 8;
      // Magnitudes and sign bits without data-dependent branches where possible: the
      // signs are random and would defeat branch prediction.
      uint32_t x = v >> 4;
      uint32_t y = v & 15;
      uint32_t sx, sy;
      if (linbits) {
        r.Refill();
        if (x == 15) x += r.Get(linbits);
        sx = r.Peek(1) & uint32_t(x != 0);
        r.Skip(x != 0);
        if (y == 15) y += r.Get(linbits);
        sy = r.Peek(1) & uint32_t(y != 0);
        r.Skip(y != 0);
      } else {
        sx = r.Peek(1) & uint32_t(x != 0);
        r.Skip(x != 0);
        sy = r.Peek(1) & uint32_t(y != 0);
        r.Skip(y != 0);
      }
      put(i, x, sx);
      put(i + 1, y, sy);
      i += 2;
    }
  }
  const HuffmanTable& quad = QuadTableA();
  while (i + 4 <= 576) {
    r.Refill();
    if (r.Position() >= endBit) break;
    uint32_t v;
    if (g.count1Table)
      v = 15 - r.Get(4);
    else
      v = DecodeSymbol(quad, r);
    uint32_t q[4] = {(v >> 3) & 1, (v >> 2) & 1, (v >> 1) & 1, v & 1};
    uint32_t sign[4];
    for (int k = 0; k < 4; ++k) {
      sign[k] = r.Peek(1) & q[k];
      r.Skip(static_cast<int>(q[k]));
    }
    if (r.Position() > endBit) break;  // the last quad ran over the granule: drop it
    for (int k = 0; k < 4; ++k) put(i + k, q[k], sign[k]);
    i += 4;
  }
  for (int k = i; k < 576; ++k) xr[k] = 0.0f;
  nonZero = last;
  return i;
}

inline void MidSide(float* l, float* r, int start, int end) {
  constexpr float kInvSqrt2 = 0.70710678118654752f;
  for (int i = start; i < end; ++i) {
    const float m = l[i], s = r[i];
    l[i] = (m + s) * kInvSqrt2;
    r[i] = (m - s) * kInvSqrt2;
  }
}

struct StereoContext {
  const Constants& c;
  bool ms;
  bool lsf;
  int intensityScale;
  const int* maxLong;
  const int* maxShort;
  float* l;
  float* r;
};

// One band [start, end) of the intensity region with position pos (limit = illegal value).
void IntensityBand(const StereoContext& s, int start, int end, int pos, int illegal) {
  if (pos == illegal || pos < 0) {
    if (s.ms) MidSide(s.l, s.r, start, end);
    return;
  }
  float kl, kr;
  if (s.lsf) {
    kl = s.c.lsfIs[s.intensityScale][pos & 31][0];
    kr = s.c.lsfIs[s.intensityScale][pos & 31][1];
  } else {
    if (pos > 6) pos = 6;
    kl = s.c.isRatio[pos][0];
    kr = s.c.isRatio[pos][1];
  }
  for (int i = start; i < end; ++i) {
    const float v = s.l[i];
    s.l[i] = v * kl;
    s.r[i] = v * kr;
  }
}

void Stereo(const StereoContext& s, const GranuleInfo& gRight, const BandTable& bands, const int* slR,
            const int (*ssR)[3], bool intensity, int rightNonZero) {
  if (!intensity) {
    if (s.ms) MidSide(s.l, s.r, 0, 576);
    return;
  }
  auto illegalLong = [&](int sfb) { return s.lsf ? s.maxLong[sfb] : 7; };
  auto illegalShort = [&](int sfb) { return s.lsf ? s.maxShort[sfb] : 7; };
  if (gRight.blockType != 2) {
    int sfb = 0;
    while (sfb < 22 && bands.longStart[sfb] < rightNonZero) ++sfb;
    if (s.ms) MidSide(s.l, s.r, 0, bands.longStart[sfb]);
    for (; sfb < 22; ++sfb) {
      const int src = sfb == 21 ? 20 : sfb;
      IntensityBand(s, bands.longStart[sfb], bands.longStart[sfb + 1], slR[src], illegalLong(src));
    }
    return;
  }
  // Short blocks: the intensity region starts per window above its last non-zero band.
  const int firstShort = gRight.mixed ? 3 : 0;
  const int shortBase = gRight.mixed ? bands.shortStart[3] * 3 : 0;
  int lastNz[3] = {-1, -1, -1};
  {
    int pos = shortBase;
    for (int sfb = firstShort; sfb < 13; ++sfb) {
      const int width = bands.shortStart[sfb + 1] - bands.shortStart[sfb];
      for (int w = 0; w < 3; ++w) {
        for (int i = pos; i < pos + width; ++i)
          if (s.r[i] != 0.0f) {
            lastNz[w] = sfb;
            break;
          }
        pos += width;
      }
    }
  }
  int pos = shortBase;
  for (int sfb = firstShort; sfb < 13; ++sfb) {
    const int width = bands.shortStart[sfb + 1] - bands.shortStart[sfb];
    for (int w = 0; w < 3; ++w) {
      if (sfb <= lastNz[w]) {
        if (s.ms) MidSide(s.l, s.r, pos, pos + width);
      } else {
        const int src = sfb == 12 ? 11 : sfb;
        IntensityBand(s, pos, pos + width, ssR[src][w], illegalShort(src));
      }
      pos += width;
    }
  }
  if (gRight.mixed) {
    const bool shortPartEmpty = lastNz[0] < 0 && lastNz[1] < 0 && lastNz[2] < 0;
    int sfb = 0;
    if (shortPartEmpty)
      while (sfb < 22 && bands.longStart[sfb] < shortBase && bands.longStart[sfb] < rightNonZero) ++sfb;
    else
      while (sfb < 22 && bands.longStart[sfb] < shortBase) ++sfb;
    if (s.ms) MidSide(s.l, s.r, 0, bands.longStart[sfb]);
    for (; sfb < 22 && bands.longStart[sfb] < shortBase; ++sfb)
      IntensityBand(s, bands.longStart[sfb], bands.longStart[sfb + 1], slR[sfb], illegalLong(sfb));
  }
}

void ReorderShort(const GranuleInfo& g, const BandTable& bands, float* xr) {
  float tmp[576];
  int pos = g.mixed ? bands.shortStart[3] * 3 : 0;
  for (int sfb = g.mixed ? 3 : 0; sfb < 13; ++sfb) {
    const int width = bands.shortStart[sfb + 1] - bands.shortStart[sfb];
    for (int w = 0; w < 3; ++w)
      for (int j = 0; j < width; ++j) tmp[3 * j + w] = xr[pos + w * width + j];
    std::memcpy(xr + pos, tmp, sizeof(float) * 3 * width);
    pos += 3 * width;
  }
}

}  // namespace

void LayerThreeState::Reset() { std::memset(this, 0, sizeof(*this)); }

bool DecodeLayerThree(LayerThreeState& st, const FrameHeaderInfo& h, const uint8_t* frame, size_t frameSize,
                      size_t capacity, bool checkCrc, LayerThreeOutput& out) {
  const Constants& c = SharedConstants();
  const int nch = ChannelCount(h);
  const bool lsf = h.id == 0;
  const bool crc = h.protection == 0;
  const size_t headerBytes = crc ? 6 : 4;
  const size_t sideBytes = static_cast<size_t>(SideInfoBytes(h));
  if (frameSize < headerBytes + sideBytes) return false;
  const BandTable& bands = kBands[BandSlot(h.id, h.sync, h.sampleRateIndex)];

  BitReader sideReader(frame, capacity, headerBytes * 8);
  SideInfo si;
  if (!ReadSideInfo(sideReader, h, bands, si)) return false;
  if (crc && checkCrc && !CrcMatches(frame, sideBytes * 8)) return false;

  // Main data: the reservoir tail this frame refers to, then the frame's own bytes.
  const uint8_t* frameMain = frame + headerBytes + sideBytes;
  const int frameMainSize = static_cast<int>(frameSize - headerBytes - sideBytes);
  const bool reservoirOk = si.mainDataBegin <= st.reservoirSize;
  const int begin = reservoirOk ? si.mainDataBegin : 0;
  std::memcpy(st.mainData, st.reservoir + st.reservoirSize - begin, static_cast<size_t>(begin));
  std::memcpy(st.mainData + begin, frameMain, static_cast<size_t>(frameMainSize));
  const int mainSize = begin + frameMainSize;
  // The readers look a few bytes past the end (never more than 64).
  std::memset(st.mainData + mainSize, 0, std::min<size_t>(64, static_cast<size_t>(kMainDataCapacity - mainSize)));

  // Keep the newest bytes for the frames that follow.
  if (frameMainSize >= kReservoirBytes) {
    std::memcpy(st.reservoir, frameMain + frameMainSize - kReservoirBytes, kReservoirBytes);
    st.reservoirSize = kReservoirBytes;
  } else {
    const int keepOld = std::min(st.reservoirSize, kReservoirBytes - frameMainSize);
    std::memmove(st.reservoir, st.reservoir + st.reservoirSize - keepOld, static_cast<size_t>(keepOld));
    std::memcpy(st.reservoir + keepOld, frameMain, static_cast<size_t>(frameMainSize));
    st.reservoirSize = keepOld + frameMainSize;
  }

  out.granules = lsf ? 1 : 2;
  BitReader r(st.mainData, kMainDataCapacity, 0);
  size_t bitPos = 0;
  const size_t mainBits = static_cast<size_t>(mainSize) * 8;
  for (int gr = 0; gr < out.granules; ++gr) {
    int lines[2] = {0, 0};
    int nonZero[2] = {0, 0};
    int maxLong[22] = {}, maxShort[13] = {};
    for (int ch = 0; ch < nch; ++ch) {
      GranuleInfo& g = si.gr[gr][ch];
      float* xr = st.xr[ch];
      const size_t start = bitPos;
      const size_t end = std::min(start + static_cast<size_t>(g.part23Length), mainBits);
      bitPos = start + static_cast<size_t>(g.part23Length);
      if (!reservoirOk || start >= mainBits) {
        std::memset(xr, 0, sizeof(float) * 576);
        continue;
      }
      r.SetPosition(start);
      const bool intensityRight = lsf && ch == 1 && (h.mode == 1) && (h.modeExtension & 1);
      if (lsf)
        ReadScalefactorsLsf(r, g, intensityRight, ch, st, maxLong, maxShort);
      else
        ReadScalefactorsMpeg1(r, g, si, gr, ch, st);
      if (r.Position() > end) {
        std::memset(xr, 0, sizeof(float) * 576);
        continue;
      }
      BandGains gains;
      ComputeBandGains(c, g, bands, st.scalefacLong[ch], st.scalefacShort[ch], gains);
      CachedBitReader hr(st.mainData, kMainDataCapacity, r.Position());
      lines[ch] = ReadSpectrum(c, hr, g, end, gains, xr, nonZero[ch]);
    }
    if (nch == 2 && h.mode == 1 && h.modeExtension != 0) {
      const StereoContext s{
          c, (h.modeExtension & 2) != 0, lsf, si.gr[gr][1].scalefacCompress & 1, maxLong, maxShort, st.xr[0], st.xr[1]};
      Stereo(s, si.gr[gr][1], bands, st.scalefacLong[1], st.scalefacShort[1], (h.modeExtension & 1) != 0, nonZero[1]);
      lines[0] = lines[1] = std::max(lines[0], lines[1]);
    }
    for (int ch = 0; ch < nch; ++ch) {
      const GranuleInfo& g = si.gr[gr][ch];
      float* xr = st.xr[ch];
      int extent = std::max(lines[ch], nonZero[ch]);
      if (g.blockType == 2) {
        ReorderShort(g, bands, xr);
        // Reordering spreads a band's windows over its whole region.
        int regionEnd = 0;
        for (int sfb = 0; sfb < 13 && regionEnd < extent; ++sfb) regionEnd = bands.shortStart[sfb + 1] * 3;
        extent = std::max(extent, regionEnd);
      }
      HybridFilterbank(g.blockType, g.mixed != 0, xr, extent, st.overlap[ch], out.samples[ch] + 18 * gr);
    }
  }
  return true;
}

}  // namespace veldaris::mpeg::detail
