/*
 * Writes a range of texture rows from packed samples: each sample indexes the colour table, shade
 * and ambient tint scale the colour, and the result is packed for the texture format. Rows are
 * independent of each other, so a texture can be filled in several calls.
 */
#include "globe/surface/TexelComposer.h"

#include <algorithm>
#include <cstddef>

#include "globe/surface/SurfaceColourTable.h"
#include "globe/surface/SurfaceSample.h"

namespace globe {
namespace {

// The tint is the floor of the channel: with base 51, shade 0 gives 51 and a full channel at full
// shade gives 255.
inline uint32_t Channel(uint32_t channel, uint32_t base, float f) {
  const int v = static_cast<int>(float(base) + float(255 - base) * f * float(channel) / 255.0f);
  return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

}  // namespace

uint32_t ComposeTexel(uint8_t opacity, uint8_t red, uint8_t green, uint8_t blue, uint8_t shade, gfx::Format format,
                      AmbientTint tint) {
  uint32_t r, g, b;
  if (tint.red == 0 && tint.green == 0 && tint.blue == 0) {
    // Exact integer form of the untinted case.
    r = red * uint32_t(shade) / 255;
    g = green * uint32_t(shade) / 255;
    b = blue * uint32_t(shade) / 255;
  } else {
    const float f = float(shade) / 255.0f;
    r = Channel(red, tint.red, f);
    g = Channel(green, tint.green, f);
    b = Channel(blue, tint.blue, f);
  }
  // Lowers every nonzero channel by one: 255 becomes 254 and 172 becomes 171.
  r = r * 255 >> 8;
  g = g * 255 >> 8;
  b = b * 255 >> 8;
  switch (format) {
    case gfx::Format::A8R8G8B8:
      return uint32_t(opacity) << 24 | r << 16 | g << 8 | b;
    case gfx::Format::A4R4G4B4:
      return (uint32_t(opacity) << 8 & 0xF000) | (r << 4 & 0xF00) | (g & 0xF0) | (b >> 4 & 0xF);
    case gfx::Format::R5G6B5:
      // Keeps the top 5, 6 and 5 bits and drops opacity; 254 in all three channels still gives
      // 0xFFFF.
      return (r << 8 & 0xF800) | (g << 3 & 0x7E0) | (b >> 3 & 0x1F);
    default:
      return 0;
  }
}

void ComposeTexels(const uint32_t* packed, const uint8_t* shade, const SurfaceColourTable& table, gfx::Format format,
                   int rowBegin, int rowEnd, void* bits, int32_t pitch, AmbientTint tint) {
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, kTextureSize);
  const bool wide = format == gfx::Format::A8R8G8B8;
  if (!wide && format != gfx::Format::A4R4G4B4 && format != gfx::Format::R5G6B5) return;
  for (int k = rowBegin; k < rowEnd; ++k) {
    // k counts from the top of the texture, so bits must point at row 0 even when rowBegin is
    // larger.
    uint8_t* row = static_cast<uint8_t*>(bits) + std::ptrdiff_t(k) * pitch;
    // Samples start in the south and texels in the north: texture row 0 reads sample row 128, row
    // 127 reads row 1. The shade array is already in texture order and needs no flip.
    const uint32_t* samples = packed + (kTextureSize - k) * kTileSize;
    for (int c = 0; c < kTextureSize; ++c) {
      const SurfaceColour& e = table[samples[c]];
      const uint32_t texel = ComposeTexel(e.opacity, e.red, e.green, e.blue, shade[k * kTextureSize + c], format, tint);
      if (wide)
        reinterpret_cast<uint32_t*>(row)[c] = texel;
      else
        reinterpret_cast<uint16_t*>(row)[c] = static_cast<uint16_t>(texel);
    }
  }
}

}  // namespace globe
