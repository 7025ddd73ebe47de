#pragma once
// Small helpers for textures the globe fills itself: a system-memory copy is written and
// uploaded into a default-pool texture.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/gfx/GfxDevice.h"

namespace globe {

// fill(bits, pitch) writes level 0. Returns none when creation, lock or upload fails.
std::unique_ptr<gfx::Texture> MakeFilledTexture(gfx::Device* device, uint32_t width, uint32_t height,
                                                gfx::Format format,
                                                const std::function<void(uint8_t* bits, int32_t pitch)>& fill);

// The grid's line texture: 4 x 4 A4R4G4B4, rows 0 and 3 white transparent, rows 1 and 2
// white opaque.
std::unique_ptr<gfx::Texture> MakeLineTexture(gfx::Device* device);

}  // namespace globe
