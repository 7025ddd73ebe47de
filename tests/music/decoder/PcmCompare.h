// Helpers shared by the decoder tests: file reading and PCM comparison.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldaris::pcmtest {

// A path that cannot be opened gives an empty vector and no error, so callers have to check for
// emptiness themselves.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Joins byte pairs low byte first: 0xFE 0xFF becomes 0xFFFE, which is -2. An odd last byte is
// dropped by the division.
inline std::vector<int16_t> ToSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return s;
}

// The defaults also stand for "nothing compared", so a zero maxError means a match only when
// compared is above zero.
struct PcmDiff {
  size_t compared = 0;
  int maxError = 0;
  double rms = 0.0;
  size_t firstBad = SIZE_MAX;  // first sample with an error above 2
};

// Compares ours[oursOffset + i] with ref[refOffset + i] over the common length.
inline PcmDiff ComparePcm(const std::vector<int16_t>& ours, size_t oursOffset, const std::vector<int16_t>& ref,
                          size_t refOffset, size_t limit = SIZE_MAX) {
  PcmDiff d;
  // Must come before the subtractions below, which are unsigned and would wrap to a huge length.
  if (oursOffset >= ours.size() || refOffset >= ref.size()) return d;
  size_t n = std::min(ours.size() - oursOffset, ref.size() - refOffset);
  n = std::min(n, limit);
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const int e = std::abs(int(ours[oursOffset + i]) - int(ref[refOffset + i]));
    if (e > d.maxError) d.maxError = e;
    // The index counts from the two offsets, not from the start of either vector.
    if (e > 2 && d.firstBad == SIZE_MAX) d.firstBad = i;
    sum += double(e) * e;
  }
  d.compared = n;
  d.rms = n ? std::sqrt(sum / double(n)) : 0.0;
  return d;
}

inline std::string Describe(const PcmDiff& d) {
  char buf[160];
  // SIZE_MAX is printed as -1, meaning no error exceeded 2.
  std::snprintf(buf, sizeof buf, "compared %zu samples, max %d LSB, rms %.4f LSB, first bad %zd", d.compared,
                d.maxError, d.rms, d.firstBad == SIZE_MAX ? ssize_t(-1) : ssize_t(d.firstBad));
  return buf;
}

}  // namespace veldaris::pcmtest
