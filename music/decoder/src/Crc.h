// CRC-16 (polynomial 0x8005, initial 0xFFFF) protecting MPEG audio side information.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veldaris::mpeg::detail {

// Covers header bytes 2 and 3, then `bits` bits starting at byte 6 of the frame.
inline uint16_t FrameCrc(const uint8_t* frame, size_t bits) {
  uint32_t crc = 0xFFFF;
  auto feed = [&crc](uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      const uint32_t bit = (value >> i) & 1;
      const uint32_t top = (crc >> 15) & 1;
      crc = (crc << 1) & 0xFFFF;
      if (top ^ bit) crc ^= 0x8005;
    }
  };
  feed(frame[2], 8);
  feed(frame[3], 8);
  size_t i = 0;
  for (; i + 8 <= bits; i += 8) feed(frame[6 + i / 8], 8);
  if (i < bits) feed(frame[6 + i / 8] >> (8 - (bits - i)), static_cast<int>(bits - i));
  return static_cast<uint16_t>(crc);
}

inline bool CrcMatches(const uint8_t* frame, size_t bits) {
  const uint16_t stored = static_cast<uint16_t>((frame[4] << 8) | frame[5]);
  return FrameCrc(frame, bits) == stored;
}

}  // namespace veldaris::mpeg::detail
