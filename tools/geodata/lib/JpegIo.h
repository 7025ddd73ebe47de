// JPEG encoding and decoding of 8-bit RGB images through libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace geodata {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, rows top to bottom
};

// Throws std::runtime_error on a damaged file.
RgbImage DecodeJpeg(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeJpeg(const RgbImage& img, int quality);

}  // namespace geodata
