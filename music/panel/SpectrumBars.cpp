#include "music/panel/SpectrumBars.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/ScopedRenderStates.h"
#include "platform/math/Math3D.h"
#include "widgets/CButton.h"
#include "widgets/WidgetState.h"

namespace music {

namespace {

using Ring = veldaris::mpeg::SpectrumRing;

// The 12 triangles of a box, as corners 0-3 at the bottom (z -D, +D, +D, -D) and 4-7 above them.
constexpr uint16_t kBoxIndices[SpectrumBars::kTrianglesPerBar * 3] = {
    0, 2, 1, 0, 3, 2, 0, 4, 7, 0, 7, 3, 1, 5, 4, 1, 4, 0, 2, 6, 5, 2, 5, 1, 3, 7, 6, 3, 6, 2, 4, 5, 6, 4, 6, 7,
};

// 1 + the highest band of [first, first + 32) above the drawn level, 0 when none is.
int DrawnBars(const float* levels) {
  for (int j = SpectrumBars::kBands; j-- > 0;)
    if (levels[j] > SpectrumBars::kDrawnLevel) return j + 1;
  return 0;
}

}  // namespace

void SpectrumBars::Build(float barSize) {
  const float c = barSize / float(kBands);
  const float d = 0.375f * c;
  for (int k = 0; k < kBands; ++k) {
    const float x0 = -d - float(k) * c;
    const float x1 = d - float(k) * c;
    const float xs[4] = {x0, x0, x1, x1};
    const float zs[4] = {-d, d, d, -d};
    Vertex* bar = &left_[size_t(k * kVerticesPerBar)];
    for (int corner = 0; corner < 4; ++corner) {
      const uint32_t colour = zs[corner] < 0 ? kFrontColour : kBackColour;
      bar[corner] = {xs[corner], 0.0f, zs[corner], colour, kSpecularColour};
      bar[corner + 4] = {xs[corner], 0.0f, zs[corner], colour, kSpecularColour};
    }
    for (int i = 0; i < kTrianglesPerBar * 3; ++i)
      leftIndices_[size_t(k * kTrianglesPerBar * 3 + i)] = uint16_t(kBoxIndices[i] + k * kVerticesPerBar);
  }
  // The right channel mirrors the left across x = 0; swapping two corners of every triangle
  // keeps the faces turned outwards, so back faces can still be culled.
  for (size_t i = 0; i < left_.size(); ++i) {
    right_[i] = left_[i];
    right_[i].x = -left_[i].x;
  }
  for (size_t t = 0; t < leftIndices_.size(); t += 3) {
    rightIndices_[t] = leftIndices_[t];
    rightIndices_[t + 1] = leftIndices_[t + 2];
    rightIndices_[t + 2] = leftIndices_[t + 1];
  }
  displayed_.fill(0.0f);
  target_.fill(0.0f);
  lastRow_ = 0;
  leftCount_ = rightCount_ = 0;
}

void SpectrumBars::Advance(float frameSeconds, const Ring& ring, int latency) {
  // Both indices come from other threads without a lock: wrap whatever arrives into the ring.
  const int row = ((ring.WriteIndex() - latency) % Ring::kRows + Ring::kRows) % Ring::kRows;
  // A row that stays under the cursor (paused, stopped, or a stream that does not write the
  // ring) keeps the targets, so the bars settle instead of replaying it.
  if (row != lastRow_) {
    lastRow_ = row;
    for (int i = 0; i < kLevels; ++i) target_[size_t(i)] = std::log(1.0f + kLevelFactor * ring.Value(row, i));
  }
  const float fall = frameSeconds * kFallPerSecond;
  for (int i = 0; i < kLevels; ++i) {
    float& shown = displayed_[size_t(i)];
    const float target = target_[size_t(i)];
    shown = target > shown ? target : shown - std::min(fall, shown - target);
  }
  for (int k = 0; k < kBands; ++k) {
    Vertex* l = &left_[size_t(k * kVerticesPerBar + 4)];
    Vertex* r = &right_[size_t(k * kVerticesPerBar + 4)];
    const float hl = displayed_[size_t(k)];
    const float hr = displayed_[size_t(kBands + k)];
    for (int corner = 0; corner < 4; ++corner) {
      l[corner].y = hl;
      r[corner].y = hr;
    }
  }
  leftCount_ = DrawnBars(&displayed_[0]);
  rightCount_ = DrawnBars(&displayed_[kBands]);
}

bool SpectrumBars::Settled(const Ring& ring, int latency) const {
  const int row = ((ring.WriteIndex() - latency) % Ring::kRows + Ring::kRows) % Ring::kRows;
  return row == lastRow_ && displayed_ == target_;
}

void SpectrumBars::Draw(gfx::Device& device, const CButton* leftFrame, const CButton* rightFrame) const {
  const bool drawLeft = leftFrame && leftFrame->Has(kEnabled) && leftCount_ > 0;
  const bool drawRight = rightFrame && rightFrame->Has(kEnabled) && rightCount_ > 0;
  if (!drawLeft && !drawRight) return;

  Matrix4 view, inverseView, world;
  device.GetTransform(gfx::TransformState::View, &view);
  if (!MatrixInverse(view, inverseView)) inverseView = MatrixIdentity();
  device.GetTransform(gfx::TransformState::World, &world);

  gfx::ScopedRenderStates states(device);
  states.Set(gfx::RenderState::Lighting, 0);
  // Closed boxes: culling their back faces is enough to draw each one right without depth,
  // and without depth the bars stay in front of the globe like the frames around them.
  states.Set(gfx::RenderState::CullMode, gfx::kCullCcw);
  states.Set(gfx::RenderState::ZEnable, 0);
  states.Set(gfx::RenderState::ZWriteEnable, 0);
  // The faces towards the viewer are slightly translucent; the specular colour lifts them a little.
  states.Set(gfx::RenderState::AlphaBlendEnable, 1);
  states.Set(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
  states.Set(gfx::RenderState::DestBlend, gfx::kBlendInvSrcAlpha);
  states.Set(gfx::RenderState::SpecularEnable, 1);
  states.Set(gfx::RenderState::FillMode, gfx::kFillSolid);
  states.SetStage(0, gfx::TextureStageState::ColorOp, gfx::kTopSelectArg2);
  states.SetStage(0, gfx::TextureStageState::ColorArg2, gfx::kTaDiffuse);
  states.SetStage(0, gfx::TextureStageState::AlphaOp, gfx::kTopSelectArg2);
  states.SetStage(0, gfx::TextureStageState::AlphaArg2, gfx::kTaDiffuse);
  gfx::Texture* texture = device.GetTexture(0);
  device.SetTexture(0, nullptr);
  device.SetVertexShader(kFvf);

  // Left bars grow leftwards from near the right edge of their frame, right bars rightwards
  // from near the left edge of theirs.
  auto drawIn = [&](const CButton& frame, float edge, const Vertex* vertices, const uint16_t* indices, int bars) {
    const float w = frame.Width();
    const float h = frame.Height();
    const Matrix4 m = MatrixScaling(w, kHeightPerLevel * h, w) *
                      MatrixTranslation(frame.X() + edge * w, frame.Y() - 0.95f * h, frame.Z()) * inverseView;
    device.SetTransform(gfx::TransformState::World, m);
    device.DrawIndexedPrimitiveUP(gfx::PrimitiveType::TriangleList, 0, uint32_t(bars * kVerticesPerBar),
                                  uint32_t(bars * kTrianglesPerBar), indices, gfx::Format::Index16, vertices,
                                  sizeof(Vertex));
  };
  if (drawLeft) drawIn(*leftFrame, 0.95f, left_.data(), leftIndices_.data(), leftCount_);
  if (drawRight) drawIn(*rightFrame, 0.05f, right_.data(), rightIndices_.data(), rightCount_);

  device.SetTexture(0, texture);
  device.SetTransform(gfx::TransformState::World, world);
}

}  // namespace music
