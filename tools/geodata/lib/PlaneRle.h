// Run-length coding of the byte planes in tiled elevation files.
// A signed control byte c: c > 0 repeats the next byte c times, c < 0 copies the next -c bytes
// literally, c = 0 produces nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace geodata {

std::vector<uint8_t> PlaneRleEncode(const uint8_t* data, size_t size);

// Stops after `expected` bytes or when the input is used up; returns what was produced.
std::vector<uint8_t> PlaneRleDecode(const uint8_t* data, size_t size, size_t expected);

}  // namespace geodata
