// Layer III: side information, bit reservoir, Huffman data, requantisation, stereo
// processing and the hybrid filterbank, producing subband samples per granule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/FrameHeaderInfo.h"

namespace veldaris::mpeg::detail {

constexpr int kReservoirBytes = 511;
constexpr int kMainDataCapacity = kReservoirBytes + 4096 + 64;

struct LayerThreeState {
  uint8_t reservoir[kReservoirBytes];
  int reservoirSize;
  alignas(16) float overlap[2][18][32];  // [slot][subband]
  uint8_t mainData[kMainDataCapacity];
  alignas(16) float xr[2][576 + 4];  // padded: the filterbank loads four lines at a time
  int scalefacLong[2][22];           // kept across granules for scfsi
  int scalefacShort[2][13][3];
  void Reset();
};

// Output of one frame: per channel, the slots of both granules (18 each, +2 pad rows for the
// four-slot synthesis) x 32 subbands.
struct LayerThreeOutput {
  int granules;
  alignas(16) float samples[2][38][32];
};

// Decodes the Layer III frame at frame[0] (zero-padded buffer of `capacity` bytes).
// Returns false when the frame is unusable (side information does not fit, CRC mismatch).
// A frame whose bit reservoir reference cannot be met decodes as silence.
bool DecodeLayerThree(LayerThreeState& st, const FrameHeaderInfo& h, const uint8_t* frame, size_t frameSize,
                      size_t capacity, bool checkCrc, LayerThreeOutput& out);

}  // namespace veldaris::mpeg::detail
