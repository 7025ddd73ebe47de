#pragma once
// The glowing sun: a white core and a ragged corona, placed in the sun's direction, and the
// scene's one directional light, aimed from the sun at the Earth every frame.
#include "globe/GlobeMeshes.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class CSunSprite {
 public:
  CSunSprite(int coreSegments, int coronaSegments, float size);

  // Sets light 0 and enables it.
  void EnableLight(gfx::Device* device);
  // azimuth and declination in radians; distance in scene units.
  void Draw(gfx::Device* device, float azimuth, float declination, float distance);

  static gfx::Light SunLight(const Vector3& sunPosition);
  const Mesh<ColorVertex>& Core() const { return core_; }
  const Mesh<ColorVertex>& Corona() const { return corona_; }

 private:
  Mesh<ColorVertex> core_, corona_;
};

}  // namespace globe
