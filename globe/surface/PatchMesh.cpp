#include "globe/surface/PatchMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "globe/GlobeMeshes.h"
#include "globe/surface/PatchSurface.h"
#include "platform/gfx/ScopedRenderStates.h"

namespace globe {

PatchMesh::PatchMesh(gfx::Device* device, float radius, int columns, int rows, int quads)
    : radius_(radius), columns_(columns), rows_(rows), quads_(quads) {
  if (!device) return;
  const Mesh<LitVertex> patches = SpherePatches(radius_, columns_, rows_, quads_);
  for (const LitVertex& v : patches.vertices) positions_.push_back(v.position);
  const uint32_t perPatch = uint32_t((quads_ + 1) * (quads_ + 1));
  const uint32_t vertexBytes = uint32_t(patches.vertices.size() * sizeof(LitVertex));
  std::vector<uint16_t> indices;
  for (int r = 0; r < rows_; ++r)
    for (uint16_t i : patches.indices) indices.push_back(uint16_t(i + perPatch * r));
  std::vector<uint16_t> reversed = indices;
  ReverseWinding(reversed);
  indices.insert(indices.end(), reversed.begin(), reversed.end());
  const uint32_t indexBytes = uint32_t(indices.size() * 2);
  if (gfx::Failed(device->CreateVertexBuffer(vertexBytes, gfx::kUsageDynamic | gfx::kUsageWriteOnly, gfx::kFvfGlobeLit,
                                             gfx::Pool::Default, &vertices_)) ||
      gfx::Failed(device->CreateIndexBuffer(indexBytes, gfx::kUsageDynamic | gfx::kUsageWriteOnly, gfx::Format::Index16,
                                            gfx::Pool::Default, &indices_))) {
    vertices_.reset();
    indices_.reset();
    return;
  }
  void* data = nullptr;
  if (gfx::Succeeded(vertices_->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, patches.vertices.data(), vertexBytes);
    vertices_->Unlock();
  }
  if (gfx::Succeeded(indices_->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, indices.data(), indexBytes);
    indices_->Unlock();
  }
}

PatchMesh::~PatchMesh() = default;

int PatchMesh::Draw(gfx::Device* device, const PatchSurface& surface, const Vector3& eye, float earthAngle) {
  if (!vertices_ || !indices_) return 0;
  device->SetVertexShader(gfx::kFvfGlobeLit);
  device->SetStreamSource(0, vertices_.get(), sizeof(LitVertex));
  device->SetIndices(indices_.get(), 0);
  // Smooth close views and no wrapped texels along the patch seams.
  gfx::ScopedRenderStates states(*device);
  states.SetStage(0, gfx::TextureStageState::MagFilter, gfx::kTexfLinear);
  states.SetStage(0, gfx::TextureStageState::MinFilter, gfx::kTexfLinear);
  states.SetStage(0, gfx::TextureStageState::AddressU, gfx::kTaddressClamp);
  states.SetStage(0, gfx::TextureStageState::AddressV, gfx::kTaddressClamp);
  const uint32_t perPatch = uint32_t((quads_ + 1) * (quads_ + 1)), indicesPerPatch = uint32_t(quads_ * quads_ * 6);
  // With back faces culled, a patch turned wholly away from an outside camera draws nothing:
  // skip it. A patch's flat cells lean by at most delta from the radius through any of their
  // corners, so it is kept while some corner p has (p / R) . eye above R cos delta -
  // |eye| (sin delta + 1 - cos delta).
  uint32_t cull = gfx::kCullNone;
  device->GetRenderState(gfx::RenderState::CullMode, &cull);
  const float dist = Vec3Length(eye);
  const bool skipAway = cull == gfx::kCullCcw && dist > radius_ && positions_.size() >= size_t(perPatch) * rows_;
  constexpr float kDelta = 0.1f;
  const float keepAbove = radius_ * std::cos(kDelta) - dist * (std::sin(kDelta) + 1 - std::cos(kDelta));
  int drawn = 0;
  for (int c = 0; c < columns_; ++c) {
    const Matrix4 world = MatrixRotationY((kPi - earthAngle) - c * kTwoPi / columns_);
    device->SetTransform(gfx::TransformState::World, world);
    // The eye in this column's model space (the world turn is a rotation: its transpose undoes it).
    const Vector3 localEye = Vec3TransformNormal(eye, MatrixTranspose(world));
    for (int r = 0; r < rows_; ++r) {
      if (skipAway) {
        float nearest = -1e30f;
        for (uint32_t i = perPatch * r; i < perPatch * (r + 1); ++i)
          nearest = std::max(nearest, Vec3Dot(positions_[i], localEye));
        if (nearest / radius_ <= keepAbove) continue;
      }
      ++drawn;
      device->SetTexture(0, r < PatchSurface::kRows && c < PatchSurface::kColumns ? surface.Texture(r, c) : nullptr);
      device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, perPatch * r, perPatch, indicesPerPatch * r,
                                   indicesPerPatch / 3);
    }
  }
  return drawn;
}

}  // namespace globe
