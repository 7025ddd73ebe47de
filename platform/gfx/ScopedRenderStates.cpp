/*
 * Puts temporary values on a graphics device while keeping what is needed to undo them. Each
 * setter checks whether its target is already saved, reads the current device value into member
 * storage if not, and only then writes the new one. Restore writes the saved values back and
 * resets the counts and flags, so the object can be used again afterwards.
 */
#include "platform/gfx/ScopedRenderStates.h"

#include <cassert>

namespace gfx {

HResult ScopedRenderStates::Set(RenderState state, uint32_t value) {
  bool known = false;
  for (size_t i = 0; i < renderCount_ && !known; ++i) known = render_[i].state == state;
  if (!known) {
    if (renderCount_ == kMaxRenderStates) {
      assert(!"ScopedRenderStates: render-state capacity exceeded");
      return kOutOfMemory;
    }
    uint32_t original = 0;
    if (const HResult hr = device_.GetRenderState(state, &original); Failed(hr)) return hr;
    // Saved before the write, so even if SetRenderState fails, Restore writes the old value back.
    render_[renderCount_++] = {state, original};
  }
  return device_.SetRenderState(state, value);
}

HResult ScopedRenderStates::SetStage(uint32_t stage, TextureStageState type, uint32_t value) {
  bool known = false;
  for (size_t i = 0; i < stageCount_ && !known; ++i) known = stages_[i].stage == stage && stages_[i].type == type;
  if (!known) {
    if (stageCount_ == kMaxStageStates) {
      assert(!"ScopedRenderStates: texture-stage-state capacity exceeded");
      return kOutOfMemory;
    }
    uint32_t original = 0;
    if (const HResult hr = device_.GetTextureStageState(stage, type, &original); Failed(hr)) return hr;
    stages_[stageCount_++] = {stage, type, original};
  }
  return device_.SetTextureStageState(stage, type, value);
}

HResult ScopedRenderStates::SetVertexShader(uint32_t fvf) {
  // Later calls skip the read, which would return this scope's own format instead of the one to
  // put back.
  if (!fvfSaved_) {
    if (const HResult hr = device_.GetVertexShader(&fvf_); Failed(hr)) return hr;
    fvfSaved_ = true;
  }
  return device_.SetVertexShader(fvf);
}

HResult ScopedRenderStates::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= kMaxTextureStages) return kInvalidCall;
  if (!(texturesSaved_ & (1u << stage))) {
    textures_[stage] = device_.GetTexture(stage);
    // This bit, not the pointer, marks the stage as saved, so a null pointer is put back like any
    // other.
    texturesSaved_ |= 1u << stage;
  }
  return device_.SetTexture(stage, texture);
}

size_t ScopedRenderStates::ChangedCount() const {
  size_t textures = 0;
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) textures += (texturesSaved_ >> stage) & 1u;
  return renderCount_ + stageCount_ + textures + (fvfSaved_ ? 1 : 0);
}

void ScopedRenderStates::Restore() {
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage)
    if (texturesSaved_ & (1u << stage)) device_.SetTexture(stage, textures_[stage]);
  texturesSaved_ = 0;
  if (fvfSaved_) device_.SetVertexShader(fvf_);
  fvfSaved_ = false;
  // Lowering the count empties the list, so the destructor's Restore after an explicit one has
  // nothing left to write.
  while (stageCount_ > 0) {
    const SavedStageState& s = stages_[--stageCount_];
    device_.SetTextureStageState(s.stage, s.type, s.original);
  }
  while (renderCount_ > 0) {
    const SavedRenderState& s = render_[--renderCount_];
    device_.SetRenderState(s.state, s.original);
  }
}

}  // namespace gfx
