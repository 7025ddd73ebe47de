#pragma once
// Relief shading of one tile: slopes turned away from a fixed light darken the texel.
#include <cstdint>

#include "platform/math/Math3D.h"

namespace globe {

class SurfaceColourTable;

// The relief height scale K of the patch surface; the terrain engine passes its own, from its
// level count.
constexpr float kDefaultReliefScale = 400.0f;

struct ReliefTile {
  uint8_t shade[128 * 128];  // 255 = unshaded; indexed by texture row * 128 + column
  uint8_t normalY[128 * 128];
  Vector3 normal[128 * 128];
};

// Texel (k, c) of the texture uses sample row 128 - k (row 0 = south) and column c.
void ComputeRelief(const uint32_t* packed, int level, bool shadeLand, bool shadeOcean, ReliefTile* out,
                   float reliefScale = kDefaultReliefScale);

}  // namespace globe
