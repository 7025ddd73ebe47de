#include "LayerOneTwo.h"

#include <cstring>

#include "BitReader.h"
#include "Crc.h"
#include "Tables.h"

namespace veldaris::mpeg::detail {
namespace {

inline float Dequantise(uint32_t v, int levels, float scale) {
  return scale * static_cast<float>(2 * static_cast<int>(v) - (levels - 1)) / static_cast<float>(levels);
}

int JointBound(const FrameHeaderInfo& h, int limit) {
  if (h.mode == 3) return 0;
  if (h.mode != 1) return limit;
  const int bound = (h.modeExtension + 1) * 4;
  return bound < limit ? bound : limit;
}

// Allocation table by the standards: MPEG-2 has its own; MPEG-1 picks by the bit rate per
// channel and the sample rate (free format counts as the high-rate case).
int LayerTwoTableKind(const FrameHeaderInfo& h, int bitrate) {
  if (!h.id) return 4;
  const int rate = SampleRateHz(h);
  if (h.bitrateIndex == 0) return rate == 48000 ? 0 : 1;
  const int perChannel = (h.mode == 3 ? bitrate : bitrate / 2) / 1000;
  if (perChannel <= 48) return rate == 32000 ? 3 : 2;
  if (perChannel <= 80) return 0;
  return rate == 48000 ? 0 : 1;
}

}  // namespace

bool DecodeLayerOne(const FrameHeaderInfo& h, const uint8_t* frame, size_t frameSize, size_t capacity, bool checkCrc,
                    SubbandFrame& out) {
  const int nch = ChannelCount(h);
  const bool crc = h.protection == 0;
  const int bound = h.mode == 3 ? 32 : JointBound(h, 32);
  const size_t headerBytes = crc ? 6 : 4;
  if (frameSize < headerBytes) return false;
  BitReader r(frame, capacity, headerBytes * 8);

  uint8_t alloc[2][32] = {};
  for (int sb = 0; sb < 32; ++sb) {
    if (sb < bound || nch == 1) {
      for (int ch = 0; ch < nch; ++ch) alloc[ch][sb] = static_cast<uint8_t>(r.Get(4));
    } else {
      alloc[0][sb] = alloc[1][sb] = static_cast<uint8_t>(r.Get(4));
    }
  }
  if (crc && checkCrc) {
    const size_t bits = nch == 1 ? 128 : size_t(4) * (2 * bound + (32 - bound));
    if (!CrcMatches(frame, bits)) return false;
  }
  const float* scaleTable = LayerTwoScale();
  float scale[2][32] = {};
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < nch; ++ch)
      if (alloc[ch][sb]) scale[ch][sb] = scaleTable[r.Get(6)];

  std::memset(out, 0, sizeof(float) * 2 * 36 * 32);
  for (int s = 0; s < 12; ++s) {
    for (int sb = 0; sb < 32; ++sb) {
      if (sb < bound || nch == 1) {
        for (int ch = 0; ch < nch; ++ch) {
          const int a = alloc[ch][sb];
          if (a == 0 || a == 15) continue;  // 15 is reserved: silence
          const int bits = a + 1;
          out[ch][s][sb] = Dequantise(r.Get(bits), (1 << bits) - 1, scale[ch][sb]);
        }
      } else {
        const int a = alloc[0][sb];
        if (a == 0 || a == 15) continue;
        const int bits = a + 1;
        const uint32_t v = r.Get(bits);
        out[0][s][sb] = Dequantise(v, (1 << bits) - 1, scale[0][sb]);
        out[1][s][sb] = Dequantise(v, (1 << bits) - 1, scale[1][sb]);
      }
    }
  }
  return true;
}

