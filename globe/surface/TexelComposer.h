#pragma once
// Writes texture rows of a tile from its packed samples, the colour table and the relief.
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace globe {

class SurfaceColourTable;

struct AmbientTint {
  uint8_t red = 0, green = 0, blue = 0;
};

// Texture rows rowBegin..rowEnd-1 (row k takes sample row 128 - k) into `bits` with the given
// row pitch in bytes. Formats: A8R8G8B8, A4R4G4B4, R5G6B5; others write nothing.
void ComposeTexels(const uint32_t* packed, const uint8_t* shade, const SurfaceColourTable& table, gfx::Format format,
                   int rowBegin, int rowEnd, void* bits, int32_t pitch, AmbientTint tint = {});

// One texel value from a colour-table entry and a shade byte.
uint32_t ComposeTexel(uint8_t opacity, uint8_t red, uint8_t green, uint8_t blue, uint8_t shade, gfx::Format format,
                      AmbientTint tint = {});

}  // namespace globe
