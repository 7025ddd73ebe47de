#include "Picture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

Picture Downscale(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height, uint32_t scale) {
  Picture p{width / scale, height / scale, {}};
  p.rgb.resize(size_t(p.width) * p.height * 3);
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < scale; ++dy)
          for (uint32_t dx = 0; dx < scale; ++dx)
            sum += argb[size_t(y * scale + dy) * width + x * scale + dx] >> (16 - 8 * ch) & 0xFF;
        p.rgb[(size_t(y) * p.width + x) * 3 + ch] = uint8_t(sum / (scale * scale));
      }
  return p;
}

bool WritePpm(const std::string& path, const Picture& p) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.width << " " << p.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  return bool(out);
}

bool ReadPpm(const std::string& path, Picture* p) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> p->width >> p->height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  in.get();
  p->rgb.resize(size_t(p->width) * p->height * 3);
  in.read(reinterpret_cast<char*>(p->rgb.data()), std::streamsize(p->rgb.size()));
  return bool(in);
}

std::string MatchReference(const Picture& shot, const std::string& path, double maxMean, double maxFarShare) {
  if (std::getenv("VELDARIS_UPDATE_REFERENCES")) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return WritePpm(path, shot) ? "" : "cannot write reference " + path;
  }
  Picture expect;
  if (!ReadPpm(path, &expect)) return "missing reference " + path;
  if (expect.width != shot.width || expect.height != shot.height || expect.rgb.size() != shot.rgb.size())
    return "reference " + path + " is " + std::to_string(expect.width) + "x" + std::to_string(expect.height);
  double sum = 0;
  size_t far = 0;
  for (size_t i = 0; i < shot.rgb.size(); i += 3) {
    int worst = 0;
    for (int ch = 0; ch < 3; ++ch) {
      const int d = std::abs(int(shot.rgb[i + ch]) - int(expect.rgb[i + ch]));
      sum += d;
      worst = std::max(worst, d);
    }
    far += worst > 40;
  }
  const double mean = shot.rgb.empty() ? 0 : sum / double(shot.rgb.size());
  const double farShare = shot.rgb.empty() ? 0 : double(far) / double(shot.rgb.size() / 3);
  if (mean < maxMean && farShare < maxFarShare) return "";
  return "differs from " + path + ": mean channel difference " + std::to_string(mean) + " (limit " +
         std::to_string(maxMean) + "), share of pixels off by more than 40 " + std::to_string(farShare) + " (limit " +
         std::to_string(maxFarShare) + ")";
}

}  // namespace testsupport
