#pragma once
// How the sky's parts get their pictures.
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/GfxDevice.h"

namespace globe {

// Loads a colour picture as a texture ("pack\star.jpg", "pack\moon.jpg"); none when missing.
using ImageTextureLoader = std::function<std::unique_ptr<gfx::Texture>(const std::string& name)>;

}  // namespace globe
