#pragma once
// One 128 x 128 surface texture, filled row range by row range in a system-memory staging
// texture and copied to its device texture when the last row is written.
#include <cstdint>
#include <memory>

#include "globe/surface/TexelComposer.h"
#include "platform/gfx/GfxDevice.h"

namespace globe {

class SurfaceColourTable;

// 32-bit texels when the device has room for the whole tile window, else 16-bit.
gfx::Format ChooseTileFormat(uint32_t freeTextureMemory, int levels);

class TileTexture {
 public:
  TileTexture(gfx::Device* device, gfx::Format format);

  // Writes texture rows rowBegin..rowEnd-1; returns true once the texture is complete and
  // uploaded. A failed lock or upload leaves the texture incomplete.
  bool Build(const uint32_t* packed, const uint8_t* shade, const SurfaceColourTable& table, int rowBegin, int rowEnd,
             AmbientTint tint = {});

  bool Complete() const { return complete_; }
  gfx::Texture* Texture() const { return complete_ ? texture_.get() : nullptr; }
  gfx::Format Format() const { return format_; }
  // Starts a new build (the previous contents stay shown until it completes).
  void Restart() { rowsDone_ = 0; }

 private:
  gfx::Device* device_;
  gfx::Format format_;
  std::unique_ptr<gfx::Texture> staging_, texture_;
  int rowsDone_ = 0;
  bool complete_ = false;
};

}  // namespace globe
