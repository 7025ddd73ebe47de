// Layer III hybrid filterbank: alias reduction, IMDCT with windowing and overlap, frequency
// inversion. Four subbands are transformed at once, one per vector lane.
#pragma once

namespace veldaris::mpeg::detail {

// xr: 576 frequency lines (+4 readable padding) of one granule/channel, modified in place;
// lines: extent that may be non-zero. overlap: [slot][subband] halves carried to the next
// granule. samples: 18 rows of 32 subband samples.
void HybridFilterbank(int blockType, bool mixed, float* xr, int lines, float (*overlap)[32], float (*samples)[32]);

}  // namespace veldaris::mpeg::detail
