// Builds the pack's pictures: the moon map (from the Clementine mosaic), and the drawn star
// sprite, place marker and music-player icon atlas.
#include "Args.h"
#include "Bytes.h"
#include "JpegIo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace geodata;

namespace {

constexpr int kQuality = 90;

// Equirectangular moon map at 512 x 256 with the mosaic's black data gaps filled along each
// row from the nearest valid pixels (rows wrap round in longitude). The moon never covers more
// than about 30 pixels of the view: a larger map would only cost start-up time to decode.
RgbImage Moon(const RgbImage& src) {
  const int W = src.width, H = src.height;
  // The darkest lunar ground stays above grey 20; darker pixels are gaps, and their
  // compressed edges are widened by one pixel so that no dark halo remains.
  std::vector<uint8_t> dark(static_cast<size_t>(W) * H), valid(static_cast<size_t>(W) * H, 1);
  for (size_t p = 0; p < dark.size(); ++p) {
    const uint8_t* c = &src.rgb[p * 3];
    dark[p] = (c[0] + c[1] + c[2]) < 60;
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int yy = std::clamp(y + dy, 0, H - 1), xx = (x + dx + W) % W;
          if (dark[static_cast<size_t>(yy) * W + xx]) valid[static_cast<size_t>(y) * W + x] = 0;
        }
  RgbImage filled = src;
  for (int y = 0; y < H; ++y) {
    const size_t row = static_cast<size_t>(y) * W;
    int anyValid = -1;
    for (int x = 0; x < W; ++x)
      if (valid[row + x]) anyValid = x;
    if (anyValid < 0) continue;
    for (int x = 0; x < W; ++x) {
      if (valid[row + x]) continue;
      int l = x, r = x, dl = 0, dr = 0;
      while (!valid[row + l]) l = (l + W - 1) % W, ++dl;
      while (!valid[row + r]) r = (r + 1) % W, ++dr;
      double t = static_cast<double>(dl) / (dl + dr);
      for (int k = 0; k < 3; ++k)
        filled.rgb[(row + x) * 3 + k] =
            static_cast<uint8_t>(std::lround(src.rgb[(row + l) * 3 + k] * (1 - t) + src.rgb[(row + r) * 3 + k] * t));
    }
  }
  // Area-weighted resampling to the power-of-two size.
  RgbImage out{512, 256, std::vector<uint8_t>(512 * 256 * 3)};
  const double sx = static_cast<double>(W) / out.width, sy = static_cast<double>(H) / out.height;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      double acc[3] = {0, 0, 0}, wsum = 0;
      for (int v = static_cast<int>(y0); v < std::min(H, static_cast<int>(std::ceil(y1))); ++v) {
        double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
        for (int u = static_cast<int>(x0); u < std::min(W, static_cast<int>(std::ceil(x1))); ++u) {
          double w = wy * (std::min<double>(u + 1, x1) - std::max<double>(u, x0));
          const uint8_t* c = &filled.rgb[(static_cast<size_t>(v) * W + u) * 3];
          for (int k = 0; k < 3; ++k) acc[k] += w * c[k];
          wsum += w;
        }
      }
      for (int k = 0; k < 3; ++k)
        out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + k] = static_cast<uint8_t>(std::lround(acc[k] / wsum));
    }
  return out;
}

// Renders coverage(x, y) in [0, 1] over the unit square with 4 x 4 supersampling.
using Shape = std::function<bool(double x, double y)>;

double Coverage(const Shape& s, double x0, double y0, double px) {
  int hits = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) hits += s(x0 + (i + 0.5) * px / 4, y0 + (j + 0.5) * px / 4);
  return hits / 16.0;
}

RgbImage Star() {
  const int N = 64;
  RgbImage img{N, N, std::vector<uint8_t>(N * N * 3)};
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double dx = (x + 0.5 - N / 2.0) / (N / 2.0), dy = (y + 0.5 - N / 2.0) / (N / 2.0);
      double r2 = dx * dx + dy * dy;
      // A bright core, a soft halo and faint diffraction spikes.
      double v = std::exp(-r2 * 40) + 0.35 * std::exp(-r2 * 6);
      v += 0.25 * std::exp(-dy * dy * 900) * std::max(0.0, 1 - std::fabs(dx));
      v += 0.25 * std::exp(-dx * dx * 900) * std::max(0.0, 1 - std::fabs(dy));
      v *= std::clamp(1.2 - std::sqrt(r2), 0.0, 1.0);  // black rim: the sprite's edge never shows
      const double tint[3] = {0.92, 0.95, 1.0};
      for (int k = 0; k < 3; ++k)
        img.rgb[(static_cast<size_t>(y) * N + x) * 3 + k] =
            static_cast<uint8_t>(std::clamp(std::lround(v * tint[k] * 255), 0L, 255L));
    }
  return img;
}