bool DecodeLayerTwo(const FrameHeaderInfo& h, int bitrate, const uint8_t* frame, size_t frameSize, size_t capacity,
                    bool checkCrc, SubbandFrame& out) {
  const int nch = ChannelCount(h);
  const bool crc = h.protection == 0;
  const size_t headerBytes = crc ? 6 : 4;
  if (frameSize < headerBytes) return false;
  const AllocTable& table = AllocTableFor(LayerTwoTableKind(h, bitrate));
  const int sblimit = table.sblimit;
  const int bound = nch == 1 ? sblimit : JointBound(h, sblimit);
  BitReader r(frame, capacity, headerBytes * 8);

  uint8_t alloc[2][32] = {};
  for (int sb = 0; sb < sblimit; ++sb) {
    const int nbal = table.nbal[sb];
    if (sb < bound) {
      for (int ch = 0; ch < nch; ++ch) alloc[ch][sb] = static_cast<uint8_t>(r.Get(nbal));
    } else {
      alloc[0][sb] = alloc[1][sb] = static_cast<uint8_t>(r.Get(nbal));
    }
  }
  uint8_t scfsi[2][32] = {};
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < nch; ++ch)
      if (alloc[ch][sb]) scfsi[ch][sb] = static_cast<uint8_t>(r.Get(2));
  if (crc && checkCrc) {
    if (!CrcMatches(frame, r.Position() - headerBytes * 8)) return false;
  }

  const float* scaleTable = LayerTwoScale();
  float scale[2][32][3] = {};
  for (int sb = 0; sb < sblimit; ++sb) {
    for (int ch = 0; ch < nch; ++ch) {
      if (!alloc[ch][sb]) continue;
      float* s = scale[ch][sb];
      switch (scfsi[ch][sb]) {
        case 0:
          s[0] = scaleTable[r.Get(6)];
          s[1] = scaleTable[r.Get(6)];
          s[2] = scaleTable[r.Get(6)];
          break;
        case 1:
          s[0] = s[1] = scaleTable[r.Get(6)];
          s[2] = scaleTable[r.Get(6)];
          break;
        case 2:
          s[0] = s[1] = s[2] = scaleTable[r.Get(6)];
          break;
        default:
          s[0] = scaleTable[r.Get(6)];
          s[1] = s[2] = scaleTable[r.Get(6)];
          break;
      }
    }
  }

  std::memset(out, 0, sizeof(float) * 2 * 36 * 32);
  auto readTriple = [&r](const QuantClass& q, uint32_t v[3]) {
    if (q.grouped) {
      uint32_t code = r.Get(q.bits);
      const uint32_t n = static_cast<uint32_t>(q.levels);
      v[0] = code % n;
      code /= n;
      v[1] = code % n;
      code /= n;
      v[2] = code < n ? code : n - 1;  // out-of-range group codes are damage: clamp
    } else {
      v[0] = r.Get(q.bits);
      v[1] = r.Get(q.bits);
      v[2] = r.Get(q.bits);
    }
  };
  for (int gr = 0; gr < 12; ++gr) {
    const int part = gr >> 2;
    for (int sb = 0; sb < sblimit; ++sb) {
      if (sb < bound) {
        for (int ch = 0; ch < nch; ++ch) {
          const int a = alloc[ch][sb];
          if (!a) continue;
          const QuantClass& q = kQuantClasses[table.classes[sb][a]];
          uint32_t v[3];
          readTriple(q, v);
          for (int k = 0; k < 3; ++k) out[ch][gr * 3 + k][sb] = Dequantise(v[k], q.levels, scale[ch][sb][part]);
        }
      } else {
        const int a = alloc[0][sb];
        if (!a) continue;
        const QuantClass& q = kQuantClasses[table.classes[sb][a]];
        uint32_t v[3];
        readTriple(q, v);
        for (int k = 0; k < 3; ++k) {
          out[0][gr * 3 + k][sb] = Dequantise(v[k], q.levels, scale[0][sb][part]);
          out[1][gr * 3 + k][sb] = Dequantise(v[k], q.levels, scale[1][sb][part]);
        }
      }
    }
  }
  return true;
}

}  // namespace veldaris::mpeg::detail
