#pragma once
// The moon: a textured sphere in the moon's direction, lit by the sun, and the Earth's shadow
// on it when it stands opposite the sun.
#include <memory>

#include "globe/GlobeMeshes.h"
#include "globe/sky/ImageTextureLoader.h"
#include "platform/gfx/GfxDevice.h"

namespace astro {
struct SkyState;
}

namespace globe {

class CMoon {
 public:
  // Scene units: not to scale, so the moon shows beside the globe.
  static constexpr float kRadius = 69.52f;
  static constexpr float kDistance = 3800;

  explicit CMoon(const ImageTextureLoader& loadImage);

  // Draws without depth test; `lit`: with the scene's sun light (day and night shown).
  void Draw(gfx::Device* device, const astro::SkyState& sky, bool lit);
  // Whether the last Draw showed the Earth's shadow.
  bool ShadowDrawn() const { return shadowDrawn_; }

  // Whether the moon stands opposite the sun closely enough for the Earth's shadow (radians).
  static bool LunarEclipse(float sunAzimuth, float sunDeclination, float moonAzimuth, float moonDeclination);

 private:
  std::unique_ptr<gfx::Texture> texture_;
  Mesh<LitVertex> sphere_;
  // Dark centre and inner ring, clear outer ring, in the plane x = 0.
  Mesh<ColorVertex> shadow_;
  bool shadowDrawn_ = false;
};

}  // namespace globe
