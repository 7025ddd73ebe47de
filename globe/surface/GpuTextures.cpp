/*
 * Textures are filled by a callback that writes rows through the pitch into a temporary copy, so
 * its pointer must not be kept after the call.
 */
#include "globe/surface/GpuTextures.h"

namespace globe {

std::unique_ptr<gfx::Texture> MakeFilledTexture(gfx::Device* device, uint32_t width, uint32_t height,
                                                gfx::Format format,
                                                const std::function<void(uint8_t* bits, int32_t pitch)>& fill) {
  // Without a device the callback does not run and the caller gets none.
  if (!device) return nullptr;
  std::unique_ptr<gfx::Texture> staging, texture;
  if (gfx::Failed(device->CreateTexture(width, height, 1, 0, format, gfx::Pool::SystemMem, &staging))) return nullptr;
  if (gfx::Failed(device->CreateTexture(width, height, 1, 0, format, gfx::Pool::Default, &texture))) return nullptr;
  gfx::LockedRect locked;
  if (gfx::Failed(staging->LockRect(0, &locked, nullptr, 0)) || !locked.bits) return nullptr;
  fill(static_cast<uint8_t*>(locked.bits), locked.pitch);
  // The copy has to be unlocked before the upload reads it.
  staging->UnlockRect(0);
  if (gfx::Failed(device->UpdateTexture(staging.get(), texture.get()))) return nullptr;
  return texture;
}

std::unique_ptr<gfx::Texture> MakeLineTexture(gfx::Device* device) {
  return MakeFilledTexture(device, 4, 4, gfx::Format::A4R4G4B4, [](uint8_t* bits, int32_t pitch) {
    for (int y = 0; y < 4; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(bits + y * pitch);
      // The top four bits are alpha, so 0x0FFF is white with no opacity; keeping the colour white
      // lets filtering fade the line's edge without darkening it.
      for (int x = 0; x < 4; ++x) row[x] = (y == 0 || y == 3) ? 0x0FFF : 0xFFFF;
    }
  });
}

}  // namespace globe
