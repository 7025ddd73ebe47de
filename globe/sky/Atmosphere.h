#pragma once
// The air around the globe, both parts facing the camera: a faint glow disc seen through a
// see-through globe, and the halo around the globe's rim.
#include "globe/GlobeMeshes.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class Atmosphere {
 public:
  static constexpr int kHaloSteps = 64, kHaloRings = 8;

  explicit Atmosphere(float globeRadius);

  // Behind the surface of a see-through globe; unlit.
  void DrawGlow(gfx::Device* device, const Vector3& eye);
  // The halo shaped for the camera's distance; last in the frame.
  void DrawHalo(gfx::Device* device, const Vector3& eye);

 private:
  float globeRadius_;
  Mesh<ColorVertex> glow_;
  // Its indices are fixed; its vertices follow the camera distance every frame.
  Mesh<LitVertex> halo_;
};

}  // namespace globe
