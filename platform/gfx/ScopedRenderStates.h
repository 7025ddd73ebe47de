#pragma once
// Changes render and texture-stage states, the vertex format and bound textures for the length
// of a scope. The first change of each remembers the value it had; the destructor puts back exactly those values and
// touches nothing else, so a widget can draw with its own states and leave the device as it found it. Storage is inline
// (no allocation): these are made every frame.
#include <array>
#include <cstddef>

#include "platform/gfx/GfxDevice.h"

namespace gfx {

class ScopedRenderStates {
 public:
  static constexpr size_t kMaxRenderStates = 32;
  static constexpr size_t kMaxStageStates = 16;

  explicit ScopedRenderStates(Device& device) : device_(device) {}
  ~ScopedRenderStates() { Restore(); }
  ScopedRenderStates(const ScopedRenderStates&) = delete;
  ScopedRenderStates& operator=(const ScopedRenderStates&) = delete;

  // Sets the state on the device. Fails without changing anything when the device cannot read
  // the state back, or (asserting in debug builds) when more distinct states are changed than
  // the capacity above: a change that could not be undone is never made.
  HResult Set(RenderState state, uint32_t value);
  HResult SetStage(uint32_t stage, TextureStageState type, uint32_t value);
  HResult SetVertexShader(uint32_t fvf);
  // The texture bound before must outlive the scope (it is bound again at the end).
  HResult SetTexture(uint32_t stage, Texture* texture);

  // Puts back every remembered value now, newest first, and forgets them.
  void Restore();

  size_t ChangedCount() const;

 private:
  struct SavedRenderState {
    RenderState state;
    uint32_t original;
  };
  struct SavedStageState {
    uint32_t stage;
    TextureStageState type;
    uint32_t original;
  };

  Device& device_;
  std::array<SavedRenderState, kMaxRenderStates> render_;
  std::array<SavedStageState, kMaxStageStates> stages_;
  size_t renderCount_ = 0;
  size_t stageCount_ = 0;
  std::array<Texture*, kMaxTextureStages> textures_{};
  uint32_t texturesSaved_ = 0;  // bit per stage
  uint32_t fvf_ = 0;
  bool fvfSaved_ = false;
};

}  // namespace gfx
