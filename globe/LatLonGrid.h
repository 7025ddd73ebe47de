#pragma once
// The latitude/longitude grid on the globe: thin ribbons with a soft-edged band texture, the
// parallels every 10 degrees (the equator pale yellow) and the meridians every 10 degrees; the
// far side, seen through a see-through globe, has inward-facing copies (32 meridians there).
#include <cstdint>
#include <memory>

#include "globe/GlobeMeshes.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class LatLonGrid {
 public:
  // colour: ARGB, the line opacity in its alpha.
  LatLonGrid(gfx::Device* device, float radius, uint32_t colour);

  // The near or the far side's lines; the meridians turn with the Earth by earthAngle.
  void Draw(gfx::Device* device, float earthAngle, bool farSide);

 private:
  // All meridians of each side turned into place in the Earth-fixed frame: one draw each.
  Mesh<LitVertex> meridians_, meridiansFar_;
  Mesh<LitVertex> rings_, ringsFar_;
  std::unique_ptr<gfx::Texture> lineTexture_;
};

}  // namespace globe
