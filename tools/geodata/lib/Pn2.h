// Marble's compact polygon files (.pn2, version 2): big-endian, nodes in 1/120 degree, each
// absolute node followed by byte-sized offsets of the nodes near it.
#pragma once

#include "Geometry.h"

#include <cstdint>
#include <vector>

namespace geodata {

struct Pn2Shape {
  uint32_t feature = 0;  // shapes of one feature share it (outer ring and its holes)
  int flag = 0;          // 0 line, 1 closed line, 2 outer ring, 3 inner ring
  Polyline points;
};

// Throws std::runtime_error on a truncated or unknown file.
std::vector<Pn2Shape> ParsePn2(const std::vector<uint8_t>& bytes);

}  // namespace geodata
