/*
 * Derives a normal for each texel from altitude differences to the eastern and southern samples,
 * then stores its dot product with a fixed light as shade.
 */
#include "globe/surface/ReliefShade.h"

#include <algorithm>
#include <cmath>

#include "globe/surface/SurfaceSample.h"

namespace globe {
namespace {

// A unit vector, so flat ground (normal straight up) gets 0.8658 * 255.01, which truncates to
// shade 220.
const Vector3 kLight = {std::cos(1.0466667f) * std::cos(0.5233334f), std::sin(1.0466667f),
                        -std::cos(1.0466667f) * std::sin(0.5233334f)};

}  // namespace

void ComputeRelief(const uint32_t* packed, int level, bool shadeLand, bool shadeOcean, ReliefTile* out,
                   float reliefScale) {
  // The normal is proportional to (dx, h, dz), so a larger h flattens slopes: 120 at level 0 with
  // the default scale, 240 at level 2.
  const float h = std::sqrt(std::ldexp(1.0f, level)) * 0.3f * reliefScale;
  auto alt = [packed](int r, int c) { return float(AltitudeOfPacked(packed[r * kTileSize + c])); };
  for (int k = 0; k < kTextureSize; ++k) {
    // Rows run 128 down to 1, so r - 1 and c + 1 stay inside the 129 samples.
    const int r = kTextureSize - k;  // sample row of this texture row
    for (int c = 0; c < kTextureSize; ++c) {
      const int t = k * kTextureSize + c;
      const float dx = alt(r, c) - alt(r, c + 1);
      const float dz = alt(r, c) - alt(r - 1, c);
      const Vector3 n = Vec3Normalize({h * dx, h * h, h * dz});
      out->normal[t] = n;
      out->normalY[t] = static_cast<uint8_t>(std::clamp(n.y, 0.0f, 1.0f) * 255.5f);
      const bool land = ClassOfPacked(packed[r * kTileSize + c]) == SurfaceClass::Land;
      if (land ? shadeLand : shadeOcean) {
        out->shade[t] = static_cast<uint8_t>(std::clamp(Vec3Dot(n, kLight), 0.0f, 1.0f) * 255.01f);
      } else {
        out->shade[t] = 255;
      }
    }
  }
}

}  // namespace globe
