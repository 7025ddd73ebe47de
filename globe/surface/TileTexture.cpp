/*
 * Fills a tile's system-memory texture a row range at a time and copies it to a device-pool
 * texture once the row count reaches the full height. Later builds reuse that device texture, so
 * the old picture stays up meanwhile.
 */
#include "globe/surface/TileTexture.h"

#include "globe/surface/SurfaceSample.h"

namespace globe {

gfx::Format ChooseTileFormat(uint32_t freeTextureMemory, int levels) {
  // Five levels count 11 * 4 * 11 + 128 = 612 tiles at 81,920 bytes, so below 50,135,040 free
  // bytes the 16-bit format is chosen.
  const uint64_t need = (uint64_t(11) * uint64_t(levels > 0 ? levels - 1 : 0) * 11 + 128) * 655360 / 8;
  return freeTextureMemory < need ? gfx::Format::A4R4G4B4 : gfx::Format::A8R8G8B8;
}

TileTexture::TileTexture(gfx::Device* device, gfx::Format format) : device_(device), format_(format) {}

bool TileTexture::Build(const uint32_t* packed, const uint8_t* shade, const SurfaceColourTable& table, int rowBegin,
                        int rowEnd, AmbientTint tint) {
  if (!device_) return false;
  if (!staging_ &&
      gfx::Failed(device_->CreateTexture(kTextureSize, kTextureSize, 1, 0, format_, gfx::Pool::SystemMem, &staging_)))
    return false;
  gfx::LockedRect locked;
  if (gfx::Failed(staging_->LockRect(0, &locked, nullptr, 0)) || !locked.bits) return false;
  ComposeTexels(packed, shade, table, format_, rowBegin, rowEnd, locked.bits, locked.pitch, tint);
  staging_->UnlockRect(0);
  // Only the highest rowEnd is kept, so ranges must arrive in ascending order without gaps. After
  // a failed upload it stays at full height and the next call tries again.
  if (rowEnd > rowsDone_) rowsDone_ = rowEnd;
  if (rowsDone_ < kTextureSize) return false;
  if (!texture_ &&
      gfx::Failed(device_->CreateTexture(kTextureSize, kTextureSize, 1, 0, format_, gfx::Pool::Default, &texture_)))
    return false;
  if (gfx::Failed(device_->UpdateTexture(staging_.get(), texture_.get()))) return false;
  staging_.reset();  // a rebuild makes a new one; the shown copy lives on the device
  complete_ = true;
  return true;
}

}  // namespace globe
