#include "globe/LatLonGrid.h"

#include "globe/surface/GpuTextures.h"
#include "platform/gfx/ScopedRenderStates.h"

namespace globe {

LatLonGrid::LatLonGrid(gfx::Device* device, float radius, uint32_t colour) {
  const Mesh<LitVertex> meridian = MeridianRibbon(radius, 0.5f, 64, colour);
  meridians_ = TurnedCopies(meridian, 36);
  meridiansFar_ = TurnedCopies(FarSideCopy(meridian), 32);
  rings_ = ParallelRings(radius, 0.5f, 128, 18, colour);
  ringsFar_ = FarSideCopy(rings_);
  lineTexture_ = MakeLineTexture(device);
}

void LatLonGrid::Draw(gfx::Device* device, float earthAngle, bool farSide) {
  device->SetTexture(0, lineTexture_.get());
  device->SetVertexShader(gfx::kFvfGlobeLit);
  // The line opacity lives in the vertex colour: modulate it with the texture's band alpha.
  gfx::ScopedRenderStates states(*device);
  states.SetStage(0, gfx::TextureStageState::AlphaOp, gfx::kTopModulate);
  states.SetStage(0, gfx::TextureStageState::AlphaArg2, gfx::kTaDiffuse);
  // 32 meridians 11.25 degrees apart behind, 36 every 10 degrees in front, turned with the Earth.
  device->SetTransform(gfx::TransformState::World, MatrixRotationY(-earthAngle));
  DrawMesh(device, farSide ? meridiansFar_ : meridians_);
  device->SetTransform(gfx::TransformState::World, MatrixIdentity());
  DrawMesh(device, farSide ? ringsFar_ : rings_);
}

}  // namespace globe
