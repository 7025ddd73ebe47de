/*
 * Packs byte planes into signed control bytes followed by data, and unpacks them. The encoder
 * emits repeats of 3 to 127 bytes and literals of 1 to 128, while the decoder limits each copy to
 * what is left in both buffers.
 */
#include "globe/land/PlaneRle.h"

#include <algorithm>
#include <cstring>

namespace globe {

size_t DecodePlaneRle(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  size_t ip = 0, op = 0;
  while (op < outSize && ip < inSize) {
    const int c = static_cast<int8_t>(in[ip++]);
    if (c > 0) {
      if (ip >= inSize) break;
      const size_t n = std::min<size_t>(c, outSize - op);
      std::memset(out + op, in[ip++], n);
      op += n;
    } else if (c < 0) {
      const size_t n = std::min<size_t>({size_t(-c), outSize - op, inSize - ip});
      std::memcpy(out + op, in + ip, n);
      op += n;
      ip += n;
    }
  }
  return op;
}

size_t EncodePlaneRle(const uint8_t* in, size_t inSize, uint8_t* out) {
  size_t ip = 0, op = 0;
  while (ip < inSize) {
    size_t run = 1;
    while (ip + run < inSize && run < 127 && in[ip + run] == in[ip]) ++run;
    if (run >= 3) {
      out[op++] = static_cast<uint8_t>(run);
      out[op++] = in[ip];
      ip += run;
      continue;
    }
    // Literal stretch up to the next run of three equal bytes.
    size_t lit = 0;
    // A pair is too short to earn a run, so 5 5 7 7 7 becomes the literal FE 05 05 and then the
    // run 03 07.
    while (ip + lit < inSize && lit < 128) {
      if (ip + lit + 2 < inSize && in[ip + lit] == in[ip + lit + 1] && in[ip + lit] == in[ip + lit + 2]) break;
      ++lit;
    }
    out[op++] = static_cast<uint8_t>(static_cast<int8_t>(-static_cast<int>(lit)));
    std::memcpy(out + op, in + ip, lit);
    op += lit;
    ip += lit;
  }
  return op;
}

}  // namespace globe
