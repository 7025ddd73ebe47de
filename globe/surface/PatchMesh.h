#pragma once
// The sphere patches in device buffers: the surface where the terrain engine does not draw it.
// One column of rows x (quads x quads) patches is drawn `columns` times turned about the axis,
// each patch with its PatchSurface texture; patches turned wholly away from the camera are
// skipped.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/math/Math3D.h"

namespace globe {

class PatchSurface;

class PatchMesh {
 public:
  // Nothing is drawn without a device or when its buffers cannot be made.
  PatchMesh(gfx::Device* device, float radius, int columns, int rows, int quads);
  ~PatchMesh();
  PatchMesh(const PatchMesh&) = delete;
  PatchMesh& operator=(const PatchMesh&) = delete;

  // Draws with the world turned by earthAngle; the patches drawn.
  int Draw(gfx::Device* device, const PatchSurface& surface, const Vector3& eye, float earthAngle);

 private:
  float radius_;
  int columns_, rows_, quads_;
  // Model-space positions of one column of patches, for skipping patches that face away.
  std::vector<Vector3> positions_;
  std::unique_ptr<gfx::VertexBuffer> vertices_;
  std::unique_ptr<gfx::IndexBuffer> indices_;
};

}  // namespace globe
