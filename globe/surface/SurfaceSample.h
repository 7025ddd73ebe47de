#pragma once
// Land codes and packed samples of the elevation grids.
//
// A land code is 16 bits: the top two bits are the surface class, the rest an altitude
// offset by the class base. 0xFFFF marks open sea whose depth comes from the ocean grid.
// A packed sample keeps the class in bits 15-16 and altitude + 16384 in bits 0-14, so that
// (packed & 0x1FFFF) indexes the surface colour table directly.
#include <cstdint>

namespace globe {

enum class SurfaceClass : uint32_t { Land = 0, Lake = 1, LandAlt = 2, Sea = 3 };

constexpr int kTileSize = 129;  // samples per tile side (one shared edge)
constexpr int kTileSamples = kTileSize * kTileSize;
constexpr int kTileBytes = 2 * kTileSamples;
constexpr int kTextureSize = 128;  // texels per tile texture side
constexpr uint16_t kOpenSeaCode = 0xFFFF;

constexpr int32_t kClassBase[4] = {4096, 20480, 36864, 65536};

inline SurfaceClass ClassOfCode(uint16_t code) { return static_cast<SurfaceClass>(code >> 14); }
inline int32_t AltitudeOfCode(uint16_t code) { return int32_t(code) - kClassBase[code >> 14]; }

// Code for an altitude of the given class; altitudes are clamped into the class's range
// (Land/Lake/LandAlt -4096..12287, Sea -16384..-1).
uint16_t MakeCode(SurfaceClass cls, int32_t altitude);

inline uint32_t PackSample(SurfaceClass cls, int32_t altitude) {
  return (static_cast<uint32_t>(cls) << 15) + static_cast<uint32_t>(altitude + 16384);
}
inline uint32_t PackCode(uint16_t code) { return PackSample(ClassOfCode(code), AltitudeOfCode(code)); }
inline SurfaceClass ClassOfPacked(uint32_t packed) { return static_cast<SurfaceClass>((packed >> 15) & 3); }
inline int32_t AltitudeOfPacked(uint32_t packed) { return int32_t(packed & 0x7FFF) - 16384; }

}  // namespace globe
