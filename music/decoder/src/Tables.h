// Constant tables of the standards (scale-factor bands, Layer II allocation, synthesis window).
#pragma once

#include <cstdint>

namespace veldaris::mpeg::detail {

// Scale-factor band boundaries for Layer III, by sample-rate slot 0..8
// (44.1, 48, 32, 22.05, 24, 16, 11.025, 12, 8 kHz).
struct BandTable {
  int16_t longStart[23];   // 22 bands
  int16_t shortStart[14];  // 13 bands (per window)
};
extern const BandTable kBands[9];
int BandSlot(int id, int sync, int sampleRateIndex);

extern const uint8_t kPretab[22];

// Layer II: one allocation table per frame kind.
struct AllocTable {
  int sblimit;
  uint8_t nbal[32];         // allocation bits per subband
  uint8_t classes[32][16];  // quantisation class per allocation value (index 0 unused)
};
// kind: 0 = B.2a (27), 1 = B.2b (30), 2 = B.2c (8), 3 = B.2d (12), 4 = MPEG-2 LSF (30)
const AllocTable& AllocTableFor(int kind);

// Quantisation classes: levels, grouping flag, bits per sample or per group.
struct QuantClass {
  int levels;
  int grouped;
  int bits;
};
extern const QuantClass kQuantClasses[17];

// Scale factors 2^(1 - i/3), i = 0..63.
const float* LayerTwoScale();

// The 512-tap synthesis window (scaled to 16-bit output).
const float* SynthWindow();

}  // namespace veldaris::mpeg::detail
