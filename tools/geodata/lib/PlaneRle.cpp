/*
 * Packs bytes into runs and literal stretches and unpacks them again. The encoder lets literals
 * pile up behind literalStart and flushes them when a run begins or the input ends. The bytes A A
 * A B C become 3, A, -2, B, C.
 */
#include "PlaneRle.h"

#include <algorithm>

namespace geodata {

std::vector<uint8_t> PlaneRleEncode(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  size_t i = 0;
  size_t literalStart = 0;
  auto flushLiterals = [&](size_t end) {
    while (literalStart < end) {
      size_t n = std::min<size_t>(128, end - literalStart);
      // A stretch holds at most 128 bytes because -128 is the lowest signed byte; n = 3 is stored
      // as 0xFD.
      out.push_back(static_cast<uint8_t>(-static_cast<int>(n)));
      out.insert(out.end(), data + literalStart, data + literalStart + n);
      literalStart += n;
    }
  };
  while (i < size) {
    size_t run = 1;
    while (i + run < size && run < 127 && data[i + run] == data[i]) ++run;
    // Runs of three or more pay off; shorter ones stay in the literal stretch.
    if (run >= 3) {
      flushLiterals(i);
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(data[i]);
      i += run;
      literalStart = i;
    } else {
      i += run;
    }
  }
  flushLiterals(size);
  return out;
}

std::vector<uint8_t> PlaneRleDecode(const uint8_t* data, size_t size, size_t expected) {
  std::vector<uint8_t> out;
  out.reserve(expected);
  size_t i = 0;
  while (out.size() < expected && i < size) {
    int c = static_cast<int8_t>(data[i++]);
    if (c > 0) {
      if (i >= size) break;
      size_t n = std::min<size_t>(static_cast<size_t>(c), expected - out.size());
      out.insert(out.end(), n, data[i++]);
    } else if (c < 0) {
      size_t n = std::min({static_cast<size_t>(-c), size - i, expected - out.size()});
      out.insert(out.end(), data + i, data + i + n);
      // May step past the end when the stretch is cut short; the loop condition then stops the
      // decoding.
      i += static_cast<size_t>(-c);
    }
  }
  return out;
}

}  // namespace geodata
