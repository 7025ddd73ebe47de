// Per-granule subband magnitudes published by the Layer III stereo decoder.
#pragma once

#include <atomic>
#include <cstring>

namespace veldaris::mpeg {

// 512 rows of 64 floats: values 0..31 are the left channel's subbands, 32..63 the right's.
// One row is one granule (576 samples per channel): the sum of the absolute values of the
// 18 subband samples on the scale where the PCM output has full scale 32767.
// Written by the decoding thread, read by the display thread without a lock: every access
// goes through relaxed atomic references, so a torn row only disturbs one displayed frame.
struct SpectrumRing {
  static constexpr int kRows = 512;
  static constexpr int kValues = 64;

  alignas(16) float values[kRows][kValues] = {};
  int rowIndex = 0;  // the row the decoder fills next, 0..511

  int WriteIndex() const { return std::atomic_ref<int>(const_cast<int&>(rowIndex)).load(std::memory_order_relaxed); }
  float Value(int row, int j) const {
    return std::atomic_ref<float>(const_cast<float&>(values[row][j])).load(std::memory_order_relaxed);
  }
  // Writer side (decoder): stores one channel's 32 values of the current row.
  void StoreHalf(int channel, const float* sums32) {
    const int row = std::atomic_ref<int>(rowIndex).load(std::memory_order_relaxed);
    for (int j = 0; j < 32; ++j)
      std::atomic_ref<float>(values[row][channel * 32 + j]).store(sums32[j], std::memory_order_relaxed);
  }
  void Advance() {
    std::atomic_ref<int> idx(rowIndex);
    idx.store((idx.load(std::memory_order_relaxed) + 1) % kRows, std::memory_order_release);
  }
  void Clear() {
    for (auto& row : values)
      for (float& v : row) std::atomic_ref<float>(v).store(0.0f, std::memory_order_relaxed);
    std::atomic_ref<int>(rowIndex).store(0, std::memory_order_relaxed);
  }
};

}  // namespace veldaris::mpeg
