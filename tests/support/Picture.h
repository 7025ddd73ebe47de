#pragma once
// Screenshots in tests: 8-bit RGB pictures, downscaled from the back buffer, stored as PPM
// files and compared with reference pictures with a tolerance for rasterizer differences.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
};

// Each scale x scale block of 0xAARRGGBB pixels (top row first) averaged into one pixel;
// scale 1 keeps every pixel.
Picture Downscale(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, uint32_t scale);

bool WritePpm(const std::string& path, const Picture& p);
bool ReadPpm(const std::string& path, Picture* p);

// Compares a screenshot with the reference picture at `path`: it matches when the mean
// difference per channel is below maxMean and fewer than maxFarShare of the pixels differ by
// more than 40 in some channel. With VELDARIS_UPDATE_REFERENCES set it rewrites the reference
// instead. Returns what is wrong, or an empty string.
std::string MatchReference(const Picture& shot, const std::string& path, double maxMean, double maxFarShare = 0.01);

}  // namespace testsupport