// White dot on black: the red channel becomes the marker's opacity.
RgbImage Place() {
  const int N = 64;
  RgbImage img{N, N, std::vector<uint8_t>(N * N * 3)};
  Shape disc = [](double x, double y) {
    double dx = x - 0.5, dy = y - 0.5;
    return dx * dx + dy * dy <= 0.42 * 0.42;
  };
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      double c = Coverage(disc, x / double(N), y / double(N), 1.0 / N);
      uint8_t v = static_cast<uint8_t>(std::lround(c * 255));
      for (int k = 0; k < 3; ++k) img.rgb[(static_cast<size_t>(y) * N + x) * 3 + k] = v;
    }
  return img;
}

bool InTriangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
  auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  double d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
  bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

bool InRect(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// 4 x 4 atlas of 64-pixel cells, dark icons on white (the program inverts it into opacity):
// (0,0) previous, (1,0) play, (2,0) pause, (3,0) stop, (0,1) next, (1,1) open files.
RgbImage Buttons() {
  const int cell = 64, N = cell * 4;
  RgbImage img{N, N, std::vector<uint8_t>(static_cast<size_t>(N) * N * 3, 255)};
  const std::array<std::pair<std::array<int, 2>, Shape>, 6> icons = {{
      {{0, 0},
       [](double x, double y) {  // previous: bar and two triangles pointing left
         return InRect(x, y, 0.18, 0.25, 0.26, 0.75) || InTriangle(x, y, 0.50, 0.25, 0.50, 0.75, 0.26, 0.50) ||
                InTriangle(x, y, 0.78, 0.25, 0.78, 0.75, 0.52, 0.50);
       }},
      {{1, 0}, [](double x, double y) { return InTriangle(x, y, 0.28, 0.2, 0.28, 0.8, 0.8, 0.5); }},
      {{2, 0},
       [](double x, double y) { return InRect(x, y, 0.26, 0.22, 0.43, 0.78) || InRect(x, y, 0.57, 0.22, 0.74, 0.78); }},
      {{3, 0}, [](double x, double y) { return InRect(x, y, 0.24, 0.24, 0.76, 0.76); }},
      {{0, 1},
       [](double x, double y) {  // next: two triangles pointing right and a bar
         return InRect(x, y, 0.74, 0.25, 0.82, 0.75) || InTriangle(x, y, 0.50, 0.25, 0.50, 0.75, 0.74, 0.50) ||
                InTriangle(x, y, 0.22, 0.25, 0.22, 0.75, 0.48, 0.50);
       }},
      {{1, 1},
       [](double x, double y) {  // open files: a folder
         return InRect(x, y, 0.16, 0.30, 0.44, 0.38) || InRect(x, y, 0.16, 0.36, 0.84, 0.76);
       }},
  }};
  for (const auto& [pos, shape] : icons)
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        double c = Coverage(shape, x / double(cell), y / double(cell), 1.0 / cell);
        uint8_t v = static_cast<uint8_t>(std::lround((1 - c) * 255));
        size_t p = (static_cast<size_t>(pos[1] * cell + y) * N + pos[0] * cell + x) * 3;
        img.rgb[p] = img.rgb[p + 1] = img.rgb[p + 2] = v;
      }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Args a(argc, argv);
    const std::string out = a.get("out");
    RgbImage moon = Moon(DecodeJpeg(ReadFileBytes(a.get("moon"))));
    WriteFileBytes(out + "/moon.jpg", EncodeJpeg(moon, kQuality));
    WriteFileBytes(out + "/star.jpg", EncodeJpeg(Star(), kQuality));
    WriteFileBytes(out + "/place.jpg", EncodeJpeg(Place(), kQuality));
    WriteFileBytes(out + "/button.jpg", EncodeJpeg(Buttons(), kQuality));
    std::printf("images: moon %dx%d, star, place, button\n", moon.width, moon.height);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "geo-images: %s\n", e.what());
    return 1;
  }
}
