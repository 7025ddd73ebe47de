#pragma once
// The byte-plane run-length code of stored grid tiles.
#include <cstddef>
#include <cstdint>

namespace globe {

// Decodes control-byte runs (c > 0: next byte repeated c times; c < 0: -c literal bytes;
// c = 0: nothing) until `outSize` bytes are produced or the input ends. Runs that would
// overflow the output are cut. Returns the number of bytes produced.
size_t DecodePlaneRle(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// Encoder counterpart (used by tests and tools); returns the coded size written to `out`,
// which must hold at least inSize + inSize / 127 + 1 bytes.
size_t EncodePlaneRle(const uint8_t* in, size_t inSize, uint8_t* out);

}  // namespace globe
