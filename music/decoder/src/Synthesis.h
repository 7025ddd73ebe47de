// Polyphase synthesis filterbank (32 subbands -> 32 PCM samples per time slot).
#pragma once

#include <cstdint>

namespace veldaris::mpeg::detail {

// History of the matrixing: the 32 DCT outputs of the last slots, per coefficient, so that
// four consecutive slots sit side by side in one vector.
constexpr int kSynthHistory = 48;
constexpr int kSynthReach = 16;  // slots the window looks back

struct SynthesisState {
  alignas(16) float hist[2][32][kSynthHistory];
  int pos[2];  // where the next slot goes, >= kSynthReach
  void Reset();
};

// samples: nslots rows of 32 subband samples (unit scale) of one channel; the buffer must
// hold nslots rounded up to a multiple of 4 rows (rows past nslots are read but ignored).
// Writes nslots * 32 PCM values on the 16-bit scale (not yet rounded) to pcm.
void Synthesize(SynthesisState& st, int ch, const float* samples, int nslots, float* pcm);

// Eight slots at a time with AVX where the processor has it (same output as four at a time).
// On by default when available; the switch is for tests and measurements.
bool WideSynthesisAvailable();
void SetWideSynthesis(bool on);

// Rounds, clips to -32768..32767 and interleaves 1 or 2 channels of n samples each.
void ToPcm16(const float* left, const float* right, int n, int16_t* out);

}  // namespace veldaris::mpeg::detail
