#pragma once
// A disc in the globe's silhouette, drawn into the depth buffer before the sky, that keeps the
// sky (the largest fill of a frame) from filling pixels the solid globe will cover.
#include "globe/GlobeMeshes.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class SkyMask {
 public:
  // globeRadius: the sphere the disc stays inside; skyNear: the sky's near plane.
  SkyMask(float globeRadius, float skyNear);

  // Draws the disc when a solid globe seen from outside hides the sky completely (not in
  // wire frame); whether it did.
  bool Draw(gfx::Device* device, const Vector3& eye, bool solid, bool wireFrame);

 private:
  float globeRadius_, skyNear_;
  // Unit disc, black and opaque; scaled to the silhouette every frame.
  Mesh<ColorVertex> disc_;
};

}  // namespace globe
