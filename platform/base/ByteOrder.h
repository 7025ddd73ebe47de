/*
 * Builds and splits values byte by byte with shifts, so neither host byte order nor pointer
 * alignment matters; floats pass through the 32-bit functions as raw bits.
 */
#pragma once
// Little-endian reads and writes for the program's fixed file and record layouts.
#include <cstdint>
#include <cstring>

namespace base {

inline uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const unsigned char* p) {
  // Widening before shifting keeps a high byte out of a signed int's sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float LeF32(const unsigned char* p) {
  const uint32_t bits = Le32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline void PutLe16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLe32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void PutLeF32(unsigned char* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutLe32(p, bits);
}

}  // namespace base
