#pragma once
// Reads back the PNGs the program writes (8-bit RGB, stored deflate blocks).
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Returns false when the data is not such a PNG; pixels come out as 0xFFRRGGBB.
bool DecodeStoredPng(const std::vector<uint8_t>& png, uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels);

}  // namespace testsupport
