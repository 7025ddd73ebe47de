#pragma once
// The latitude/longitude grid on the globe: meridians every 10 degrees and parallels every 10
// degrees (the equator pale yellow) as thin ribbons with a soft-edged band texture, and a copy
// of each facing inwards for the far side, seen through a see-through globe.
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
